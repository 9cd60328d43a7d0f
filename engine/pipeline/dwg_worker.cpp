#include "pipeline/dwg_worker.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "common/atomic_file.h"
#include "common/utf8_text.h"

namespace kovela::pipeline {

namespace {

// The worker's own reason, without the machinery's "dwg worker: " prefix.
std::string refusalReason(const workers::WorkerError& e, const std::string& name) {
    std::string why = e.what();
    const std::string prefix = name + " worker: ";
    if (why.rfind(prefix, 0) == 0) why.erase(0, prefix.size());
    return why.empty() ? std::string("无法解析") : why;
}

std::string faultReason(const workers::WorkerError& e, const std::string& name, std::chrono::milliseconds timeout) {
    using workers::WorkerFault;
    switch (e.fault()) {
        case WorkerFault::Refused: return refusalReason(e, name);
        case WorkerFault::TimedOut:
            return "读取超时（" + std::to_string(std::max<long long>(1, timeout.count() / 1000)) + " 秒）";
        // What the dying process printed last is a stack frame, not a reason.
        case WorkerFault::Crashed: return "读取程序意外退出，文件可能已损坏或过大";
        case WorkerFault::Protocol: return std::string("读取程序的应答无法识别（") + e.what() + "）";
        case WorkerFault::CannotStart: return std::string("无法启动内置 DWG 读取程序（") + e.what() + "）";
        case WorkerFault::Cancelled: break;  // said by the caller without the prefix
    }
    return e.what();
}

}  // namespace

DwgWorkerPool::DwgWorkerPool(workers::WorkerSetup setup, std::size_t size)
    : m_setup(std::move(setup)), m_pool([this] { return m_setup; }, size) {}

DwgWorkerPool::~DwgWorkerPool() = default;

int DwgWorkerPool::starts() const { return m_pool.starts(); }

DwgWorkerRead DwgWorkerPool::read(const std::string& path, std::chrono::milliseconds timeout,
                                  const std::atomic<bool>* cancel) {
    DwgWorkerRead out;
    if (m_setup.argv.empty()) {
        out.error = kNoDwgReader;
        return out;
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(pathFromUtf8(path), ec)) {
        out.error = "文件不存在：" + path;
        return out;
    }
    // A name that is not UTF-8 (a GBK name copied from another system)
    // cannot travel in the JSON header: the file's bytes go instead.
    workers::WorkerMessage request{{{"path", path}}, {}};
    if (!isValidUtf8(path)) {
        std::ifstream in(pathFromUtf8(path), std::ios::binary);
        request = workers::WorkerMessage{nlohmann::json::object(),
                                         std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())};
        if (!in.good() && !in.eof()) {
            out.error = std::string(kDwgReadFailed) + "无法读取文件";
            return out;
        }
    }
    workers::WorkerMessage reply;
    {
        workers::WorkerPool::Lease worker = m_pool.acquire();
        try {
            reply = worker->call(request, timeout, cancel);
        } catch (const workers::WorkerError& e) {
            // The library's state after a file it could not read is not to be
            // trusted: the next file gets a fresh process. (A worker that timed
            // out, died or broke the framing has been ended already.)
            if (e.fault() == workers::WorkerFault::Refused) worker->restart();
            out.error = e.fault() == workers::WorkerFault::Cancelled
                            ? std::string("已取消")
                            : std::string(kDwgReadFailed) + faultReason(e, m_setup.name, timeout);
            return out;
        } catch (...) {
            worker->restart();
            throw;
        }
    }
    const auto ok = reply.header.find("ok");
    if (ok == reply.header.end() || !ok->is_boolean() || !ok->get<bool>() || reply.payload.empty()) {
        out.error = std::string(kDwgReadFailed) + "读取程序没有给出图纸";
        return out;
    }
    if (const auto v = reply.header.find("version"); v != reply.header.end() && v->is_string())
        out.version = v->get<std::string>();
    out.dxf = std::move(reply.payload);
    out.ok = true;
    return out;
}

workers::WorkerSetup installedDwgWorkerSetup() {
    workers::WorkerSetup setup;
    setup.name = "dwg";
    const std::string node = workers::nodeRuntime();
    const std::string script = workers::workerScript("dwg");
    // A hostile file can make the library build arrays without end: the
    // JavaScript heap is capped so that such a file ends the worker in
    // seconds, not after it has taken the machine's memory.
    if (!node.empty() && !script.empty()) setup.argv = {node, "--max-old-space-size=2048", script};
    return setup;
}

DwgWorkerPool& dwgWorkers() {
    // Two processes: task threads rarely wait for each other on DWG files,
    // and each worker holds a few hundred megabytes while it reads. Never
    // destroyed: a task thread may still be reading while the engine exits,
    // and the workers end by themselves when their input closes with it.
    static DwgWorkerPool* pool = new DwgWorkerPool(installedDwgWorkerSetup(), 2);
    return *pool;
}

}  // namespace kovela::pipeline
