#pragma once
// The arguments of `kovela_core parse`.

#include <stdexcept>
#include <string>
#include <vector>

namespace kovela::cli {

// Bad usage: the message says what is wrong; the caller adds the usage text.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ParseCommand {
    std::vector<std::string> inputs;          // files and folders, as given
    std::string output;                       // -o / --output
    std::string format;                       // excel | csv | json | sqlite
    bool enableBom = false;                   // --bom (also implied by --bom-template)
    std::string templateDir;                  // empty: the engine data folder's templates
    std::vector<std::string> titleTemplates;  // --title-template NAME…, looked up as DXF and PDF title blocks
    std::vector<std::string> bomTemplates;    // --bom-template NAME…, looked up as DXF and PDF BOM templates
    int concurrency = 0;                      // 0: one worker per processor
    int shardIndex = 0;                       // --shard I/N: 1-based I, 0 when not sharded
    int shardCount = 0;
    bool help = false;                        // -h / --help
};

extern const char* const kParseUsage;

// `args` are the words after "parse". Throws UsageError. Without --format the
// format follows the output's extension: .csv, .json, .db/.sqlite/.sqlite3,
// anything else Excel.
ParseCommand parseArguments(const std::vector<std::string>& args);

}  // namespace kovela::cli
