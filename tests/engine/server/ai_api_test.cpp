// The AI calls over the wire against a scripted OpenAI-compatible service on
// loopback: replies, malformed replies, refusals, retries and a hang.

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <mutex>

#include "engine_fixture.h"

namespace kovela::test {
namespace {

namespace fs = std::filesystem;

// Runs the engine against a fake model service on a loopback port, so the AI endpoints make real
// HTTP calls but get scripted answers. A test queues replies with script(), posts through call(),
// then checks the engine's reply and, where it matters, what the fake recorded: the number of
// calls, the authorization header and the request body. Engine, client and fake belong to the
// fixture and are new for each test. The handler runs on server threads, so a mutex guards the
// queue.
constexpr const char* kKey = "sk-test-SECRET-0123456789";

// Answers /v1/chat/completions from a script of replies, one per call.
class ScriptedModel {
public:
    struct Step {
        // Has to be spelled out because the other constructor suppresses the implicit one, and the
        // handler starts from a default Step.
        Step() = default;
        Step(int status, std::string content, std::string rawBody = {}, int delayMs = 0)
            : status(status), content(std::move(content)), rawBody(std::move(rawBody)), delayMs(delayMs) {}
        int status = 200;
        std::string content;  // the model's answer, wrapped as a completion
        std::string rawBody;  // sent as is when not empty
        int delayMs = 0;
    };

