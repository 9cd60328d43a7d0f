#pragma once
// A client for OpenAI-compatible chat-completion services. Every call has a
// time-out toward the service; 429 and 5xx answers are retried a bounded
// number of times; the API key goes only into the Authorization header and is
// never part of an error message.

#include <stdexcept>
#include <string>

#include "common/records.h"

namespace kovela {

class AiError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct AiSettings {
    std::string apiKey;
    std::string baseUrl;  // e.g. https://api.example.com/v1
    std::string model;
    double timeoutSeconds = 60;  // per attempt, toward the service
};

// Reads "api_key", "base_url", "model" (and optionally "timeout_seconds") of a
// request. Throws AiError naming what is missing or malformed.
AiSettings aiSettingsFromJson(const ojson& body);

struct RetryPolicy {
    int attempts = 3;             // first try included
    double firstDelaySeconds = 0.5;  // doubled after each retry
    double maxDelaySeconds = 5;   // also caps a service's Retry-After
};

// Sends the messages ([{"role", "content"}, …]) and answers the text of the
// first choice. Throws AiError with a message fit to show the user.
std::string chatComplete(const AiSettings& settings, const ojson& messages, const RetryPolicy& retry = {});

}  // namespace kovela
