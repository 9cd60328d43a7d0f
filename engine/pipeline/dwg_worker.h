#pragma once
// DWG → DXF text through the engine's own DWG reader: a nodejs worker
// (workers/dwg beside kovela_core, a separate GPL program with its library)
// started once and fed one file at a time over framed pipes. Its DXF text is
// then read by the engine's DXF reader like any DXF file.
//
// A few workers serve the task threads. After any file the worker could not
// read, that worker is restarted, so the next file starts from a clean
// process; a worker that crashes or passes the time-out is ended by the
// worker machinery and the next file starts a new one.

#include <atomic>
#include <chrono>
#include <string>

#include "workers/worker_pool.h"

namespace kovela::pipeline {

struct DwgWorkerRead {
    bool ok = false;
    std::string dxf;      // the drawing as DXF text, when ok
    std::string version;  // the DWG's version ("AC1015"), when ok
    std::string error;    // "DWG 读取失败：…" (or "已取消") when not ok
};

class DwgWorkerPool {
public:
    // `setup` with an empty argv means no worker is installed here.
    DwgWorkerPool(workers::WorkerSetup setup, std::size_t size);
    ~DwgWorkerPool();
    DwgWorkerPool(const DwgWorkerPool&) = delete;
    DwgWorkerPool& operator=(const DwgWorkerPool&) = delete;

    // Never throws for a bad file: the reason is in the result.
    DwgWorkerRead read(const std::string& path, std::chrono::milliseconds timeout,
                       const std::atomic<bool>* cancel = nullptr);

    // Processes started so far, over all workers (for tests and logs).
    int starts() const;

private:
    workers::WorkerSetup m_setup;
    workers::WorkerPool m_pool;
};

// The worker as installed beside this engine (nodejs on PATH or KOVELA_NODE,
// workers/dwg/main.js or KOVELA_WORKERS_DIR); argv empty when either is missing.
workers::WorkerSetup installedDwgWorkerSetup();

// The engine's pool, made on first use.
DwgWorkerPool& dwgWorkers();

inline constexpr const char* kDwgReadFailed = "DWG 读取失败：";
// Neither the converter nor the reader: the converter is the user's remedy,
// and a text naming it lets the client say where to get it.
inline constexpr const char* kNoDwgReader =
    "DWG 读取失败：找不到内置 DWG 读取程序（需要 nodejs 与 workers/dwg），也未配置 ODA File Converter";

}  // namespace kovela::pipeline
