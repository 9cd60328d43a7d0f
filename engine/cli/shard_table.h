#pragma once
// What a shard run adds to its SQLite output so that shards can be joined
// into exactly the result of one run: every record whole (as JSON) with the
// place of its drawing among all inputs. Kept in its own table, so the file
// stays an ordinary result database for every other reader.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "common/records.h"

namespace kovela::cli {

struct ShardRecord {
    std::int64_t inputIndex = 0;  // the drawing's place among all inputs
    std::int64_t inputCount = 0;  // how many inputs the whole run had
    Record record;
};

// Appends the table to a database the SQLite writer made. Throws std::runtime_error.
void writeShardTable(const std::filesystem::path& db, const std::vector<ShardRecord>& records);
// Reads it back, in stored order. Throws std::runtime_error naming the file.
std::vector<ShardRecord> readShardTable(const std::filesystem::path& db);

}  // namespace kovela::cli
