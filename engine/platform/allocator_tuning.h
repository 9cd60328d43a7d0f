#pragma once
// The C library's allocator, tuned for an engine whose tasks start and end
// worker threads all day. Busy threads get arenas of their own (one per
// processor at most), so parallel workers do not share locks. Freed memory
// stays in the arenas while work goes on: handing it back after every file
// and taking it again costs page faults and, with many threads, page-table
// flushes on every processor. It is handed back at quiet points instead (the
// end of a task, a pause after other requests), from every arena: each OCR
// worker leaves tens of megabytes of tesseract's freed memory behind, and a
// long session would otherwise grow to a gigabyte of resident memory holding
// nothing (bench/soak.py watches memory at rest). A no-op elsewhere.

namespace kovela::platform {

// Call once, first thing in main(), before any thread starts.
void tuneAllocator();

// Lets the next returnFreedMemory() hand back the free memory at the top of
// the calling thread's arena as well, which the C library's own trim leaves
// alone for every arena but the first. For threads that allocate much: task
// workers as they start, request threads after a request. Cheap when called
// again before that trim.
void keepThreadMemoryReturnable();

// Hands memory freed by finished work back to the system. With
// KOVELA_ALLOCATOR_REPORT naming a file, appends the heap's figures to it.
void returnFreedMemory();

}  // namespace kovela::platform
