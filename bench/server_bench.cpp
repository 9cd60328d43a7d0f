// Engine service benchmark (run by bench/server_bench.sh, never by CI).
//
//   bench_server tasks <files> <runs>     1 vs 2 workers over <files> small drawings,
//                                         with 20 pollers asking progress and logs
//                                         every 500 ms during the 2-worker runs
//   bench_server entities <count> <runs>  POST /api/drawing/entities on a drawing
//                                         of <count> entities, JSON and binary
//   bench_server drawings <count> <dir>   writes <count> small drawings into <dir>
//                                         (the batch of bench/worker_scaling.sh)
//
// The engine runs in this process on a loopback port and is spoken to over HTTP
// exactly as the client does.

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "common/atomic_file.h"
#include "server/engine_server.h"
#include "samples/dxf_writer.h"
#include "samples/sample_drawings.h"

namespace fs = std::filesystem;
using kovela::ojson;
using Clock = std::chrono::steady_clock;

namespace {

// Measured on the steady clock, so a change of the system time during a run cannot distort a
// result.
double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// Takes a copy, so sorting leaves the caller's values in run order. An even count gives the mean
// of the two middle values: {4, 1, 3, 2} gives 2.5. An empty list gives 0.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Nearest rank: the answer is a measured value, never an interpolated one. With 50 values, p = 99
// gives ceil(49.5) - 1 = index 49, the largest; with 5 values, p = 50 gives ceil(2.5) - 1 = index
// 2. The benchmark uses p = 100 for the maximum.
double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t i = static_cast<size_t>(std::ceil(p / 100.0 * v.size())) - 1;
    return v[std::min(i, v.size() - 1)];
}

ojson taskBody(const std::string& id, const std::vector<std::string>& files, int concurrency) {
    return {{"task_id", id}, {"task_name", "bench"}, {"files", files}, {"output_path", ""}, {"source_type", "auto"},
            {"parsing_mode", "attribute_block"}, {"enable_bom", true}, {"title_bar_template", nullptr},
            {"dxf_bom_template", nullptr}, {"pdf_bom_template", nullptr}, {"ocr_template", nullptr},
            {"extra", {{"concurrency", concurrency}, {"corrupted_policy", "warn"}, {"hash_cache", false}}}};
}

// Answers an empty string when there is no reply, when the reply is not a 200, or when it has no
// status field.
std::string statusOf(httplib::Client& c, const std::string& id) {
    auto res = c.Get(("/api/task/progress/" + id).c_str());
    if (!res || res->status != 200) return "";
    return ojson::parse(res->body).value("status", "");
}

