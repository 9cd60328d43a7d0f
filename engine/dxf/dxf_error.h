#pragma once
// The one error the DXF reader throws: what() is a reason a user can act on,
// in Chinese, with the line (or byte offset) and group code where it helps.

#include <stdexcept>
#include <string>

namespace kovela::dxf {

class DxfError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "DXF 文件已截断或损坏：" + detail
[[noreturn]] void throwCorrupt(const std::string& detail);

}  // namespace kovela::dxf
