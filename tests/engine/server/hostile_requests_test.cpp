// Malformed and hostile requests: every one gets a 4xx with a "detail", nothing
// escapes the data folder, and the engine keeps serving.

#include <gtest/gtest.h>

#include <random>

#include "engine_fixture.h"

namespace kovela::test {
namespace {

namespace fs = std::filesystem;

// Sends requests that the engine must refuse and checks that the refusal is orderly: a 4xx status
// and a JSON body with a "detail" text. An Attempt describes one request, send() puts it on the
// wire through a new client, and hostileCatalogue() builds a fixed list of them. The first test
// mixes entries of that list with random bodies against a single engine, so damage done by one
// request can show in a later one. The second pins down the exact reasons given.
struct Attempt {
    std::string method;
    std::string path;
    std::string body;
    httplib::Headers headers;
};

// Sends with full control over the headers (Host, Origin) and the body.
Reply send(int port, const Attempt& a) {
    httplib::Client c("127.0.0.1", port);
    // An engine that hangs gives no answer after ten seconds, which the caller sees as status 0.
    c.set_read_timeout(10, 0);
    httplib::Headers headers = a.headers;
    // Fills in the correct Host unless the attempt brings its own, so that other cases are not
    // refused for their Host.
    if (headers.find("Host") == headers.end()) headers.emplace("Host", "127.0.0.1:" + std::to_string(port));
    // Any method other than GET goes out as a POST, and the body of a GET attempt is not sent.
    httplib::Result res = a.method == "GET" ? c.Get(a.path.c_str(), headers)
                                            : c.Post(a.path.c_str(), headers, a.body, "application/json");
    Reply r;
    if (!res) return r;
    r.status = res->status;
    r.body = ojson::parse(res->body, nullptr, false);
    // A body that is not JSON becomes null and so fails the callers' check for an object.
    if (r.body.is_discarded()) r.body = nullptr;
    return r;
}

std::vector<Attempt> hostileCatalogue(int port) {
    std::string p = std::to_string(port);
    // Besides broken JSON there are valid bodies with wrong types, names that try to climb out of
    // a folder, and 200000 opening brackets, a depth at which a recursive parser could run out of
    // stack.
    std::vector<Attempt> v = {
        {"POST", "/api/drawing/start", "{not json", {}},
        {"POST", "/api/drawing/start", "[1,2,3]", {}},
        {"POST", "/api/drawing/start", "\"text\"", {}},
        {"POST", "/api/drawing/start", "", {}},
        {"POST", "/api/drawing/start", R"({"task_id": 5, "files": []})", {}},
        {"POST", "/api/drawing/start", R"({"task_id": "a/../b", "files": ["x.dxf"]})", {}},
        {"POST", "/api/drawing/start", R"({"task_id": "ok", "files": "x.dxf"})", {}},
        {"POST", "/api/drawing/start", R"({"task_id": "ok", "files": ["x"], "extra": {"concurrency": 1e9}})", {}},
        {"POST", "/api/drawing/start", std::string(200000, '['), {}},
        {"POST", "/api/task/pause", "{}", {}},
        {"POST", "/api/task/stop", R"({"task_id": ["x"]})", {}},
        {"POST", "/api/task/validate", R"({"task_id": null})", {}},
        {"POST", "/api/export", R"({"task_id": "x", "format": 3, "path": "/tmp/x"})", {}},
        {"POST", "/api/templates/save", R"({"name": "../../escape", "type": "ocr", "config": {}})", {}},
        {"POST", "/api/templates/save", R"({"name": "a/b", "type": "title_bar", "config": {}})", {}},
        {"POST", "/api/templates/save", R"({"name": "..", "type": "bom", "config": {}})", {}},
        {"POST", "/api/templates/save", R"({"name": "x", "type": "../etc", "config": {}})", {}},
        {"POST", "/api/templates/save", R"({"name": "x", "type": "ocr", "config": [1]})", {}},
        {"POST", "/api/templates/delete", R"({"name": "../../etc/passwd"})", {}},
        {"GET", "/api/templates/list?type=..%2F..", "", {}},
        {"GET", "/api/templates/list", "", {}},
        {"POST", "/api/snapshots/resume", R"({"task_id": "../../x"})", {}},
        {"POST", "/api/snapshots/discard", R"({"task_id": "../snapshots"})", {}},
        {"POST", "/api/drawing/entities", R"({"file_path": 12})", {}},
        {"POST", "/api/drawing/region_texts", R"({"file_path": "a.dxf", "region": [1, 2, 3]})", {}},
        {"POST", "/api/drawing/region_texts", R"({"file_path": "a.dxf", "region": [1, "2", 3, 4]})", {}},
        {"GET", "/api/task/log/x?since=-1", "", {}},
        {"GET", "/api/task/log/x?since=abc", "", {}},
        {"GET", "/api/task/progress/no-such-task", "", {}},
        {"GET", "/api/nothing/here", "", {}},
        {"POST", "/api/ai/test", "[]", {}},
        {"POST", "/api/ledger/import", R"({"path": 7})", {}},
        {"POST", "/api/contextmenu/install", "{}", {}},
        {"GET", "/../../etc/passwd", "", {}},
        {"POST", "/api/health", "{}", {}},
        {"GET", "/api/health", "", {{"Origin", "http://evil.example"}}},
        {"POST", "/api/drawing/start", "{}", {{"Origin", "null"}}},
        {"GET", "/api/health", "", {{"Host", "evil.example:" + p}}},
        {"GET", "/api/health", "", {{"Host", "127.0.0.1:1"}}},
        {"GET", "/api/snapshots", "", {{"Host", "127.0.0.1.evil.example:" + p}}},
    };
    return v;
}

TEST(HostileRequests, ThousandBadRequestsAllGet4xxWithDetailAndTheEngineKeepsServing) {
    TempDir data;
    EngineInProcess engine(data.path());
    int port = engine.port();
    std::vector<Attempt> catalogue = hostileCatalogue(port);
    // The fixed seed gives the same bytes on each run, so the index printed on a failure is enough
    // to repeat it.
    std::mt19937 rng(12345);
    // Draws int and casts later, because the standard does not define this distribution for char
    // types.
    std::uniform_int_distribution<int> byte(0, 255);

    for (int i = 0; i < 1000; ++i) {
        Attempt a;
        if (i % 10 == 9) {
            // Random bytes as a body, to every POST route in turn.
            static const char* routes[] = {"/api/drawing/start", "/api/export", "/api/templates/save",
                                           "/api/share/config", "/api/task/validate", "/api/diagnostic"};
            a.method = "POST";
            // i is 9, 19, 29 and so on here, so i / 10 counts 0, 1, 2 and the six routes take
            // turns: i = 9 goes to the first, i = 69 to the first again.
            a.path = routes[(i / 10) % 6];
            // The length runs from 10 at i = 9 to 300 at i = 299, then starts again at 10. The
            // added 1 rules out an empty body, which the write to body[0] relies on.
            a.body.resize(1 + i % 300);
            for (auto& c : a.body) c = static_cast<char>(byte(rng));
            // An opening brace takes the parser into an object before it meets the random bytes.
            a.body[0] = '{';
        } else {
            a = catalogue[static_cast<std::size_t>(i) % catalogue.size()];
        }
        Reply r = send(port, a);
        // The lower bound also catches status 0, a request that got no answer.
        ASSERT_GE(r.status, 400) << i << " " << a.method << " " << a.path;
        // A 5xx would mean that the engine failed on the request instead of refusing it.
        ASSERT_LT(r.status, 500) << i << " " << a.method << " " << a.path << " " << a.body.substr(0, 80);
        ASSERT_TRUE(r.body.is_object()) << a.path;
        ASSERT_TRUE(r.body.contains("detail") && r.body["detail"].is_string()) << a.path;
    }

    // A body past the limit is refused before it is read.
    Attempt huge{"POST", "/api/drawing/start", std::string(9 * 1024 * 1024, ' '), {}};
    Reply big = send(port, huge);
    // The body is nothing but spaces, so 413 in place of 400 shows that the size was judged before
    // the JSON.
    EXPECT_EQ(big.status, 413);
    EXPECT_TRUE(big.body.is_object() && big.body.contains("detail"));

    // Asks the same engine that took all the requests above.
    EXPECT_EQ(EngineClient(port).get("/api/health").status, 200);
    // Nothing was written outside the data folder's template tree.
    EXPECT_FALSE(fs::exists(data.path() / "escape.json"));
    EXPECT_FALSE(fs::exists(data.path().parent_path() / "escape.json"));
}

TEST(HostileRequests, GuardsAnswerWithTheirReasons) {
    TempDir data;
    EngineInProcess engine(data.path());
    int port = engine.port();
    // Even an Origin on localhost is refused, as a page served by another local program is still a
    // foreign origin.
    Reply origin = send(port, {"GET", "/api/health", "", {{"Origin", "http://localhost:3000"}}});
    EXPECT_EQ(origin.status, 403);
    EXPECT_EQ(origin.body["detail"], "拒绝来自网页的跨源请求");
    Reply host = send(port, {"GET", "/api/health", "", {{"Host", "attacker.example"}}});
    EXPECT_EQ(host.status, 403);
    EXPECT_NE(host.body["detail"].get<std::string>().find("Host"), std::string::npos);
    EXPECT_EQ(send(port, {"GET", "/api/health", "", {{"Host", "localhost:" + std::to_string(port)}}}).status, 200);
    Reply unknown = send(port, {"GET", "/api/hotfolder/nothing", "", {}});
    EXPECT_EQ(unknown.status, 404);
    EXPECT_EQ(unknown.body["detail"], "未知接口：GET /api/hotfolder/nothing");
    // These two show the order of the checks: "{" fails as JSON, while "{}" parses and fails on
    // its fields, with task_id named first although others are absent too.
    Reply badJson = send(port, {"POST", "/api/export", "{", {}});
    EXPECT_EQ(badJson.status, 400);
    EXPECT_EQ(badJson.body["detail"], "请求体不是合法的 JSON");
    Reply missing = send(port, {"POST", "/api/export", "{}", {}});
    EXPECT_EQ(missing.status, 400);
    EXPECT_EQ(missing.body["detail"], "缺少字段 \"task_id\"");
}

}  // namespace
}  // namespace kovela::test
