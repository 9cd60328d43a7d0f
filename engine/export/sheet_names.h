#pragma once
// Excel refuses sheet names longer than 31 characters, containing []:*?/\,
// starting or ending with an apostrophe, or equal (ignoring case) to another
// sheet's. SheetNamer turns any text into a name Excel accepts.

#include <set>
#include <string>

namespace kovela {

class SheetNamer {
public:
    // A valid name close to `wanted`, not handed out before; "(2)", "(3)", ...
    // is appended when the cleaned name is already taken.
    std::string take(const std::string& wanted);
    // Marks a name that already exists (in a template workbook) as taken.
    void reserve(const std::string& existing);

private:
    std::set<std::string> m_taken;  // folded to lower case
};

}  // namespace kovela
