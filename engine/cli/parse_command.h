#pragma once
// `kovela_core parse <files or folders…> -o result.xlsx [options]`: the batch
// command line, on the same pipeline as the service (parseFile, the template
// store, the export writers).

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "cli/parse_args.h"
#include "common/parse_options.h"
#include "common/records.h"

namespace kovela {

// argv as main() received it, argv[1] being "parse". Exit code: 0 when every
// file parsed, 1 when some failed or the output could not be written, 2 on bad
// usage (the usage text goes to stderr).
int runParseCommand(int argc, char** argv);

namespace cli {

using ParseFn = std::function<std::vector<Record>(const std::string& path, const ParseOptions& options)>;

// The command after argument parsing. Progress lines ("[3/10] name.dxf ok")
// and errors go to `err`, the written files to `out`.
int runParse(const ParseCommand& cmd, const ParseFn& parse, std::ostream& out, std::ostream& err);

}  // namespace cli
}  // namespace kovela
