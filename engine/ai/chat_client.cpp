/*
 * Sends a chat request to an HTTP service and returns the reply's text, with a hard limit on the
 * whole exchange. Settings are checked first, when they are read from JSON, and the call relies on
 * those checks when it splits the base address. Each attempt uses a new client, watched by a
 * second thread that shuts the socket at the deadline or on cancel; busy or failing answers are
 * retried while time remains. Failures leave as AiError with the service's text clipped and the
 * key masked, or as AiCallCancelled when the caller ended the call.
 */
#include "ai/chat_client.h"

#include <httplib.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "common/json_reader.h"
#include "common/plain_text.h"
#include "common/utf8_text.h"

namespace kovela {

namespace {

// Removes the key from any text that may reach a user or a log.
std::string scrub(std::string text, const std::string& key) {
    // The length limit also makes the loop end: a key of four or more characters is longer than
    // its three-character mask, so each replacement shortens the text.
    if (key.size() >= 4)
        for (std::size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), "***");
    return text;
}

struct Endpoint {
    std::string origin;  // scheme://host[:port]
    std::string path;    // /v1/chat/completions
};

Endpoint endpointOf(const std::string& baseUrl) {
    std::string base = baseUrl;
    while (!base.empty() && base.back() == '/') base.pop_back();
    std::size_t scheme = base.find("://");
    std::size_t slash = base.find('/', scheme + 3);
    Endpoint e;
    e.origin = slash == std::string::npos ? base : base.substr(0, slash);
    e.path = (slash == std::string::npos ? std::string() : base.substr(slash)) + "/chat/completions";
    return e;
}

// Tries the error object's "message", then an "error" that is itself a string, and falls back to
// the start of the raw body, so a plain-text or HTML error page still tells the user something.
std::string serviceMessage(const std::string& body) {
    ojson j = readJson(body).value_or(ojson());
    if (j.is_object()) {
        auto e = j.find("error");
        if (e != j.end() && e->is_object() && e->contains("message") && (*e)["message"].is_string())
            return clipUtf8((*e)["message"].get<std::string>(), 300);
        if (e != j.end() && e->is_string()) return clipUtf8(e->get<std::string>(), 300);
    }
    return clipUtf8(body, 200);
}

using SteadyClock = std::chrono::steady_clock;

// Ends a call that runs past its deadline or is cancelled, by shutting the
// client's socket from a second thread: the library's read time-out restarts
// with every byte, so a service trickling its answer would outlast it.
class CallWatchdog {
public:
    CallWatchdog(httplib::Client& client, SteadyClock::time_point deadline, const std::atomic<bool>* cancel)
        : m_client(client), m_deadline(deadline), m_cancel(cancel), m_thread([this] { watch(); }) {}
    ~CallWatchdog() { finish(); }
    CallWatchdog(const CallWatchdog&) = delete;
    CallWatchdog& operator=(const CallWatchdog&) = delete;

    void finish() {
        {
            // Set under the mutex so that watch() cannot miss it between testing m_done and going
            // to sleep; otherwise the join could wait for a further polling step.
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable()) m_thread.join();
    }
    bool fired() const { return m_fired; }

private:
    void watch() {
        std::unique_lock lock(m_mutex);
        while (!m_done) {
            bool late = SteadyClock::now() >= m_deadline;
            if (late || (m_cancel && m_cancel->load())) {
                m_fired = true;
                // Stopped again until the call returns: a stop that lands while
                // the connection is still being made would be lost.
                m_client.stop();
            }
            // Nothing signals the cancel flag, so it is polled every 100 ms. Before firing, the
            // wait is cut short at the deadline; after firing, the deadline may already be past
            // and waiting for it would spin, so only the 50 ms step counts.
            auto step = SteadyClock::now() + std::chrono::milliseconds(m_fired ? 50 : 100);
            m_wake.wait_until(lock, m_fired ? step : std::min(step, m_deadline), [this] { return m_done; });
        }
    }

    httplib::Client& m_client;
    SteadyClock::time_point m_deadline;
    const std::atomic<bool>* m_cancel;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    std::atomic<bool> m_fired{false};
    // Declared last because members are initialised in declaration order: the thread starts at
    // once and uses the mutex, the condition variable and the flags above.
    std::thread m_thread;
};

// Waits out a retry delay; false when the call was cancelled meanwhile.
bool waitBeforeRetry(double seconds, const std::atomic<bool>* cancel) {
    // Sleeps in slices of at most 50 ms, so a cancel is noticed soon even during a wait of several
    // seconds.
    auto until = SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(seconds));
    while (SteadyClock::now() < until) {
        if (cancel && cancel->load()) return false;
        std::this_thread::sleep_for(std::min<SteadyClock::duration>(until - SteadyClock::now(), std::chrono::milliseconds(50)));
    }
    return !(cancel && cancel->load());
}

