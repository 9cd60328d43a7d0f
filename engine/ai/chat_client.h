#pragma once
// A client for OpenAI-compatible chat-completion services. Every call has an
// overall deadline toward the service (a service that trickles its answer a
// byte at a time is cut off at it, not only one that falls silent); 429 and
// 5xx answers are retried a bounded number of times within that deadline; the
// API key goes only into the Authorization header and is never part of an
// error message. Error texts say in Chinese what happened.

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>

#include "common/records.h"

namespace kovela {

class AiError : public std::runtime_error {
public:
    // Service: the service could not be reached or refused (connection, time-out,
    // HTTP status) — asking it again at once would fare no better.
    // Answer: this one answer was unusable (not JSON, wrong shape).
    enum class Kind { Service, Answer };
    explicit AiError(const std::string& message, Kind kind = Kind::Service)
        : std::runtime_error(message), m_kind(kind) {}
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

// A call cut short by its caller (CallControl::cancel, or the caller's own
// deadline before the call's time-out): not a fault of the service.
class AiCallCancelled : public AiError {
public:
    AiCallCancelled() : AiError("AI 调用已取消") {}
};

struct AiSettings {
    std::string apiKey;
    std::string baseUrl;  // e.g. https://api.example.com/v1
    std::string model;
    double timeoutSeconds = 60;  // one call toward the service, retries included
    // AI check of a task's records: model calls at a time, and the time the whole
    // check may take (inside the client's 120-second time-out, with room for the reply).
    int parallelCalls = 4;
    double checkDeadlineSeconds = 100;
};

// Reads "api_key", "base_url", "model" (and optionally "timeout_seconds",
// "parallel_calls", "deadline_seconds") of a request. Throws AiError naming
// what is missing or malformed.
AiSettings aiSettingsFromJson(const ojson& body);

struct RetryPolicy {
    int attempts = 3;             // first try included
    double firstDelaySeconds = 0.5;  // doubled after each retry
    double maxDelaySeconds = 5;   // also caps a service's Retry-After
};

// How a caller bounds one call beyond its own time-out.
struct CallControl {
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
    const std::atomic<bool>* cancel = nullptr;  // set: abort the call now
};

// Sends the messages ([{"role", "content"}, …]) and answers the text of the
// first choice. Throws AiError with a message fit to show the user, or
// AiCallCancelled when the control ended the call.
std::string chatComplete(const AiSettings& settings, const ojson& messages, const RetryPolicy& retry = {},
                         const CallControl& control = {});

}  // namespace kovela
