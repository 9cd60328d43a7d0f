/*
 * Wraps grayscale images and their options into worker messages and turns the JSON replies into
 * boxes and text lines. detect, recognize and read differ only in the operation they name, the
 * header fields they add and how they unpack the reply; all three send through call, which takes a
 * worker, repeats a failed request and translates worker faults into this namespace's exceptions.
 * A reply's structure is checked before its lines are used, so a malformed one raises an error
 * instead of passing for an empty page.
 */
#include "pdf/ocr_worker.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "common/engine_stop.h"
#include "pdf/pdf_error.h"

namespace kovela::pdf {

namespace {

using workers::WorkerError;
using workers::WorkerFault;
using workers::WorkerMessage;

// Model load takes under a second on a quiet machine; a loaded one may be slow.
constexpr std::chrono::milliseconds kOcrStartTimeout{60000};
// A request is one table or one page; minutes mean the worker is stuck.
constexpr std::chrono::milliseconds kOcrRequestTimeout{180000};

// The pixels go as raw bytes in the payload, so the reader needs width and height from the header
// to cut them into rows. Callers add their own fields to the header before sending.
WorkerMessage imageRequest(const char* op, const GrayImage& img) {
    WorkerMessage m;
    m.header = {{"op", op}, {"format", "gray"}, {"width", img.width}, {"height", img.height}};
    m.payload.assign(reinterpret_cast<const char*>(img.px.data()), img.px.size());
    return m;
}

Box boxOf(const nlohmann::json& b) {
    if (!b.is_array() || b.size() != 4) throw PdfError("OCR 进程返回的文字框无效");
    return Box{b[0].get<double>(), b[1].get<double>(), b[2].get<double>(), b[3].get<double>()};
}

// The result refers into the reply, so the reply must outlive it; callers keep it in a named local
// for that reason.
const nlohmann::json& linesOf(const WorkerMessage& reply) {
    const auto it = reply.header.find("lines");
    if (it == reply.header.end() || !it->is_array()) throw PdfError("OCR 进程的回复缺少 lines");
    return *it;
}

// The box comes from the caller because only some replies carry one. Absent fields become empty
// text or zeros rather than errors.
WorkerLine recognisedLine(const nlohmann::json& l, const Box& px) {
    WorkerLine line;
    line.px = px;
    line.text = l.value("text", std::string());
    if (const auto chars = l.find("chars"); chars != l.end() && chars->is_array())
        for (const auto& c : *chars)
            line.chars.push_back(WorkerChar{c.value("text", std::string()), c.value("confidence", 0.0),
                                            c.value("x1", 0.0), c.value("x2", 0.0)});
    return line;
}

}  // namespace

// Characters at 0.98 and 0.91 with a blank at 0.30 between them give 0.91. A line without any
// counted character gives 0, not the starting 1, so that nothing read never looks certain.
double WorkerLine::confidence() const {
    double least = 1;
    bool any = false;
    for (const auto& c : chars) {
        if (c.text == " ") continue;
        least = std::min(least, c.confidence);
        any = true;
    }
    return any ? least : 0;
}

// Parts are split at '+' and matched one by one: "deu+chi_sim" fails on "deu", then matches on
// "chi_sim". The min turns "no further plus" into the end of the string, so the last part is
// tested too, after which `at` passes the size and ends the loop.
bool workerReads(const std::string& lang) {
    std::size_t at = 0;
    while (at <= lang.size()) {
        const std::size_t end = std::min(lang.find('+', at), lang.size());
        const std::string part = lang.substr(at, end - at);
        if (part == "eng" || part.rfind("chi_", 0) == 0) return true;
        at = end + 1;
    }
    return false;
}

std::string workerFallbackWarning(const std::string& why) {
    return "OCR 模型进程不可用，已改用 tesseract 识别：" + why;
}

double WorkerLine::meanConfidence() const {
    double sum = 0;
    int n = 0;
    for (const auto& c : chars)
        if (c.text != " ") sum += c.confidence, ++n;
    return n > 0 ? sum / n : 0;
}

workers::WorkerSetup ocrWorkerSetup() {
    workers::WorkerSetup setup;
    setup.name = "ocr";
    const std::string node = workers::nodeRuntime();
    if (node.empty()) throw OcrWorkerUnavailable("未找到 nodejs");
    const std::string script = workers::workerScript("ocr");
    if (script.empty()) throw OcrWorkerUnavailable("未找到 OCR 模型进程（workers/ocr/main.js）");
    setup.argv = {node, script};
    setup.startTimeout = kOcrStartTimeout;
    setup.requestTimeout = kOcrRequestTimeout;
    return setup;
}

OcrWorkers::OcrWorkers(std::size_t maxWorkers) : m_pool(ocrWorkerSetup, maxWorkers) {}

OcrWorkers::~OcrWorkers() = default;

OcrWorkers& OcrWorkers::shared() {
    static OcrWorkers pool;
    return pool;
}

std::string OcrWorkers::unavailable() const { return m_pool.unavailable(); }

int OcrWorkers::starts() const { return m_pool.starts(); }

WorkerMessage OcrWorkers::call(const WorkerMessage& request, const std::atomic<bool>* cancel) {
    if (shouldStop(cancel)) throw OcrCancelled();
    // Optional because the lease is obtained inside the try block but has to stay held across both
    // attempts below.
    std::optional<workers::WorkerPool::Lease> lease;
    try {
        lease.emplace(m_pool.acquire(cancel));
    } catch (const WorkerError& e) {
        if (e.fault() == WorkerFault::Cancelled) throw OcrCancelled();
        throw;
    }
    workers::WorkerPool::Lease& worker = *lease;
    // A worker that died, hung or broke its framing is started afresh and
    // given the request once more; a second failure is the image's.
    for (int attempt = 0;; ++attempt) {
        try {
            return worker->call(request, {}, cancel);
        } catch (const WorkerError& e) {
            // Tested before the retry rule, so a cancelled request is never sent again.
            if (e.fault() == WorkerFault::Cancelled) throw OcrCancelled();
            if (e.fault() == WorkerFault::CannotStart) {
                m_pool.markUnavailable(e.what());
                throw OcrWorkerUnavailable(e.what());
            }
            // Only these three faults earn the second attempt; another kind of fault ends the call
            // at once. The loop has no condition of its own and leaves by return or throw, at the
            // latest when attempt is 1.
            const bool again = e.fault() == WorkerFault::Crashed || e.fault() == WorkerFault::TimedOut ||
                               e.fault() == WorkerFault::Protocol;
            if (!again || attempt > 0) throw PdfError(std::string("OCR 进程失败：") + e.what());
        }
    }
}

std::vector<Box> OcrWorkers::detect(const GrayImage& img, int maxSide, const std::atomic<bool>* cancel) {
    if (img.empty()) return {};
    WorkerMessage request = imageRequest("detect", img);
    request.header["detMaxSide"] = maxSide;
    const WorkerMessage reply = call(request, cancel);
    std::vector<Box> out;
    for (const auto& line : linesOf(reply)) out.push_back(boxOf(line.at("box")));
    return out;
}

std::vector<WorkerLine> OcrWorkers::recognize(const GrayImage& img, const std::vector<Box>& boxes,
                                              const std::atomic<bool>* cancel) {
    // One blank line per box, so callers can still pair results with boxes by index.
    if (img.empty() || boxes.empty()) return std::vector<WorkerLine>(boxes.size());
    WorkerMessage request = imageRequest("recognize", img);
    nlohmann::json list = nlohmann::json::array();
    // Rounded outwards to whole pixels so no edge of the text is cut: 10.3 to 20.2 becomes 10 to
    // 21. The returned lines keep the unrounded box.
    for (const Box& b : boxes)
        list.push_back({std::floor(b.x1), std::floor(b.y1), std::ceil(b.x2), std::ceil(b.y2)});
    request.header["boxes"] = std::move(list);
    const WorkerMessage reply = call(request, cancel);
    const auto& lines = linesOf(reply);
    // Lines are matched to boxes by position alone; a differing count would attach text to the
    // wrong box or index past the end.
    if (lines.size() != boxes.size()) throw PdfError("OCR 进程返回的行数与请求不符");
    std::vector<WorkerLine> out;
    out.reserve(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) out.push_back(recognisedLine(lines[i], boxes[i]));
    return out;
}

std::vector<WorkerLine> OcrWorkers::read(const GrayImage& img, int maxSide, const std::atomic<bool>* cancel) {
    if (img.empty()) return {};
    WorkerMessage request = imageRequest("read", img);
    request.header["detMaxSide"] = maxSide;
    const WorkerMessage reply = call(request, cancel);
    std::vector<WorkerLine> out;
    for (const auto& l : linesOf(reply)) out.push_back(recognisedLine(l, boxOf(l.at("box"))));
    return out;
}

}  // namespace kovela::pdf
