#pragma once
// Turns the command line's files and folders into the list of drawings to parse.

#include <string>
#include <vector>

namespace kovela::cli {

// Files are kept as given (parseFile reports what it cannot read); folders
// expand recursively to their .dxf / .dwg / .pdf files (any letter case), sorted.
// Paths are made absolute and normalised, and each drawing appears once, at its
// first place. Folders that cannot be entered are skipped.
std::vector<std::string> expandInputs(const std::vector<std::string>& inputs);

}  // namespace kovela::cli
