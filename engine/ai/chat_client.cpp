#include "ai/chat_client.h"

#include <httplib.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "common/json_reader.h"
#include "common/plain_text.h"

namespace kovela {

namespace {

// Removes the key from any text that may reach a user or a log.
std::string scrub(std::string text, const std::string& key) {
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

std::string serviceMessage(const std::string& body) {
    ojson j = readJson(body).value_or(ojson());
    if (j.is_object()) {
        auto e = j.find("error");
        if (e != j.end() && e->is_object() && e->contains("message") && (*e)["message"].is_string())
            return (*e)["message"].get<std::string>();
        if (e != j.end() && e->is_string()) return e->get<std::string>();
    }
    return body.substr(0, 200);
}

}  // namespace

AiSettings aiSettingsFromJson(const ojson& body) {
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
    if (s.apiKey.find_first_of("\r\n") != std::string::npos) throw AiError("API Key 无效");
    if (auto t = body.find("timeout_seconds"); t != body.end() && !t->is_null()) {
        if (!t->is_number() || t->get<double>() <= 0 || t->get<double>() > 600)
            throw AiError("\"timeout_seconds\" 应为 0 到 600 之间的秒数");
        s.timeoutSeconds = t->get<double>();
    }
    return s;
}

std::string chatComplete(const AiSettings& settings, const ojson& messages, const RetryPolicy& retry) {
    Endpoint ep = endpointOf(settings.baseUrl);
    httplib::Client client(ep.origin);
    if (!client.is_valid()) throw AiError("接口地址无效");
    auto timeout = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::duration<double>(settings.timeoutSeconds));
    client.set_connection_timeout(timeout);
    client.set_read_timeout(timeout);
    client.set_write_timeout(timeout);
    client.enable_server_certificate_verification(true);
    httplib::Headers headers = {{"Authorization", "Bearer " + settings.apiKey}, {"Accept", "application/json"}};

    ojson request;
    request["model"] = settings.model;
    request["messages"] = messages;
    request["temperature"] = 0;
    const std::string body = request.dump(-1, ' ', false, ojson::error_handler_t::replace);

    double delay = retry.firstDelaySeconds;
    for (int attempt = 1;; ++attempt) {
        auto res = client.Post(ep.path, headers, body, "application/json");
        if (!res) {
            httplib::Error err = res.error();
            if (err == httplib::Error::Read || err == httplib::Error::ConnectionTimeout)
                throw AiError("AI 服务响应超时（" + std::to_string(static_cast<int>(std::lround(settings.timeoutSeconds))) +
                              " 秒）");
            throw AiError(scrub("无法连接 AI 服务：" + httplib::to_string(err), settings.apiKey));
        }
        bool retryable = res->status == 429 || res->status >= 500;
        if (retryable && attempt < retry.attempts) {
            double wait = delay;
            if (res->has_header("Retry-After")) {
                try {
                    wait = std::stod(res->get_header_value("Retry-After"));
                } catch (...) {
                }
            }
            std::this_thread::sleep_for(std::chrono::duration<double>(std::min(std::max(wait, 0.0), retry.maxDelaySeconds)));
            delay *= 2;
            continue;
        }
        if (res->status != 200)
            throw AiError(scrub("AI 服务返回错误（HTTP " + std::to_string(res->status) + "）：" + serviceMessage(res->body),
                                settings.apiKey));
        ojson reply = readJson(res->body).value_or(ojson());
        const ojson* content = nullptr;
        if (reply.is_object() && reply.contains("choices") && reply["choices"].is_array() && !reply["choices"].empty()) {
            const ojson& first = reply["choices"][0];
            if (first.is_object() && first.contains("message") && first["message"].is_object() &&
                first["message"].contains("content") && first["message"]["content"].is_string())
                content = &first["message"]["content"];
        }
        if (!content) throw AiError("AI 服务的回复格式不正确");
        return content->get<std::string>();
    }
}

}  // namespace kovela
