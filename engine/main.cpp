// kovela_core: `kovela_core parse …` runs the batch command line; everything
// else starts the local service.

#include <cstring>
#include <iostream>

#include "cli/merge_command.h"
#include "cli/parse_command.h"
#include "platform/allocator_tuning.h"
#include "platform/ocr_threads.h"

#if __has_include("server/server_main.h")
#include "server/server_main.h"
#define KOVELA_HAS_SERVER 1
#endif

int main(int argc, char** argv) {
    kovela::platform::restartWithOneOcrThreadPerCall(argv);
    kovela::platform::limitAllocatorArenas();
    if (argc >= 2 && std::strcmp(argv[1], "parse") == 0) return kovela::runParseCommand(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "merge") == 0) return kovela::runMergeCommand(argc, argv);
#if defined(KOVELA_HAS_SERVER)
    return kovela::runServer(argc, argv);
#else
    std::cerr << "用法: kovela_core parse <文件或文件夹…> -o <输出文件> [选项]\n"
                 "      kovela_core --port <端口> --port-file <文件>\n";
    return 2;
#endif
}
