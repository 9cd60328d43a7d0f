// The main of the engine test programs that read scans: they start the way
// kovela_core does, with one OpenMP thread per OCR call. With the runtime's
// default of one thread per core, every recognition call spins a team of
// threads that a loaded machine cannot schedule, and a scan test that takes
// a second took more than five minutes with every core busy.

#include <gtest/gtest.h>

#include "platform/ocr_threads.h"

int main(int argc, char** argv) {
    kovela::platform::restartWithOneOcrThreadPerCall(argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