    // Registers the handler, then binds before the thread starts: the port is known when the
    // constructor returns, so baseUrl() is valid at once.
    ScriptedModel() {
        m_server.Post("/v1/chat/completions", [this](const httplib::Request& req, httplib::Response& res) {
            Step step;
            {
                // The lock covers only the bookkeeping and ends before the delay, so a slow step
                // does not block script() or another request.
                std::lock_guard lock(m_mutex);
                ++calls;
                lastAuthorization = req.get_header_value("Authorization");
                // With exceptions turned off, a body that is not JSON becomes a discarded value
                // instead of throwing inside the handler.
                lastBody = ojson::parse(req.body, nullptr, false);
                // Once the script has run out, the default step answers: status 200 with empty
                // content.
                if (!m_steps.empty()) {
                    step = m_steps.front();
                    m_steps.pop_front();
                }
            }
            if (step.delayMs) std::this_thread::sleep_for(std::chrono::milliseconds(step.delayMs));
            res.status = step.status;
            // The service's own pacing is honoured, which keeps these tests quick.
            if (step.status == 429 || step.status >= 500) res.set_header("Retry-After", "0");
            std::string body = step.rawBody;
            if (body.empty()) {
                ojson j;
                j["choices"] = ojson::array({{{"message", {{"role", "assistant"}, {"content", step.content}}}}});
                body = j.dump();
            }
            res.set_content(body, "application/json");
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    ~ScriptedModel() {
        // stop() makes listen_after_bind() return; without it join() would wait forever, and
        // destroying a thread that was not joined would terminate the program.
        m_server.stop();
        m_thread.join();
    }
    // Replaces whatever an earlier script left unused and restarts the count, so calls refers to
    // the current script alone.
    void script(std::vector<Step> steps) {
        std::lock_guard lock(m_mutex);
        m_steps.assign(steps.begin(), steps.end());
        calls = 0;
    }
    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/v1"; }

    std::atomic<int> calls{0};
    std::string lastAuthorization;
    ojson lastBody;

private:
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    std::mutex m_mutex;
    std::deque<Step> m_steps;
};

class AiApi : public ::testing::Test {
protected:
    TempDir data;
    TempDir work;
    // Members are built in the order declared: the engine needs data's path and the client needs
    // the engine.
    EngineInProcess engine{data.path()};
    EngineClient client = engine.client();
    ScriptedModel model;

    ojson settings() { return {{"api_key", kKey}, {"base_url", model.baseUrl()}, {"model", "m-1"}}; }
    Reply call(const std::string& path, ojson body) {
        // Kept in a named variable because items() only refers to its object; looping over
        // settings().items() directly would leave it dangling.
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
    EXPECT_EQ(model.calls, 3);

    // A refusal names the status and the service's message; the key never shows.
    model.script({{401, "", std::string(R"({"error":{"message":"invalid key )") + kKey + R"("}})"}});
    Reply refused = call("/api/ai/test", ojson::object());
    EXPECT_EQ(refused.body["success"], false);
    std::string error = refused.body.value("error", "");
    EXPECT_NE(error.find("401"), std::string::npos) << error;
    EXPECT_EQ(refused.body.dump().find(kKey), std::string::npos) << refused.body.dump();

    // Always 500: gives up after the bounded attempts.
    model.script({{500, "", "{}"}, {500, "", "{}"}, {500, "", "{}"}, {500, "", "{}"}});
    EXPECT_EQ(call("/api/ai/test", ojson::object()).body["success"], false);
    EXPECT_EQ(model.calls, 3);

    // Settings checked before any call.
    int before = model.calls;
    EXPECT_EQ(call("/api/ai/test", {{"api_key", ""}}).body["error"], "未配置 API Key");
    EXPECT_EQ(call("/api/ai/test", {{"base_url", "ftp://x"}}).body["success"], false);
    EXPECT_EQ(model.calls, before);
}

TEST_F(AiApi, AServiceThatHangsTimesOut) {
    // The answer comes after 1.5 s against a limit of 0.3 s, so the request has to be given up
    // long before it arrives.
    model.script({{200, "too late", "", 1500}});
    // Without the time-out the late answer would arrive and count as a success.
    Reply r = call("/api/ai/test", {{"timeout_seconds", 0.3}});
    EXPECT_EQ(r.body["success"], false);
    EXPECT_NE(r.body.value("error", "").find("超时"), std::string::npos) << r.body.dump();
}

TEST_F(AiApi, ValidateReadsStrictIssueLists) {
    auto files = writePartDrawings(work.path(), "v", 2);
    // Validation works on the records of a finished task, so one is run to its end first; this
    // step needs no model.
    ASSERT_EQ(client.post("/api/drawing/start", taskRequest("c3c3c3c3c3c3c3c3", files, "")).status, 200);
    ASSERT_EQ(waitForTaskEnd(client, "c3c3c3c3c3c3c3c3"), "done");

    // The list comes wrapped in a Markdown code fence, which must be removed before it is parsed
    // as JSON.
    model.script({{200, "```json\n[{\"field\":\"材料\",\"value\":\"Q235\",\"reason\":\"牌号可疑\"}]\n```"}});
    Reply r = call("/api/ai/validate", {{"task_id", "c3c3c3c3c3c3c3c3"}});
    ASSERT_EQ(r.body["success"], true) << r.body.dump();
    ASSERT_EQ(r.body["issues"].size(), 1u);
    EXPECT_EQ(r.body["issues"][0]["reason"], "牌号可疑");
    // The model saw the records' fields.
    EXPECT_NE(model.lastBody["messages"].dump().find("DN-v-1"), std::string::npos);

    struct Case {
        const char* answer;
        const char* error;
    } bad[] = {
        {"Sure! Here are the issues: none.", "不是有效的 JSON"},
        {R"({"issues": "none"})", "应为问题列表"},
        {R"([{"field": {"x": 1}, "reason": "r"}])", "field 应为文本"},
        {R"([42])", "问题应为对象"},
    };
    // Every answer arrives with status 200, so the failure must come from checking the content,
    // and the error must say which rule was broken.
    for (const auto& c : bad) {
        model.script({{200, c.answer}});
        Reply b = call("/api/ai/validate", {{"task_id", "c3c3c3c3c3c3c3c3"}});
        EXPECT_EQ(b.body["success"], false) << c.answer;
        EXPECT_NE(b.body.value("error", "").find(c.error), std::string::npos) << c.answer << " -> " << b.body.dump();
    }
    EXPECT_EQ(call("/api/ai/validate", {{"task_id", "ffffffffffffffff"}}).body["success"], false);
}

TEST_F(AiApi, GeneratedTemplatesHaveTheTitleBlockShape) {
    // One field has a list of labels and the other a bare string; the string must come out as a
    // list of one.
    model.script({{200, R"({"field_map": {"图号": ["图号", "DWG NO"], "材料": "材料"}})"}});
    Reply r = call("/api/ai/generate-template", {{"lines", {"图号：ABC-001", "材料：Q235"}}});
    ASSERT_EQ(r.body["success"], true) << r.body.dump();
    const ojson& t = r.body["template"];
    EXPECT_EQ(t["mode"], "attribute_block");
    EXPECT_TRUE(t["region"].is_null());
    EXPECT_EQ(t["field_map"]["材料"], ojson::array({"材料"}));
    EXPECT_NE(model.lastBody["messages"].dump().find("ABC-001"), std::string::npos);

    // Text that is not JSON, a number in place of labels, and an array in place of an object: each
    // must fail without handing back a partial template.
    for (const char* answer : {"not json at all", R"({"field_map": {"图号": 7}})", R"([])"}) {
        model.script({{200, answer}});
        Reply b = call("/api/ai/generate-template", {{"lines", {"图号：A"}}});
        EXPECT_EQ(b.body["success"], false) << answer;
        EXPECT_FALSE(b.body.contains("template")) << answer;
    }
    EXPECT_EQ(call("/api/ai/generate-template", {{"lines", ojson::array()}}).body["error"], "请输入标题栏文字");
}

}  // namespace
}  // namespace kovela::test