std::string hostOf(const std::string& origin) {
    std::size_t scheme = origin.find("://");
    return scheme == std::string::npos ? origin : origin.substr(scheme + 3);
}

// What a transport failure means, in words a user can act on.
std::string transportFailure(httplib::Error err, const std::string& origin) {
    const std::string host = hostOf(origin);
    // Time-outs and cancelled calls do not get here: chatComplete turns them into their own errors
    // first.
    switch (err) {
        case httplib::Error::Connection:
            return "无法连接 AI 服务（" + host + "）：连接被拒绝或网络不可达";
        case httplib::Error::Read: return "AI 服务断开了连接，没有返回完整的回复";
        case httplib::Error::Write: return "向 AI 服务发送请求时连接中断";
        case httplib::Error::SSLConnection:
            return "无法与 AI 服务（" + host + "）建立 TLS 加密连接，请确认接口地址的 http:// 或 https:// 是否正确";
        case httplib::Error::SSLLoadingCerts: return "无法加载本机的根证书，无法验证 AI 服务的证书";
        case httplib::Error::SSLServerVerification:
            return "AI 服务（" + host + "）的证书验证失败：证书不受信任或与地址不符";
        case httplib::Error::ExceedRedirectCount: return "AI 服务重定向次数过多";
        case httplib::Error::Compression: return "AI 服务的回复无法解压";
        default: return "无法连接 AI 服务（" + host + "）：网络错误";
    }
}

}  // namespace

AiSettings aiSettingsFromJson(const ojson& body) {
    // A value of another type counts as missing, so a numeric "model" is reported as not
    // configured.
    auto text = [&](const char* key) {
        auto it = body.find(key);
        if (it == body.end() || !it->is_string()) return std::string();
        return trimBlank(it->get<std::string>());
    };
    AiSettings s;
    s.apiKey = text("api_key");
    s.baseUrl = text("base_url");
    s.model = text("model");
    if (s.apiKey.empty()) throw AiError("未配置 API Key");
    if (s.baseUrl.rfind("http://", 0) != 0 && s.baseUrl.rfind("https://", 0) != 0)
        throw AiError("接口地址应以 http:// 或 https:// 开头");
    if (s.baseUrl.find_first_of(" \r\n\t") != std::string::npos) throw AiError("接口地址无效");
    if (s.model.empty()) throw AiError("未配置模型名称");
    // The key goes into a header line, which a line break would end early. Blanks around the key
    // are already trimmed, so this concerns breaks inside it.
    if (s.apiKey.find_first_of("\r\n") != std::string::npos) throw AiError("API Key 无效");
    // Absent or null keeps the default of AiSettings; the same holds for the two settings below.
    if (auto t = body.find("timeout_seconds"); t != body.end() && !t->is_null()) {
        if (!t->is_number() || t->get<double>() <= 0 || t->get<double>() > 600)
            throw AiError("\"timeout_seconds\" 应为 0 到 600 之间的秒数");
        s.timeoutSeconds = t->get<double>();
    }
    if (auto p = body.find("parallel_calls"); p != body.end() && !p->is_null()) {
        // A number written as 4.0 is refused, since it parses as floating point. The range is
        // tested at 64 bits, before the cast to int could cut a large value down to a
        // valid-looking one.
        if (!p->is_number_integer() || p->get<std::int64_t>() < 1 || p->get<std::int64_t>() > 16)
            throw AiError("\"parallel_calls\" 应为 1 到 16 之间的整数");
        s.parallelCalls = static_cast<int>(p->get<std::int64_t>());
    }
    if (auto d = body.find("deadline_seconds"); d != body.end() && !d->is_null()) {
        if (!d->is_number() || d->get<double>() <= 0 || d->get<double>() > 110)
            throw AiError("\"deadline_seconds\" 应为 0 到 110 之间的秒数（客户端等待 120 秒）");
        s.checkDeadlineSeconds = d->get<double>();
    }
    return s;
}

