/*
 * Writes records and their BOM rows into two linked tables inside one transaction. Two prepared
 * statements serve all rows: a Binder resets the statement, fills its parameters by position and
 * runs it, so the order of the bind calls must match the column lists. Errors from SQLite surface
 * as ExportError, and the handles then close on unwinding, which rolls back an uncommitted
 * transaction.
 */
#include "sqlite_writer.h"

#include "result_table.h"

#include <sqlite3.h>

#include <memory>
#include <string>

#include "common/atomic_file.h"
#include "export/record_fields.h"
#include "export/sqlite_handles.h"
#include "export_options.h"

namespace kovela {

namespace {

// The six standard fields have text columns of their own, and fields_json repeats them along with
// the extra ones. The tables are created unconditionally, so a file that already holds them makes
// the export fail.
constexpr const char* kSchema = R"sql(
CREATE TABLE records (
  id INTEGER PRIMARY KEY,
  file TEXT, file_name TEXT, layout TEXT,
  drawing_no TEXT, part_name TEXT, material TEXT, quantity TEXT, revision TEXT, weight TEXT,
  fields_json TEXT,
  confidence REAL, status TEXT, used_template TEXT, used_bom_template TEXT, fail_reason TEXT,
  elapsed_sec REAL, parsed_at REAL, source TEXT, page_index INTEGER,
  warnings_json TEXT, highlight_json TEXT
);
CREATE TABLE bom (
  id INTEGER PRIMARY KEY,
  record_id INTEGER NOT NULL REFERENCES records(id),
  seq TEXT, extra_json TEXT, confidence REAL, warnings_json TEXT
);
CREATE INDEX bom_record ON bom(record_id);
)sql";

// The id is left out so that SQLite assigns it. A new column needs a further parameter here and a
// bind call at the same position.
constexpr const char* kInsertRecord =
    "INSERT INTO records (file, file_name, layout, drawing_no, part_name, material, quantity, revision, weight,"
    " fields_json, confidence, status, used_template, used_bom_template, fail_reason, elapsed_sec, parsed_at,"
    " source, page_index, warnings_json, highlight_json)"
    " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21)";

constexpr const char* kInsertBom =
    "INSERT INTO bom (record_id, seq, extra_json, confidence, warnings_json) VALUES (?1, ?2, ?3, ?4, ?5)";

using sqlite::Db;
using sqlite::Stmt;

[[noreturn]] void fail(sqlite3* db, const std::string& what) {
    // The message is copied into the exception before unwinding closes the connection it belongs
    // to. A null handle means that SQLite could not even allocate one.
    throw ExportError("SQLite 写入失败（" + what + "）：" + (db ? sqlite3_errmsg(db) : "无法打开数据库"));
}

void exec(sqlite3* db, const char* sql, const char* what) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail(db, what);
}

Stmt prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) fail(db, "准备语句");
    return Stmt(s);
}

// Invalid UTF-8 is replaced by U+FFFD, where a default dump would throw.
std::string dumpJson(const ojson& j) { return j.dump(-1, ' ', false, ojson::error_handler_t::replace); }

ojson fieldsJson(const FieldList& list) {
    // Starting from an object makes an empty list "{}" instead of "null". A repeated name keeps
    // its last value.
    ojson o = ojson::object();
    for (const auto& [k, v] : list) o[k] = v;
    return o;
}

// Binds values only; no SQL text is ever built from record data.
class Binder {
public:
    // A statement that has been stepped refuses new bindings until it is reset, and run() leaves
    // it stepped. Clearing sets old values to NULL, so none carries over from the previous row.
    Binder(sqlite3* db, sqlite3_stmt* s) : m_db(db), m_stmt(s) { sqlite3_reset(s); sqlite3_clear_bindings(s); }
    Binder& text(const std::string& v) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes at once. Callers pass temporaries that are
        // gone before run(). An empty string is stored as empty text, not NULL.
        check(sqlite3_bind_text(m_stmt, ++m_index, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
        return *this;
    }
    Binder& real(double v) { check(sqlite3_bind_double(m_stmt, ++m_index, v)); return *this; }
    Binder& integer(sqlite3_int64 v) { check(sqlite3_bind_int64(m_stmt, ++m_index, v)); return *this; }
    Binder& null() { check(sqlite3_bind_null(m_stmt, ++m_index)); return *this; }
    void run() {
        if (sqlite3_step(m_stmt) != SQLITE_DONE) fail(m_db, "插入");
    }

private:
    void check(int rc) {
        if (rc != SQLITE_OK) fail(m_db, "绑定参数");
    }
    sqlite3* m_db;
    sqlite3_stmt* m_stmt;
    // Incremented before each bind because SQLite counts parameters from 1.
    int m_index = 0;
};

}  // namespace

void writeSqliteDatabase(const std::filesystem::path& file, const std::vector<Record>& records) {
    sqlite3* raw = nullptr;
    const std::string name = pathToUtf8(file);
    int rc = sqlite3_open_v2(name.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // Takes ownership before the result is checked, since a failed open can still return a handle
    // that must be closed.
    Db db(raw);
    if (rc != SQLITE_OK) fail(raw, "打开数据库");

    exec(db.get(), "PRAGMA foreign_keys=ON", "启用外键");
    exec(db.get(), "BEGIN", "开始事务");
    exec(db.get(), kSchema, "建表");
    Stmt insertRecord = prepare(db.get(), kInsertRecord);
    Stmt insertBom = prepare(db.get(), kInsertBom);

    for (const auto& r : records) {
        Binder b(db.get(), insertRecord.get());
        b.text(r.file).text(r.fileName).text(r.layout);
        b.text(fieldText(r, "图号")).text(fieldText(r, "零件名称")).text(fieldText(r, "材料"));
        b.text(fieldText(r, "数量")).text(fieldText(r, "版本")).text(fieldText(r, "重量"));
        b.text(dumpJson(fieldsJson(r.fields)));
        b.real(exportedConfidence(r.confidence)).text(r.status).text(r.usedTemplate).text(r.usedBomTemplate).text(r.failReason);
        b.real(r.elapsedSec).real(r.parsedAt).text(r.source).integer(r.pageIndex);
        b.text(dumpJson(ojson(r.warnings)));
        // A record without a highlight gets NULL instead of JSON text.
        if (r.highlight) b.text(dumpJson(ojson(*r.highlight))); else b.null();
        b.run();

        // Read before the BOM inserts, as each of them changes the last row id.
        const sqlite3_int64 recordId = sqlite3_last_insert_rowid(db.get());
        for (const auto& row : r.bom) {
            Binder rb(db.get(), insertBom.get());
            rb.integer(recordId).text(row.seq).text(dumpJson(fieldsJson(row.extra)));
            rb.real(exportedConfidence(row.confidence)).text(dumpJson(ojson(row.warnings)));
            rb.run();
        }
    }
    // Both statements must be finalized before the close below, or sqlite3_close reports the
    // database as busy.
    insertRecord.reset();
    insertBom.reset();
    exec(db.get(), "COMMIT", "提交事务");
    // Releasing the handle allows the result of the close to be checked, which the deleter
    // discards.
    if (sqlite3_close(db.release()) != SQLITE_OK) throw ExportError("SQLite 写入失败：无法关闭数据库");
}

}  // namespace kovela
