// AI check benchmark (run by bench/ai_check_bench.sh, never by CI).
//
//   bench_ai_check <records> <answer ms> [parallel calls]
//
// A model service on loopback answers every chat call after <answer ms>; the
// engine runs in this process, parses <records> one-record drawings, then is
// asked POST /api/ai/validate exactly as the client asks it, with the client's
// 120-second time-out. Prints the wall time of the check, the number of model
// calls, the most calls in flight at once, and how many records were checked.

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/atomic_file.h"
#include "samples/sample_drawings.h"
#include "server/engine_server.h"

namespace fs = std::filesystem;
using kovela::ojson;
using Clock = std::chrono::steady_clock;

namespace {

// Stands in for the model behind the engine. Its server runs on a thread of its own, and the
// counters filled by the request handler are read by main once the check has ended.
class SlowModel {
public:
    explicit SlowModel(int answerMs) {
        // A waiting call holds its worker thread for the whole sleep, so the pool size caps what
        // can be measured: with 40 calls sent at once, 32 sleep here and maxInFlight reads 32. The
        // server takes ownership of the returned pool.
        m_server.new_task_queue = [] { return new httplib::ThreadPool(32); };
        m_server.Post("/v1/chat/completions", [this, answerMs](const httplib::Request&, httplib::Response& res) {
            // The incremented value includes this call, so two calls arriving together get
            // different numbers and the higher one is the true peak.
            int now = ++m_inFlight;
            ++calls;
            {
                // Comparing and storing the peak must be one step, or a lower number could
                // overwrite a higher one. The lock ends before the sleep; held any longer, it
                // would make the calls wait for one another.
                std::lock_guard lock(m_mutex);
                maxInFlight = std::max(maxInFlight, now);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(answerMs));
            // Counted down before the answer goes out, so a caller that sends its next call on
            // receiving this one is not seen as two at once.
            --m_inFlight;
            ojson j;
            // The content is a string holding an empty JSON list, not a list itself. ojson::array
            // keeps the outer level a list with one choice.
            j["choices"] = ojson::array({{{"message", {{"role", "assistant"}, {"content", "[]"}}}}});
            res.set_content(j.dump(), "application/json");
        });
        // Binding here, before the thread starts, gives baseUrl() its port as soon as the
        // constructor returns. Listening blocks, hence the thread.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    ~SlowModel() {
        // Stopping makes the listening call return; joining first would wait forever.
        m_server.stop();
        m_thread.join();
    }
    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/v1"; }

    std::atomic<int> calls{0};
    int maxInFlight = 0;

private:
    httplib::Server m_server;
    std::thread m_thread;
    std::mutex m_mutex;
    std::atomic<int> m_inFlight{0};
    int m_port = 0;
};

// Gives an empty string when there is no reply or the status is not 200. The polling loop in main
// goes on only for "running", so that ends the wait too.
std::string statusOf(httplib::Client& c, const std::string& id) {
    auto res = c.Get(("/api/task/progress/" + id).c_str());
    if (!res || res->status != 200) return "";
    return ojson::parse(res->body, nullptr, false).value("status", "");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_ai_check <records> <answer ms> [parallel calls]\n");
        return 2;
    }
    const int records = std::atoi(argv[1]);
    const int answerMs = std::atoi(argv[2]);
    // Zero means no number was given; parallel_calls is then left out of the request and the
    // report says "default".
    const int parallel = argc > 3 ? std::atoi(argv[3]) : 0;

    fs::path root = kovela::makeFreshTempDir("kovela_ai_bench_");
    fs::create_directories(root / "drawings");
    std::vector<std::string> files;
    for (int i = 0; i < records; ++i) {
        fs::path p = root / "drawings" / ("p" + std::to_string(i) + ".dxf");
        // The temporary stream closes at the end of this statement, so each drawing is complete on
        // disk before the engine is asked to parse it.
        std::ofstream(p, std::ios::binary) << kovela::samplePartDxf("AI-" + std::to_string(i), "零件");
        files.push_back(p.string());
    }

    // Declared before the engine and so destroyed after it: the model can still be reached while
    // the engine goes away.
    SlowModel model(answerMs);
    kovela::server::EngineServer engine(root / "data");
    const int port = engine.bind(0);
    std::thread serving([&] { engine.listen(); });
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(120, 0);  // the client's time-out for every POST

    // The same id starts the task, polls its progress and names the records to check.
    const std::string id = "a1a1a1a1a1a1a1a1";
    ojson task = {{"task_id", id}, {"task_name", "bench"}, {"files", files}, {"output_path", ""},
                  {"source_type", "auto"}, {"parsing_mode", "attribute_block"}, {"enable_bom", false},
                  {"title_bar_template", nullptr}, {"dxf_bom_template", nullptr}, {"pdf_bom_template", nullptr},
                  {"ocr_template", nullptr}, {"extra", {{"concurrency", 4}, {"corrupted_policy", "warn"}, {"hash_cache", false}}}};
    auto started = client.Post("/api/drawing/start", task.dump(), "application/json");
    if (!started || started->status != 200) {
        std::fprintf(stderr, "task did not start\n");
        return 1;
    }
    while (statusOf(client, id) == "running") std::this_thread::sleep_for(std::chrono::milliseconds(100));

    ojson body = {{"task_id", id}, {"api_key", "sk-bench-0000"}, {"base_url", model.baseUrl()}, {"model", "m"}};
    if (parallel > 0) body["parallel_calls"] = parallel;
    const auto t0 = Clock::now();
    auto res = client.Post("/api/ai/validate", body.dump(), "application/json");
    // Covers the whole request. With every call answered, it cannot be less than calls × answer
    // time / most at once: 40 calls of 3000 ms, four at a time, take at least 30 s.
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();

    if (!res) {
        std::printf("records %d, answer %d ms: no reply within the client's 120 s (%s) after %.1f s, %d calls\n", records,
                    answerMs, httplib::to_string(res.error()).c_str(), seconds, model.calls.load());
    } else {
        ojson reply = ojson::parse(res->body, nullptr, false);
        std::printf("records %d, answer %d ms, parallel %s: %.1f s wall, %d calls (at most %d at once), success %s, "
                    "checked %lld, unchecked %lld%s%s\n",
                    records, answerMs, parallel > 0 ? std::to_string(parallel).c_str() : "default", seconds,
                    model.calls.load(), model.maxInFlight, reply.value("success", false) ? "true" : "false",
                    static_cast<long long>(reply.value("checked", 0)), static_cast<long long>(reply.value("unchecked", 0)),
                    reply.contains("warning") ? ", warning: " : "",
                    reply.value("warning", reply.value("error", std::string())).c_str());
    }
    // The serving thread sits in listen() until the engine is stopped, and it must be joined
    // before its std::thread object is destroyed.
    engine.stop();
    serving.join();
    std::error_code ec;
    // With an error code passed in, a folder that cannot be removed does not throw and spoil a
    // finished run.
    fs::remove_all(root, ec);
    return 0;
}
