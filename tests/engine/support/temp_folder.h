#pragma once
// A fresh folder under the system temporary folder, removed with everything
// in it when the test is done.

#include <filesystem>
#include <system_error>

#include "samples/sample_drawings.h"

namespace kovela::test {

struct TempFolder {
    std::filesystem::path path = makeFreshTempDir("kovela_test_");
    TempFolder() = default;
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

}  // namespace kovela::test
