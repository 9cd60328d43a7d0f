#pragma once

namespace kovela::platform {

// The OCR library parallelises inside each recognition call through OpenMP,
// while the engine already reads pages on its own worker threads; the two
// together oversubscribe the cores and spend most of their time spinning in
// the kernel (a scanned A3 page: 5.9 s instead of 2.0 s on two cores). The
// OpenMP runtime reads its limit when it is loaded, before main, so when the
// environment names no limit the process starts itself again with one thread
// per OCR call. Returns only when no restart was needed or it failed.
void restartWithOneOcrThreadPerCall(char** argv);

}  // namespace kovela::platform
