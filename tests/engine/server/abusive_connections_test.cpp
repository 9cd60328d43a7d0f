// What a local process can do to the engine's connections and bodies: deep
// or huge JSON, chunked or compressed bodies, idle and trickling connections.
// Each is refused or outlasted, and the health check keeps answering.

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "engine_fixture.h"

namespace kovela::test {
namespace {

namespace fs = std::filesystem;

// A raw loopback connection, for bytes no HTTP client library would send.
class RawConnection {
public:
    explicit RawConnection(int port) : m_fd(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        m_ok = m_fd >= 0 && ::connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        timeval tv{30, 0};  // a guard against a hang, not a margin
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    }
    ~RawConnection() {
        if (m_fd >= 0) ::close(m_fd);
    }
    bool ok() const { return m_ok; }
    bool send(const std::string& bytes) {
        return ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    // Everything until the peer closes (or the guard time passes).
    std::string readAll() {
        std::string out;
        char buf[4096];
        ssize_t n;
        while ((n = ::recv(m_fd, buf, sizeof buf, 0)) > 0) out.append(buf, static_cast<std::size_t>(n));
        return out;
    }

private:
    int m_fd;
    bool m_ok = false;
};

int statusOf(const std::string& reply) {
    return reply.rfind("HTTP/1.1 ", 0) == 0 ? std::atoi(reply.c_str() + 9) : 0;
}

std::string detailOf(const std::string& reply) {
    const auto body = reply.find("\r\n\r\n");
    if (body == std::string::npos) return {};
    ojson j = ojson::parse(reply.substr(body + 4), nullptr, false);
    return j.is_object() && j.contains("detail") ? j["detail"].get<std::string>() : std::string();
}

std::string head(int port, const std::string& requestLine, const std::string& headers) {
    return requestLine + "\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nContent-Type: application/json\r\n" +
           headers + "\r\n";
}

bool healthy(int port) {
    httplib::Client c("127.0.0.1", port);
    c.set_connection_timeout(2, 0);
    c.set_read_timeout(2, 0);  // the client's own health time-out
    auto res = c.Get("/api/health", {{"Host", "127.0.0.1:" + std::to_string(port)}});
    return res && res->status == 200;
}

std::string nested(int depth) { return std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']'); }

TEST(AbusiveRequests, DeepOrHugeJsonIsRefusedOnEveryPostRoute) {
    TempDir data;
    EngineInProcess engine(data.path());
    EngineClient client = engine.client();
    const std::string deep = "{\"a\": " + nested(60000) + ", \"b\": 0}";
    std::string manyKeys = "{";
    for (int i = 0; i < 400000; ++i) manyKeys += "\"k" + std::to_string(i) + "\":0,";
    manyKeys.back() = '}';
    const std::vector<std::string> routes = {"/api/hotfolder/stop", "/api/templates/save", "/api/drawing/region_texts",
                                             "/api/ai/generate-template", "/api/drawing/start", "/api/export"};
    for (const auto& route : routes) {
        Reply r = client.postRaw(route, deep);
        EXPECT_EQ(r.status, 400) << route;
        EXPECT_EQ(r.body.value("detail", ""), "请求体超出限制：JSON 嵌套超过 64 层") << route;
    }
    Reply keys = client.postRaw("/api/templates/save", manyKeys);
    EXPECT_EQ(keys.status, 400);
    EXPECT_EQ(keys.body.value("detail", ""), "请求体超出限制：JSON 对象的成员超过 100000 个");
    // Within the limits a deep template is still saved, and written on one line.
    ojson config = {{"mode", "attribute_block"}, {"deep", ojson::parse(nested(60))}};
    ASSERT_EQ(client.post("/api/templates/save", {{"name", "深"}, {"type", "title_bar"}, {"config", config}}).status, 200);
    std::ifstream in(data.path() / "templates" / "title_bar" / "深.json");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_LT(text.size(), 400u);
    EXPECT_TRUE(healthy(engine.port()));
}

TEST(AbusiveRequests, ADeepTemplateInTheSharedFolderIsSkippedAndTheRestListed) {
    TempDir data, shared;
    EngineInProcess engine(data.path());
    EngineClient client = engine.client();
    fs::create_directories(shared.path() / "title_bar");
    {
        std::ofstream deep(shared.path() / "title_bar" / "deep.json");
        deep << R"({"name": "deep", "type": "title_bar", "config": {"a": )" << nested(100000) << R"(, "b": 0}})";
        std::ofstream good(shared.path() / "title_bar" / "good.json");
        good << R"({"name": "good", "type": "title_bar", "config": {"mode": "attribute_block"}})";
    }
    ASSERT_EQ(client.post("/api/share/config", {{"dir", shared.str()}}).body["success"], true);
    Reply list = client.get("/api/templates/list?type=title_bar");
    ASSERT_EQ(list.status, 200);
    ASSERT_EQ(list.body["templates"].size(), 1u) << list.body.dump();
    EXPECT_EQ(list.body["templates"][0]["name"], "good");
    // A task that names it fails to find it rather than the engine.
    Reply start = client.post("/api/drawing/start", [&] {
        ojson t = taskRequest("00000000000000d1", writePartDrawings(data.path() / "in", "p", 1), (data.path() / "o.xlsx").string());
        t["title_bar_template"] = "deep";
        return t;
    }());
    EXPECT_TRUE(start.status == 200 || start.status == 400) << start.body.dump();
    EXPECT_TRUE(healthy(engine.port()));
    EXPECT_TRUE(fs::exists(shared.path() / "title_bar" / "deep.json"));  // left for its owner to repair
}

TEST(AbusiveRequests, ChunkedCompressedAndOversizedBodiesAreRefusedFromTheirHeaders) {
    TempDir data;
    EngineInProcess engine(data.path());
    const int port = engine.port();
    struct Case {
        std::string headers;
        std::string body;
        int status;
        std::string detail;
    };
    const std::vector<Case> cases = {
        {"Transfer-Encoding: chunked\r\n", "100000\r\n" + std::string(1 << 20, ' '), 411,
         "不接受分块传输的请求体：请用 Content-Length 发送"},
        {"Content-Encoding: gzip\r\nContent-Length: 20\r\n", std::string(20, '\x1f'), 415,
         "不接受压缩的请求体（Content-Encoding）"},
        // Refused before the body: only a little of the 9 MB it announces is ever sent.
        {"Content-Length: 9437184\r\n", std::string(4096, ' '), 413, "请求体过大：上限 8 MB"},
        {"Content-Length: 12\r\nContent-Length: 13\r\n", "{}", 400, "请求格式错误"},
    };
    for (const auto& c : cases) {
        RawConnection conn(port);
        ASSERT_TRUE(conn.ok());
        conn.send(head(port, "POST /api/hotfolder/stop HTTP/1.1", c.headers) + c.body);
        const std::string reply = conn.readAll();
        EXPECT_EQ(statusOf(reply), c.status) << c.headers;
        EXPECT_EQ(detailOf(reply), c.detail) << c.headers;
    }
    // Identity encoding, a 100-continue handshake and two requests on one connection still work.
    RawConnection conn(port);
    conn.send(head(port, "POST /api/hotfolder/stop HTTP/1.1", "Content-Encoding: identity\r\nExpect: 100-continue\r\nContent-Length: 2\r\n"));
    conn.send("{}" + head(port, "GET /api/health HTTP/1.1", "Connection: close\r\n"));
    const std::string both = conn.readAll();
    EXPECT_EQ(statusOf(both), 100) << both.substr(0, 200);
    EXPECT_NE(both.find("HTTP/1.1 200 OK"), std::string::npos);
    EXPECT_NE(both.find("\"status\""), std::string::npos) << both;  // the health reply came second
    EXPECT_TRUE(healthy(port));
}

TEST(AbusiveRequests, IdleAndTricklingConnectionsDoNotStarveTheHealthCheck) {
    TempDir data;
    EngineInProcess engine(data.path());
    const int port = engine.port();
    // More idle connections than the engine has threads, and trickling ones
    // that have sent part of a request head.
    std::vector<std::unique_ptr<RawConnection>> held;
    for (int i = 0; i < 300; ++i) held.push_back(std::make_unique<RawConnection>(port));
    for (int i = 0; i < 50; ++i) {
        held.push_back(std::make_unique<RawConnection>(port));
        held.back()->send("GET /api/health HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nX-Slow: a");
    }
    for (int round = 0; round < 5; ++round) {
        for (int i = 300; i < 350; ++i) held[static_cast<std::size_t>(i)]->send("a");
        EXPECT_TRUE(healthy(port)) << round;
        EXPECT_EQ(engine.client().get("/api/task/progress/none").status, 404);
    }
    // A request that never completes is answered when its time is up.
    const std::string late = held.back()->readAll();
    EXPECT_EQ(statusOf(late), 408) << late;
    EXPECT_EQ(detailOf(late), "请求超时：请求须在 10 秒内发完");
}

}  // namespace
}  // namespace kovela::test
