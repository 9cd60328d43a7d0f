// Runs the fuzz entry point over files or folders of inputs (a corpus), for
// compilers without libFuzzer: dxf_fuzz_replay <file-or-folder>...
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

// Defined by the fuzz target this program is linked with; the signature has to stay that of
// libFuzzer's entry point.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {
void runFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    // The whole file is read as raw bytes; an empty one is still replayed, with size 0.
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}
}  // namespace

int main(int argc, char** argv) {
    std::size_t count = 0;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path p(argv[i]);
        if (std::filesystem::is_directory(p)) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(p)) {
                // Folders are walked recursively, and entries such as subfolders are neither run
                // nor counted.
                if (!entry.is_regular_file()) continue;
                runFile(entry.path());
                ++count;
            }
        } else {
            runFile(p);
            ++count;
        }
    }
    // Reached only if no input ended the process, since the entry point's return value is ignored.
    std::printf("replayed %zu inputs\n", count);
    return 0;
}
