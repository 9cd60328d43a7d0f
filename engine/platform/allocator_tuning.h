#pragma once
// The C library's allocator, tuned for an engine whose tasks start and end
// worker threads all day. glibc gives busy threads arenas of their own (up to
// eight per core); each OCR worker leaves tens of megabytes of tesseract's
// freed memory in its arena, so a long session grows to over a gigabyte of
// resident memory holding nothing unless it is handed back: the end of every
// task trims all arenas (bench/soak.py watches memory at rest). Arenas are
// capped at one per processor, so parallel workers do not share locks.
// Blocks of a megabyte and more are mapped on their own. A no-op elsewhere.

namespace kovela::platform {

// Call once, first thing in main(), before any thread starts.
void tuneAllocator();

// Hands memory freed by a finished task back to the system. With
// KOVELA_ALLOCATOR_REPORT naming a file, appends the heap's figures to it.
void returnFreedMemory();

}  // namespace kovela::platform
