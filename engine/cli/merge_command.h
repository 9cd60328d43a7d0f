#pragma once
// `kovela_core merge a.db b.db … -o all.xlsx [--format F]`: joins the outputs
// of `parse --shard I/N` runs into the result one run over all inputs gives.

#include <iosfwd>
#include <string>
#include <vector>

namespace kovela::cli {

extern const char* const kMergeUsage;

// `args` are the words after "merge". Exit code: 0 written, 1 the shards do
// not make one whole run or the output failed, 2 bad usage.
int runMerge(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace kovela::cli

namespace kovela {
int runMergeCommand(int argc, char** argv);
}
