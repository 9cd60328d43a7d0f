// The AI calls over the wire against a scripted OpenAI-compatible service on
// loopback: replies, malformed replies, refusals, retries and a hang.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "common/utf8_text.h"
#include "engine_fixture.h"

namespace kovela::test {
namespace {

namespace fs = std::filesystem;

// Drives the engine's AI endpoints over HTTP and checks both what the caller gets back and what
// reached the model. A test loads ScriptedModel with a queue of steps and posts through the
// fixture's call(), which fills in the key, address and model name. It then compares the reply
// with the counters and last request recorded by the scripted server. script() has to run before
// the request it serves, because it replaces the queue and zeroes the counters. HangUpService and
// closedPort() supply the failures where no HTTP answer comes at all.
constexpr const char* kKey = "sk-test-SECRET-0123456789";

// Answers /v1/chat/completions from a script of replies, one per call.
class ScriptedModel {
public:
    // A default Step is what a call gets once the queue is empty: an immediate 200 with empty
    // content. An extra call is therefore answered, and shows in the count.
    struct Step {
        Step() = default;
        // Covers the common {status, content, rawBody, delayMs} form; gate and trickleMs are set
        // on the object afterwards.
        Step(int status, std::string content, std::string rawBody = {}, int delayMs = 0)
            : status(status), content(std::move(content)), rawBody(std::move(rawBody)), delayMs(delayMs) {}
        int status = 200;
        std::string content;  // the model's answer, wrapped as a completion
        std::string rawBody;  // sent as is when not empty
        int delayMs = 0;
        int gate = 0;         // held until this many calls are in flight (at most 10 s)
        int trickleMs = 0;    // the body sent one byte per this many milliseconds
    };

