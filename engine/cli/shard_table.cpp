/*
 * Stores shard records in a table of an existing SQLite database and reads them back. Writing
 * opens the file, creates the table and inserts one row for each record inside a single
 * transaction; reading walks the rows in insertion order and rebuilds each record from its JSON.
 * Both directions share the table name and the same open and error helpers, so the column order in
 * the insert and the select must stay in step with the table definition.
 */
#include "cli/shard_table.h"

#include <sqlite3.h>

#include <memory>
#include <stdexcept>

#include "common/atomic_file.h"
#include "common/json_reader.h"
#include "export/sqlite_handles.h"

namespace kovela::cli {

namespace {

using sqlite::Db;
using sqlite::Stmt;

// Pass `db` only while its connection is still open, since the SQLite text is read from it here.
// With null the message holds just the file and `what`.
[[noreturn]] void fail(const std::filesystem::path& file, sqlite3* db, const std::string& what) {
    throw std::runtime_error(pathToUtf8(file) + "：" + what + (db ? std::string("（") + sqlite3_errmsg(db) + "）" : ""));
}

Db open(const std::filesystem::path& file, int flags) {
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(pathToUtf8(file).c_str(), &raw, flags, nullptr);
    // Wrapped before `rc` is looked at, because SQLite usually hands back a handle even when
    // opening fails, and that handle must be closed too.
    Db db(raw);
    if (rc != SQLITE_OK) fail(file, raw, "无法打开数据库");
    return db;
}

constexpr const char* kTable = "kovela_shard_records";

}  // namespace

void writeShardTable(const std::filesystem::path& file, const std::vector<ShardRecord>& records) {
    // Without SQLITE_OPEN_CREATE a missing database is an error and no new file is made.
    Db db = open(file, SQLITE_OPEN_READWRITE);
    // There is no IF NOT EXISTS, so a second call on the same database fails instead of adding its
    // rows to the first set.
    std::string create = std::string("CREATE TABLE ") + kTable +
                         " (input_index INTEGER NOT NULL, input_count INTEGER NOT NULL, record_json TEXT NOT NULL)";
    // Table and rows share one transaction: a throw before COMMIT leaves neither of them in the
    // database.
    if (sqlite3_exec(db.get(), "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_exec(db.get(), create.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(file, db.get(), "无法写入分片表");
    sqlite3_stmt* raw = nullptr;
    std::string insert = std::string("INSERT INTO ") + kTable + " VALUES (?1, ?2, ?3)";
    if (sqlite3_prepare_v2(db.get(), insert.c_str(), -1, &raw, nullptr) != SQLITE_OK) fail(file, db.get(), "无法写入分片表");
    Stmt stmt(raw);
    for (const ShardRecord& r : records) {
        // Bytes that are not valid UTF-8 become U+FFFD here; the default handler would throw and
        // lose the whole shard over one bad string.
        std::string json = toJson(r.record).dump(-1, ' ', false, ojson::error_handler_t::replace);
        // A statement that has been stepped must be reset before it takes new bindings.
        sqlite3_reset(raw);
        sqlite3_bind_int64(raw, 1, r.inputIndex);
        sqlite3_bind_int64(raw, 2, r.inputCount);
        // `json` dies at the end of each pass, so SQLITE_TRANSIENT makes SQLite keep its own copy.
        sqlite3_bind_text(raw, 3, json.data(), static_cast<int>(json.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(raw) != SQLITE_DONE) fail(file, db.get(), "无法写入分片表");
    }
    if (sqlite3_exec(db.get(), "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) fail(file, db.get(), "无法写入分片表");
}

std::vector<ShardRecord> readShardTable(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) throw std::runtime_error(pathToUtf8(file) + "：文件不存在");
    Db db = open(file, SQLITE_OPEN_READONLY);
    sqlite3_stmt* raw = nullptr;
    std::string select = std::string("SELECT input_index, input_count, record_json FROM ") + kTable + " ORDER BY rowid";
    // A database without this table or its columns fails already at prepare, which is how an
    // ordinary result file is told apart from a shard.
    if (sqlite3_prepare_v2(db.get(), select.c_str(), -1, &raw, nullptr) != SQLITE_OK)
        fail(file, nullptr, "不是分片结果（请用 parse --shard 生成）");
    Stmt stmt(raw);
    std::vector<ShardRecord> out;
    int rc;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        ShardRecord r;
        r.inputIndex = sqlite3_column_int64(raw, 0);
        r.inputCount = sqlite3_column_int64(raw, 1);
        const unsigned char* text = sqlite3_column_text(raw, 2);
        try {
            // A NULL column gives a null pointer, which must not reach a string_view. The text is
            // parsed before the next step, which would invalidate the pointer.
            auto json = readJson(text ? reinterpret_cast<const char*>(text) : "");
            if (!json) throw std::runtime_error("damaged");
            r.record = recordFromJson(*json);
        } catch (const std::exception&) {
            // Replaces whatever went wrong inside, be it syntax or a field of the wrong shape,
            // with one message that names the file.
            fail(file, nullptr, "分片记录已损坏");
        }
        out.push_back(std::move(r));
    }
    // The loop also ends on an error, so anything but SQLITE_DONE means the rows read so far are
    // incomplete.
    if (rc != SQLITE_DONE) fail(file, db.get(), "读取失败");
    return out;
}

}  // namespace kovela::cli
