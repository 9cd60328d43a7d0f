// kovela_core: `kovela_core parse …` and `kovela_core merge …` run the batch
// command line; everything else starts the local service.

#include <cstdio>
#include <cstring>

#include "cli/merge_command.h"
#include "cli/parse_command.h"
#include "platform/allocator_tuning.h"
#include "platform/ocr_threads.h"
#include "server/server_main.h"

int main(int argc, char** argv) {
    // What an installer asks a freshly unpacked engine before it counts as installed.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("kovela_core %s\n", KOVELA_ENGINE_VERSION);
        return 0;
    }
    kovela::platform::restartWithOneOcrThreadPerCall(argv);
    kovela::platform::tuneAllocator();
    if (argc >= 2 && std::strcmp(argv[1], "parse") == 0) return kovela::runParseCommand(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "merge") == 0) return kovela::runMergeCommand(argc, argv);
    return kovela::runServer(argc, argv);
}