// Runs one task to its end; answers its wall time in ms. With pollers, they
// record the latency of every progress and log request.
double runTask(int port, const std::string& id, const std::vector<std::string>& files, int concurrency,
               int pollers, std::vector<double>* latencies) {
    httplib::Client c("127.0.0.1", port);
    std::atomic<bool> done{false};
    std::mutex m;
    std::vector<std::thread> threads;
    // The clock starts before the request, so the start call itself is part of the task's time.
    auto t0 = Clock::now();
    auto res = c.Post("/api/drawing/start", taskBody(id, files, concurrency).dump(), "application/json");
    if (!res || res->status != 200) {
        std::fprintf(stderr, "start failed\n");
        std::exit(1);
    }
    // Pollers start only after the task was accepted, so its id is known to the engine. With 0
    // pollers the latencies pointer is never used and may be null.
    for (int i = 0; i < pollers; ++i) {
        threads.emplace_back([&, i] {
            // One client per thread, so a poller's request does not queue behind another's.
            httplib::Client pc("127.0.0.1", port);
            size_t since = 0;
            // With 20 pollers the offsets run from 0 to 475 ms and fill the 500 ms polling
            // interval evenly.
            std::this_thread::sleep_for(std::chrono::milliseconds(25 * i));  // spread like independent clients
            while (!done) {
                auto a = Clock::now();
                auto p = pc.Get(("/api/task/progress/" + id).c_str());
                double l1 = msSince(a);
                auto b = Clock::now();
                auto l = pc.Get(("/api/task/log/" + id + "?since=" + std::to_string(since)).c_str());
                double l2 = msSince(b);
                // Counts the log entries received so far; the next request passes that count on.
                if (l && l->status == 200) since += ojson::parse(l->body)["logs"].size();
                // A pair is recorded only if both requests got a reply, whatever its status; the
                // lock is needed because all pollers append to the same vector.
                if (p && l) {
                    std::lock_guard lock(m);
                    latencies->push_back(l1);
                    latencies->push_back(l2);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
            }
        });
    }
    // Polling every 10 ms sets the resolution: the measured time can exceed the real one by about
    // that much plus one request. Any status other than running or paused, the empty one included,
    // ends the wait.
    for (;;) {
        std::string s = statusOf(c, id);
        if (s != "running" && s != "paused") break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Taken before the pollers are joined, as each may still be in its 500 ms sleep, which would
    // otherwise count as task time.
    double ms = msSince(t0);
    done = true;
    // The threads hold references to locals of this function, so they must end before it returns.
    for (auto& t : threads) t.join();
    return ms;
}

int benchTasks(int count, int runs) {
    fs::path dir = kovela::makeFreshTempDir("kovela_bench_");
    std::vector<std::string> files;
    for (int i = 0; i < count; ++i) {
        fs::path p = dir / ("part_" + std::to_string(i) + ".dxf");
        kovela::writeFileAtomic(p, kovela::samplePartDxf("B-" + std::to_string(i), "零件"));
        files.push_back(p.string());
    }
    kovela::server::EngineServer srv(dir / "data");
    // Port 0 lets the system choose a free one. Binding comes before the serving thread starts, so
    // the port is known to the clients below.
    int port = srv.bind(0);
    std::thread serving([&] { srv.listen(); });

    std::vector<double> one, two, latencies;
    for (int r = 0; r < runs; ++r) {
        // Both settings run in turn within each round, so a slow drift of the machine's load
        // affects them alike. The task ids differ by setting and round. Only the 2-worker run
        // carries the pollers, so the speed-up includes their load.
        one.push_back(runTask(port, "c1_" + std::to_string(r), files, 1, 0, nullptr));
        two.push_back(runTask(port, "c2_" + std::to_string(r), files, 2, 20, &latencies));
        std::printf("run %d: 1 worker %.0f ms, 2 workers %.0f ms\n", r + 1, one.back(), two.back());
    }
    std::printf("files: %d, runs: %d\n", count, runs);
    std::printf("median 1 worker:  %.0f ms (%.2f ms/file)\n", median(one), median(one) / count);
    std::printf("median 2 workers: %.0f ms (%.2f ms/file)\n", median(two), median(two) / count);
    std::printf("speed-up: %.2fx\n", median(one) / median(two));
    std::printf("poll requests: %zu, p50 %.2f ms, p99 %.2f ms, max %.2f ms\n", latencies.size(),
                percentile(latencies, 50), percentile(latencies, 99), percentile(latencies, 100));
    // Stop comes before join, because the thread runs until listen returns; join comes before the
    // server goes out of scope.
    srv.stop();
    serving.join();
    std::error_code ec;
    // The error_code form keeps a failed clean-up from throwing after the results are printed.
    fs::remove_all(dir, ec);
    return 0;
}

int benchEntities(int count, int runs) {
    fs::path dir = kovela::makeFreshTempDir("kovela_bench_");
    kovela::DxfWriter w;
    w.addLayer("bench", 7);
    // A grid of lines, circles, arcs and texts, in equal parts.
    int side = static_cast<int>(std::sqrt(count / 4.0)) + 1;
    int made = 0;
    for (int i = 0; made < count; ++i) {
        double x = (i % side) * 10.0, y = (i / side) * 10.0;
        switch (i % 4) {
            case 0: w.line("bench", x, y, x + 8, y + 3); break;
            case 1: w.circle("bench", x + 4, y + 4, 3); break;
            case 2: w.arc("bench", x + 4, y + 4, 3, 0, 90); break;
            default: w.text("bench", x, y, 2.5, "零件" + std::to_string(i)); break;
        }
        ++made;
    }
    fs::path file = dir / "big.dxf";
    kovela::writeFileAtomic(file, w.str());
    kovela::server::EngineServer srv(dir / "data");
    int port = srv.bind(0);
    std::thread serving([&] { srv.listen(); });
    httplib::Client c("127.0.0.1", port);
    c.set_read_timeout(120, 0);
    std::string body = ojson{{"file_path", file.string()}, {"layout", ""}}.dump();
    std::printf("drawing: %d entities, %.1f MB DXF\n", count, fs::file_size(file) / 1048576.0);
    // The JSON reply, and the binary form a client asks for with its Accept header
    // (an engine without it answers JSON to both).
    for (const bool binary : {false, true}) {
        httplib::Headers headers;
        if (binary) headers.emplace("Accept", "application/x-kovela-geometry");
        std::vector<double> times;
        size_t size = 0;
        std::string type;
        for (int r = 0; r < runs; ++r) {
            auto t0 = Clock::now();
            // The time covers the whole exchange, including receiving the body, but no parsing of
            // it.
            auto res = c.Post("/api/drawing/entities", headers, body, "application/json");
            times.push_back(msSince(t0));
            if (!res || res->status != 200) {
                std::fprintf(stderr, "entities failed\n");
                return 1;
            }
            size = res->body.size();
            // Size and type are those of the last run; the printed type shows which form the
            // engine really sent.
            type = res->get_header_value("Content-Type");
        }
        std::printf("%s asked: reply %.1f MB %s\n", binary ? "binary" : "JSON", size / 1048576.0, type.c_str());
        std::printf("  median time over %d runs: %.0f ms (min %.0f, max %.0f)\n", runs, median(times),
                    *std::min_element(times.begin(), times.end()), *std::max_element(times.begin(), times.end()));
    }
    srv.stop();
    serving.join();
    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}

// The same small drawing as the task bench, each with a drawing number of its own.
int writeDrawings(int count, const fs::path& dir) {
    // An existing directory is accepted. Unlike in the two benches, the files stay afterwards.
    fs::create_directories(dir);
    for (int i = 0; i < count; ++i)
        kovela::writeFileAtomic(dir / ("part_" + std::to_string(i) + ".dxf"),
                                kovela::samplePartDxf("B-" + std::to_string(i), "零件"));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr,
                     "usage: bench_server tasks <files> <runs> | entities <count> <runs> | drawings <count> <dir>\n");
        return 2;
    }
    std::string mode = argv[1];
    // In drawings mode the third argument is a directory, so the number read from it here is not
    // used.
    int n = std::atoi(argv[2]), runs = std::atoi(argv[3]);
    if (mode == "tasks") return benchTasks(n, runs);
    if (mode == "entities") return benchEntities(n, runs);
    if (mode == "drawings") return writeDrawings(n, argv[3]);
    return 2;
}
