#pragma once
// SQLite connections and statements that close themselves, for the result
// writer and the shard tables of the command line.

#include <sqlite3.h>

#include <memory>

namespace kovela::sqlite {

struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct StmtFinalizer {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Db = std::unique_ptr<sqlite3, DbCloser>;
using Stmt = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

}  // namespace kovela::sqlite
