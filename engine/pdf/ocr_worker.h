#pragma once
// Text line detection and recognition by the OCR worker (engine/workers/ocr):
// the PP-OCR models on ONNX Runtime in a nodejs process, started on first use
// and kept for the engine's life, so the models load once, not per page.
//
// Workers are pooled: a call takes an idle worker, or starts one more when all
// are busy. At most as many pages are read at once as the task runs files in
// parallel, so the pool never grows past the task's concurrency (and never
// past kMaxOcrWorkers, each holding its models in memory); each worker
// computes on one thread, so a page costs one core, as tesseract did.
//
// When no worker can start (no nodejs, no worker folder, models missing) the
// first failure is kept and every later call is refused at once with it: the
// caller reads with tesseract instead and says why.

#include <atomic>
#include <string>
#include <vector>

#include "common/text_model.h"
#include "pdf/page_image.h"
#include "pdf/pdf_error.h"
#include "workers/worker_pool.h"

namespace kovela::pdf {

inline constexpr std::size_t kMaxOcrWorkers = 4;

// One character of a recognised line: what it was read as, how surely (0..1)
// and the image columns it was read from.
struct WorkerChar {
    std::string text;
    double confidence = 0;
    double x1 = 0, x2 = 0;
};

struct WorkerLine {
    Box px;  // the box that was read, image pixels
    std::string text;
    std::vector<WorkerChar> chars;
    // As sure as its least sure character; blanks between words, which the
    // model always doubts, do not count.
    double confidence() const;
    // The mean over its characters, blanks left out: whether it is text at all.
    double meanConfidence() const;
};

// The worker could not be started; what() says why.
using OcrWorkerUnavailable = workers::WorkerUnavailable;

// The caller's cancel flag was set while it waited for a worker or its reply.
class OcrCancelled : public PdfError {
public:
    OcrCancelled() : PdfError("OCR 已取消") {}
};

class OcrWorkers {
public:
    // The worker setup is looked up when the first worker starts.
    explicit OcrWorkers(std::size_t maxWorkers = kMaxOcrWorkers);
    ~OcrWorkers();
    OcrWorkers(const OcrWorkers&) = delete;
    OcrWorkers& operator=(const OcrWorkers&) = delete;

    // The engine's pool.
    static OcrWorkers& shared();

    // Text line boxes in `img` (pixels). The model sees the image shrunk to at
    // most maxSide pixels on its longer side. Throws OcrWorkerUnavailable, or
    // PdfError when the worker fails twice on the image.
    //
    // Every request stops waiting once *cancel is set (a stopped task): it
    // throws OcrCancelled, and the worker busy with it is ended (the next
    // request starts a fresh one, its models load in a fraction of a second)
    // rather than kept computing a page nobody waits for.
    std::vector<Box> detect(const GrayImage& img, int maxSide, const std::atomic<bool>* cancel = nullptr);
    // The text of each box of `img` (pixels), in the order given.
    std::vector<WorkerLine> recognize(const GrayImage& img, const std::vector<Box>& boxes,
                                      const std::atomic<bool>* cancel = nullptr);
    // detect, then recognize what it found, in one request: the image goes
    // to the worker once.
    std::vector<WorkerLine> read(const GrayImage& img, int maxSide, const std::atomic<bool>* cancel = nullptr);

    // Why no worker can start, once a start has failed; else empty.
    std::string unavailable() const;
    // Processes started so far, over all workers (for tests and logs).
    int starts() const;

private:
    workers::WorkerMessage call(const workers::WorkerMessage& request, const std::atomic<bool>* cancel);

    workers::WorkerPool m_pool;
};

// Whether the worker reads for this language list: its models read Chinese
// and Latin script; a list naming neither asks for tesseract's own models.
bool workerReads(const std::string& lang);

// The warning of a page read by tesseract because the worker could not start.
std::string workerFallbackWarning(const std::string& why);

// The setup of the OCR worker as found on this machine; throws
// OcrWorkerUnavailable naming what is missing.
workers::WorkerSetup ocrWorkerSetup();

}  // namespace kovela::pdf