    ScriptedModel() {
        // httplib runs handlers on worker threads, so several calls can be in here at once and
        // shared state is touched under m_mutex.
        m_server.Post("/v1/chat/completions", [this](const httplib::Request& req, httplib::Response& res) {
            Step step;
            {
                // Counting, recording and taking a step happen under one lock, so the nth call to
                // get in receives the nth step.
                std::lock_guard lock(m_mutex);
                ++calls;
                ++m_inFlight;
                maxInFlight = std::max(maxInFlight.load(), m_inFlight);
                lastCallAt = std::chrono::steady_clock::now();
                lastAuthorization = req.get_header_value("Authorization");
                // With exceptions off, a malformed request body becomes a discarded value instead
                // of throwing inside the handler.
                lastBody = ojson::parse(req.body, nullptr, false);
                if (!m_steps.empty()) {
                    step = m_steps.front();
                    m_steps.pop_front();
                }
            }
            // This call may have raised the peak that a gated handler is waiting for.
            m_wake.notify_all();
            {
                std::unique_lock lock(m_mutex);
                // The condition looks at the peak, not at the calls now open, so waiters are
                // released even if one has already left. With gate 3, two handlers sleep here
                // until the third raises the peak to 3. Waiting gives up the mutex, which lets
                // that third call in.
                if (step.gate)
                    m_wake.wait_for(lock, std::chrono::seconds(10), [&] { return m_stopping || maxInFlight >= step.gate; });
                // New calls also signal m_wake, but only m_stopping satisfies this wait, so they
                // can't shorten the delay.
                if (step.delayMs)
                    m_wake.wait_for(lock, std::chrono::milliseconds(step.delayMs), [&] { return m_stopping; });
                // A call stops counting before its reply is sent, so the time spent trickling a
                // body is not part of it.
                --m_inFlight;
            }
            res.status = step.status;
            // The service's own pacing is honoured, which keeps these tests quick.
            if (step.status == 429 || step.status >= 500) res.set_header("Retry-After", "0");
            std::string body = step.rawBody;
            if (body.empty()) {
                ojson j;
                // Builds choices[0].message.content, the path of a chat completion. The content is
                // a JSON string here, so an answer that is itself JSON gets escaped by dump().
                j["choices"] = ojson::array({{{"message", {{"role", "assistant"}, {"content", step.content}}}}});
                body = j.dump();
            }
            if (!step.trickleMs) {
                res.set_content(body, "application/json");
                return;
            }
            // httplib calls the provider again and again, with a growing offset, until body.size()
            // bytes are written. The body is captured by value because the handler has returned by
            // then.
            res.set_content_provider(body.size(), "application/json",
                                     [this, body, pace = step.trickleMs](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                         std::unique_lock lock(m_mutex);
                                         m_wake.wait_for(lock, std::chrono::milliseconds(pace), [&] { return m_stopping; });
                                         if (m_stopping) return false;
                                         // Released before writing, so a slow peer can't block the
                                         // other handlers.
                                         lock.unlock();
                                         return sink.write(body.data() + offset, 1);
                                     });
        });
        // Binding before the thread starts means the port is known, and baseUrl() usable, when the
        // constructor returns.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    ~ScriptedModel() {
        {
            // Set under the lock so a handler about to wait can't miss it. The handlers must be
            // woken before the join, since the server thread waits for its workers and a step may
            // be held for 60 s.
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        m_server.stop();
        m_thread.join();
    }
    // m_inFlight is not reset: a handler from an earlier script may still be held and will
    // decrement it later.
    void script(std::vector<Step> steps) {
        std::lock_guard lock(m_mutex);
        m_steps.assign(steps.begin(), steps.end());
        calls = 0;
        maxInFlight = 0;
    }
    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/v1"; }
    // True once no call has arrived for quietMs (waiting at most 20 s).
    bool waitQuiet(int quietMs) {
        // A held call counts as activity, but the quiet time runs from the last arrival, not from
        // its reply.
        return waitFor([&] {
            std::lock_guard lock(m_mutex);
            return m_inFlight == 0 && std::chrono::steady_clock::now() - lastCallAt > std::chrono::milliseconds(quietMs);
        });
    }

    // Atomic because tests read the counters from their own thread without the mutex.
    std::atomic<int> calls{0};
    std::atomic<int> maxInFlight{0};
    std::chrono::steady_clock::time_point lastCallAt;
    // This and lastBody describe the latest call only. Read them after the reply is back, when no
    // handler is writing them.
    std::string lastAuthorization;
    ojson lastBody;

private:
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    int m_inFlight = 0;
    std::deque<Step> m_steps;
};

// A service that reads each request and closes the connection without a
// word: a dropped connection over plain HTTP, a failed handshake over TLS.
class HangUpService {
public:
    HangUpService() {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // sin_port stays 0, so the system picks a free port, which getsockname reads back.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(m_fd, 8);
        socklen_t len = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] {
            for (;;) {
                int c = ::accept(m_fd, nullptr, nullptr);
                if (c < 0) return;
                // Drained before closing, so the peer sees an orderly end, not a reset.
                timeval wait{0, 200000};
                ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
                char buf[4096];
                // Ends when the peer closes or after 200 ms without data. From a TLS client this
                // swallows the opening handshake message, which gets no answer.
                while (::recv(c, buf, sizeof buf, 0) > 0) {
                }
                ::close(c);
            }
        });
    }
    // On Linux, shutdown makes the blocked accept return an error, which ends the loop; close
    // alone would not wake it, and the join would hang.
    ~HangUpService() {
        ::shutdown(m_fd, SHUT_RDWR);
        ::close(m_fd);
        m_thread.join();
    }
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
    std::thread m_thread;
};

// A loopback port nobody listens on.
int closedPort() {
    // The port is bound but never listened on, then released, so a connection to it is refused.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

class AiApi : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse: the engine needs the data path,
    // and the client needs the engine.
    TempDir data;
    TempDir work;
    EngineInProcess engine{data.path()};
    EngineClient client = engine.client();
    ScriptedModel model;

    ojson settings() { return {{"api_key", kKey}, {"base_url", model.baseUrl()}, {"model", "m-1"}}; }
    // A finished task of n one-record drawings; answers its id.
    std::string taskOf(int n) {
        // Cut to 16 characters below: n = 100 gives "d100d0d0d0d0d0d0". Even a one-digit n yields
        // 17 characters before the cut. The same n gives the same id.
        const std::string id = "d" + std::to_string(n) + "d0d0d0d0d0d0d0d";
        ojson request = taskRequest(id.substr(0, 16), writePartDrawings(work.path(), "r" + std::to_string(n), n), "");
        request["extra"]["concurrency"] = 4;
        // EXPECT rather than ASSERT, because ASSERT can't be used in a function that returns a
        // value.
        EXPECT_EQ(client.post("/api/drawing/start", request).status, 200);
        EXPECT_EQ(waitForTaskEnd(client, id.substr(0, 16)), "done");
        return id.substr(0, 16);
    }
    // Only missing keys are filled in, so a test can override one setting, even with an empty
    // string, and keep the rest.
    Reply call(const std::string& path, ojson body) {
        // Kept in a named variable because items() refers to the object it is called on.
        ojson defaults = settings();
        for (auto& [k, v] : defaults.items())
            if (!body.contains(k)) body[k] = v;
        return client.post(path, body);
    }
};

TEST_F(AiApi, ConnectionTestRetriesAndRefusesWithoutLeakingTheKey) {
    model.script({{200, "OK from model"}});
    Reply ok = call("/api/ai/test", ojson::object());
    EXPECT_EQ(ok.body["success"], true);
    EXPECT_EQ(ok.body["reply"], "OK from model");
    EXPECT_EQ(model.lastAuthorization, std::string("Bearer ") + kKey);
    EXPECT_EQ(model.lastBody["model"], "m-1");

    // 429, then 503, then an answer: retried within the bound.
    model.script({{429, "", R"({"error":{"message":"slow down"}})"}, {503, "", "{}"}, {200, "later"}});
    Reply retried = call("/api/ai/test", ojson::object());
    EXPECT_EQ(retried.body["reply"], "later");
    // One first try and two retries, which is also the bound met by the endless 500s below.
    EXPECT_EQ(model.calls, 3);

    // A refusal names the status and the service's message; the key never shows.
    model.script({{401, "", std::string(R"({"error":{"message":"invalid key )") + kKey + R"("}})"}});
    Reply refused = call("/api/ai/test", ojson::object());
    EXPECT_EQ(refused.body["success"], false);
    std::string error = refused.body.value("error", "");
    EXPECT_NE(error.find("401"), std::string::npos) << error;
    // The service echoes the key in its message, so the whole reply is searched, not just the
    // error field.
    EXPECT_EQ(refused.body.dump().find(kKey), std::string::npos) << refused.body.dump();

    // Always 500: gives up after the bounded attempts.
    model.script({{500, "", "{}"}, {500, "", "{}"}, {500, "", "{}"}, {500, "", "{}"}});
    EXPECT_EQ(call("/api/ai/test", ojson::object()).body["success"], false);
    // Four failures were scripted, so a fourth attempt would fail too and only this count would
    // reveal it.
    EXPECT_EQ(model.calls, 3);

    // Settings checked before any call.
    int before = model.calls;
    EXPECT_EQ(call("/api/ai/test", {{"api_key", ""}}).body["error"], "未配置 API Key");
    EXPECT_EQ(call("/api/ai/test", {{"base_url", "ftp://x"}}).body["success"], false);
    EXPECT_EQ(model.calls, before);
}

TEST_F(AiApi, AServiceThatHangsTimesOut) {
    model.script({{200, "too late", "", 1500}});
    // Without the time-out the late answer would arrive and count as a success.
    Reply r = call("/api/ai/test", {{"timeout_seconds", 0.3}});
    EXPECT_EQ(r.body["success"], false);
    EXPECT_NE(r.body.value("error", "").find("超时"), std::string::npos) << r.body.dump();
}

TEST_F(AiApi, ValidateReadsStrictIssueLists) {
    auto files = writePartDrawings(work.path(), "v", 2);
    ASSERT_EQ(client.post("/api/drawing/start", taskRequest("c3c3c3c3c3c3c3c3", files, "")).status, 200);
    ASSERT_EQ(waitForTaskEnd(client, "c3c3c3c3c3c3c3c3"), "done");

    // The answer comes in a Markdown code fence, which has to be removed before it parses as JSON.
    model.script({{200, "```json\n[{\"field\":\"材料\",\"value\":\"Q235\",\"reason\":\"牌号可疑\"}]\n```"}});
    Reply r = call("/api/ai/validate", {{"task_id", "c3c3c3c3c3c3c3c3"}});
    ASSERT_EQ(r.body["success"], true) << r.body.dump();
    ASSERT_EQ(r.body["issues"].size(), 1u);
    EXPECT_EQ(r.body["issues"][0]["reason"], "牌号可疑");
    // The model saw the records' fields.
    EXPECT_NE(model.lastBody["messages"].dump().find("DN-v-1"), std::string::npos);

    // Each answer is wrong at a different level: not JSON, not a list, a field of the wrong type,
    // an item that is no object. The error is a fragment to look for.
    struct Case {
        const char* answer;
        const char* error;
    } bad[] = {
        {"Sure! Here are the issues: none.", "不是有效的 JSON"},
        {R"({"issues": "none"})", "应为问题列表"},
        {R"([{"field": {"x": 1}, "reason": "r"}])", "field 应为文本"},
        {R"([42])", "问题应为对象"},
    };
    for (const auto& c : bad) {
        model.script({{200, c.answer}});
        Reply b = call("/api/ai/validate", {{"task_id", "c3c3c3c3c3c3c3c3"}});
        EXPECT_EQ(b.body["success"], false) << c.answer;
        EXPECT_NE(b.body.value("error", "").find(c.error), std::string::npos) << c.answer << " -> " << b.body.dump();
    }
    EXPECT_EQ(call("/api/ai/validate", {{"task_id", "ffffffffffffffff"}}).body["success"], false);
}

TEST_F(AiApi, GeneratedTemplatesHaveTheTitleBlockShape) {
    // One field maps to a list, the other to a bare string. Both are accepted, and the string
    // comes back as a one-element list.
    model.script({{200, R"({"field_map": {"图号": ["图号", "DWG NO"], "材料": "材料"}})"}});
    Reply r = call("/api/ai/generate-template", {{"lines", {"图号：ABC-001", "材料：Q235"}}});
    ASSERT_EQ(r.body["success"], true) << r.body.dump();
    const ojson& t = r.body["template"];
    EXPECT_EQ(t["mode"], "attribute_block");
    EXPECT_TRUE(t["region"].is_null());
    EXPECT_EQ(t["field_map"]["材料"], ojson::array({"材料"}));
    EXPECT_NE(model.lastBody["messages"].dump().find("ABC-001"), std::string::npos);

    for (const char* answer : {"not json at all", R"({"field_map": {"图号": 7}})", R"([])"}) {
        model.script({{200, answer}});
        Reply b = call("/api/ai/generate-template", {{"lines", {"图号：A"}}});
        EXPECT_EQ(b.body["success"], false) << answer;
        // A bad answer must not leave a partial template in the reply.
        EXPECT_FALSE(b.body.contains("template")) << answer;
    }
    EXPECT_EQ(call("/api/ai/generate-template", {{"lines", ojson::array()}}).body["error"], "请输入标题栏文字");
}

TEST_F(AiApi, ValidateCallsTheModelInParallelUpToTheSetting) {
    const std::string id = taskOf(100);  // five batches
    std::vector<ScriptedModel::Step> steps(5, {200, "[]"});
    for (int i = 0; i < 3; ++i) steps[i].gate = 3;  // the first answers wait for three calls at once
    // Steps go out by arrival, so this answer goes to the fifth call received, whichever batch
    // that carries. Its issue must still reach the merged list.
    steps[4].content = R"([{"field":"图号","value":"DN-r100-99","reason":"r"}])";
    model.script(steps);
    Reply r = call("/api/ai/validate", {{"task_id", id}, {"parallel_calls", 3}});
    ASSERT_EQ(r.body["success"], true) << r.body.dump();
    EXPECT_EQ(model.calls, 5);
    // The gate needs three calls at once to open early; equality also shows that there was never a
    // fourth.
    EXPECT_EQ(model.maxInFlight, 3);
    EXPECT_EQ(r.body["checked"], 100);
    EXPECT_EQ(r.body["unchecked"], 0);
    EXPECT_FALSE(r.body.contains("warning"));
    ASSERT_EQ(r.body["issues"].size(), 1u);
    EXPECT_EQ(r.body["issues"][0]["value"], "DN-r100-99");

    EXPECT_EQ(call("/api/ai/validate", {{"task_id", id}, {"parallel_calls", 0}}).body["success"], false);
    EXPECT_EQ(call("/api/ai/validate", {{"task_id", id}, {"deadline_seconds", 300}}).body["success"], false);
}

TEST_F(AiApi, ValidateAtItsDeadlineAnswersWhatWasCheckedAndHowManyWereLeft) {
    const std::string id = taskOf(100);
    // The first batch answers, the second hangs past the deadline: its call
    // is ended there, and the three after it are never made.
    model.script({{200, R"([{"field":"材料","value":"X","reason":"可疑"}])"}, {200, "[]", "", 60000}});
    Reply r = call("/api/ai/validate", {{"task_id", id}, {"parallel_calls", 1}, {"deadline_seconds", 3}});
    ASSERT_EQ(r.body["success"], true) << r.body.dump();
    // Batches hold 20 records: one answered gives 20 checked, and the other four leave 80.
    EXPECT_EQ(r.body["checked"], 20);
    EXPECT_EQ(r.body["unchecked"], 80);
    EXPECT_EQ(model.calls, 2);
    std::string warning = r.body.value("warning", "");
    EXPECT_NE(warning.find("还有 80 条记录未校验"), std::string::npos) << warning;
    // Only what the model found: the unchecked records are not an issue.
    ASSERT_EQ(r.body["issues"].size(), 1u);
    EXPECT_EQ(r.body["issues"][0]["value"], "X");

    // Nothing checked at all: a failure, not an empty success.
    model.script({{200, "[]", "", 60000}});
    // The earlier 60 s reply may still be held, but that handler took its step on arrival and
    // can't consume the new one.
    Reply none = call("/api/ai/validate", {{"task_id", id}, {"parallel_calls", 1}, {"deadline_seconds", 1}});
    EXPECT_EQ(none.body["success"], false);
    EXPECT_NE(none.body.value("error", "").find("超时"), std::string::npos) << none.body.dump();
}

TEST_F(AiApi, ValidateStopsCallingOnceTheClientHasGone) {
    const std::string id = taskOf(100);
    // With one call at a time, calls start at about 0, 1.5 and 3 s. The client leaves at 2 s, so
    // the third must not happen.
    model.script(std::vector<ScriptedModel::Step>(5, {200, "[]", "", 1500}));
    httplib::Client impatient("127.0.0.1", engine.port());
    impatient.set_read_timeout(2, 0);  // gives up during the second call
    ojson body = settings();
    body["task_id"] = id;
    body["parallel_calls"] = 1;
    EXPECT_FALSE(impatient.Post("/api/ai/validate", body.dump(), "application/json"));
    // 2.5 s exceeds the 1.5 s between calls, so a further call would arrive before the quiet
    // period is over.
    ASSERT_TRUE(model.waitQuiet(2500));
    // One or two calls while it waited (as the engine's pace allows), none after.
    EXPECT_GE(model.calls, 1);
    EXPECT_LE(model.calls, 2) << "calls made for a client that had gone";
}

TEST_F(AiApi, ATricklingServiceIsCutOffAtTheCallsTimeOut) {
    // A byte every 100 ms keeps each read short; only the call's own deadline ends it.
    ScriptedModel::Step slow{200, "OK"};
    // The wrapped body is 61 bytes, about 6 s at this pace, against a limit of 1 s.
    slow.trickleMs = 100;
    model.script({slow});
    Reply r = call("/api/ai/test", {{"timeout_seconds", 1}});
    EXPECT_EQ(r.body["success"], false) << r.body.dump();
    EXPECT_EQ(r.body.value("error", ""), "AI 服务响应超时（1 秒）");
}

TEST_F(AiApi, TransportFailuresAndLongRepliesReadAsWhatHappened) {
    // Stays alive for the whole test and so keeps its port, which closedPort() then can't be
    // given.
    HangUpService hangUp;
    const std::string port = std::to_string(hangUp.port());
    const std::string refused = std::to_string(closedPort());
    struct Case {
        std::string baseUrl;
        std::string error;
    } cases[] = {
        {"http://127.0.0.1:" + port + "/v1", "AI 服务断开了连接，没有返回完整的回复"},
        {"http://127.0.0.1:" + refused + "/v1", "无法连接 AI 服务（127.0.0.1:" + refused + "）：连接被拒绝或网络不可达"},
        {"https://127.0.0.1:" + port + "/v1", "无法与 AI 服务（127.0.0.1:" + port + "）建立 TLS 加密连接"},
    };
    for (const auto& c : cases) {
        Reply r = call("/api/ai/test", {{"base_url", c.baseUrl}});
        EXPECT_EQ(r.body["success"], false) << c.baseUrl;
        // rfind from position 0 tests for a prefix, so further detail may follow the expected
        // text.
        EXPECT_EQ(r.body.value("error", "").rfind(c.error, 0), 0u) << c.baseUrl << " -> " << r.body.dump();
    }

    // Texts of the service cut at a character, never inside one.
    std::string chinese;
    // Each character takes 3 bytes, 1200 in all. The "OK" in front of the reply shifts the
    // boundaries by two bytes, so the two texts don't align alike.
    for (int i = 0; i < 400; ++i) chinese += "错";
    model.script({{400, "", chinese}, {200, "OK" + chinese}});
    for (const char* what : {"error", "reply"}) {
        Reply r = call("/api/ai/test", ojson::object());
        std::string text = r.body.value(what, "");
        EXPECT_TRUE(isValidUtf8(text)) << what;
        // These bytes are U+FFFD. A split character replaced by it would still be valid UTF-8 and
        // pass the check above.
        EXPECT_EQ(text.find("\xEF\xBF\xBD"), std::string::npos) << what << ": " << text;
        // The ellipsis right after a whole character shows that the text really was shortened.
        EXPECT_NE(text.find("错…"), std::string::npos) << what << ": " << text;
        EXPECT_LT(text.size(), 600u) << what;
    }
}

}  // namespace
}  // namespace kovela::test