std::string chatComplete(const AiSettings& settings, const ojson& messages, const RetryPolicy& retry,
                         const CallControl& control) {
    Endpoint ep = endpointOf(settings.baseUrl);
    const auto begun = SteadyClock::now();
    const auto ownDeadline =
        begun + std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(settings.timeoutSeconds));
    // Past the caller's deadline the call is cancelled, past its own it timed out.
    const bool ownLimit = ownDeadline <= control.deadline;
    // The earlier limit wins and decides the error. With a 60-second time-out and a caller's
    // deadline 25 seconds away, the call ends at 25 seconds as AiCallCancelled; with the default
    // control, the time-out applies.
    const auto deadline = ownLimit ? ownDeadline : control.deadline;
    const auto cancelled = [&] { return control.cancel && control.cancel->load(); };
    const auto throwTimedOut = [&] {
        if (!ownLimit) throw AiCallCancelled();
        throw AiError("AI 服务响应超时（" + std::to_string(static_cast<int>(std::lround(settings.timeoutSeconds))) + " 秒）");
    };

    httplib::Headers headers = {{"Authorization", "Bearer " + settings.apiKey}, {"Accept", "application/json"}};
    ojson request;
    request["model"] = settings.model;
    request["messages"] = messages;
    request["temperature"] = 0;
    // Invalid UTF-8 in the messages becomes replacement characters; the default handler would
    // throw here. The text is built once and sent unchanged on each attempt.
    const std::string body = request.dump(-1, ' ', false, ojson::error_handler_t::replace);

    double delay = retry.firstDelaySeconds;
    for (int attempt = 1;; ++attempt) {
        if (cancelled()) throw AiCallCancelled();
        // Taken afresh for each attempt, so all attempts and the waits between them share one time
        // budget.
        const auto left = deadline - SteadyClock::now();
        if (left <= SteadyClock::duration::zero()) throwTimedOut();
        httplib::Client client(ep.origin);
        if (!client.is_valid()) throw AiError("接口地址无效");
        const auto leftUs = std::chrono::duration_cast<std::chrono::microseconds>(left);
        client.set_connection_timeout(leftUs);
        client.set_read_timeout(leftUs);
        client.set_write_timeout(leftUs);
        client.enable_server_certificate_verification(true);

        // The watchdog lives only inside this lambda: its thread is joined before the result is
        // examined and before the client it refers to is destroyed.
        httplib::Result res = [&] {
            CallWatchdog watchdog(client, deadline, control.cancel);
            return client.Post(ep.path, headers, body, "application/json");
        }();
        if (!res) {
            // Asked before the error code, because a socket shut by the watchdog can look like an
            // ordinary read or connection failure. The clock is compared below for the same
            // reason.
            if (cancelled()) throw AiCallCancelled();
            httplib::Error err = res.error();
            // Ended by the watchdog or the library's own time-out, both at the deadline.
            const bool late = SteadyClock::now() >= deadline - std::chrono::milliseconds(20);
            if (late || err == httplib::Error::ConnectionTimeout || err == httplib::Error::Canceled) throwTimedOut();
            throw AiError(scrub(transportFailure(err, ep.origin), settings.apiKey));
        }
        bool retryable = res->status == 429 || res->status >= 500;
        if (retryable && attempt < retry.attempts) {
            // With the default policy the waits are 0.5 and 1 second, and the third answer is
            // final. A Retry-After of 30 is cut to 5; one given as a date does not convert and
            // leaves the computed delay.
            double wait = delay;
            if (res->has_header("Retry-After")) {
                try {
                    wait = std::stod(res->get_header_value("Retry-After"));
                } catch (...) {
                }
            }
            wait = std::min(std::max(wait, 0.0), retry.maxDelaySeconds);
            // A retry that could not start before the deadline is not tried.
            if (SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(wait)) <
                deadline) {
                if (!waitBeforeRetry(wait, control.cancel)) throw AiCallCancelled();
                delay *= 2;
                continue;
            }
        }
        // Also reached by a 429 or 5xx whose attempts are used up or whose next wait would pass
        // the deadline, so the user sees the service's own message and not a time-out.
        if (res->status != 200)
            throw AiError(scrub("AI 服务返回错误（HTTP " + std::to_string(res->status) + "）：" + serviceMessage(res->body),
                                settings.apiKey));
        // A body that is not JSON becomes null and fails the shape test below, ending in the same
        // error as a reply without choices.
        ojson reply = readJson(res->body).value_or(ojson());
        const ojson* content = nullptr;
        if (reply.is_object() && reply.contains("choices") && reply["choices"].is_array() && !reply["choices"].empty()) {
            const ojson& first = reply["choices"][0];
            if (first.is_object() && first.contains("message") && first["message"].is_object() &&
                first["message"].contains("content") && first["message"]["content"].is_string())
                content = &first["message"]["content"];
        }
        // Marked Answer, unlike the failures above: the service was reached and replied with 200,
        // and only this reply is unusable.
        if (!content) throw AiError("AI 服务的回复格式不正确", AiError::Kind::Answer);
        return content->get<std::string>();
    }
}

}  // namespace kovela
