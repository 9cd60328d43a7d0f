#pragma once
// A PDF that cannot be read, with the reason a user can act on.

#include <stdexcept>
#include <string>

namespace kovela::pdf {

inline constexpr const char* kBrokenPdf = "PDF 文件已损坏或无法打开";
inline constexpr const char* kEncryptedPdf = "PDF 已加密，无法读取";
inline constexpr const char* kMissingPdf = "文件不存在";
inline constexpr const char* kNoSuchPage = "页码超出范围";

class PdfError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace kovela::pdf
