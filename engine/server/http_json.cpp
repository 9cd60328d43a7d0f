#include "server/http_json.h"

#include <cstdio>
#include <optional>
#include <utility>

#include "common/json_reader.h"
#include "server/request_error.h"
#include "tasks/task_errors.h"

namespace kovela::server {

ojson success() {
    ojson j;
    j["success"] = true;
    return j;
}

ojson refusal(const std::string& error) {
    ojson j;
    j["success"] = false;
    j["error"] = error;
    return j;
}

// With the charset named, the HTTP library leaves JSON uncompressed: on the
// loopback compression only costs time, and a client that offers brotli got
// megabyte replies compressed at the slowest level (seconds for a drawing's
// preview).
constexpr const char* kJsonType = "application/json; charset=utf-8";

void sendJson(httplib::Response& res, int status, const ojson& body) {
    res.status = status;
    // Paths from the file system may hold bytes that are not UTF-8; replace
    // them rather than fail the whole reply.
    res.set_content(body.dump(-1, ' ', false, ojson::error_handler_t::replace), kJsonType);
}

void sendDetail(httplib::Response& res, int status, const std::string& detail) {
    ojson j;
    j["detail"] = detail;
    sendJson(res, status, j);
}

ojson parseBody(const httplib::Request& req) {
    JsonProblem why;
    std::optional<ojson> body = readJson(req.body, &why);
    if (!body && why.overLimit()) throw RequestError("请求体超出限制：" + why.text);
    if (!body) throw RequestError("请求体不是合法的 JSON");
    if (!body->is_object()) throw RequestError("请求体必须是 JSON 对象");
    return std::move(*body);
}

namespace {

void send(httplib::Response& res, const ojson& body) { sendJson(res, 200, body); }
void send(httplib::Response& res, JsonText&& body) {
    res.status = 200;
    // Moved, not copied: the text of a large drawing's preview runs to tens of megabytes.
    res.body = std::move(body.text);
    res.set_header("Content-Type", kJsonType);
}

void send(httplib::Response& res, BinaryBody&& body) {
    res.status = 200;
    res.body = std::move(body.bytes);
    res.set_header("Content-Type", body.contentType);
}
void send(httplib::Response& res, std::variant<JsonText, BinaryBody>&& body) {
    std::visit([&res](auto&& b) { send(res, std::move(b)); }, std::move(body));
}

template <typename Fn>
void guarded(httplib::Response& res, Fn&& fn) {
    try {
        send(res, fn());
    } catch (const RequestError& e) {
        sendDetail(res, e.status(), e.what());
    } catch (const NotFoundError& e) {
        sendDetail(res, 404, e.what());
    } catch (const TaskStateError& e) {
        sendDetail(res, 400, e.what());
    } catch (const std::exception& e) {
        // The reason goes to the engine's own error stream, never to the caller.
        std::fprintf(stderr, "kovela_core: internal error: %s\n", e.what());
        sendDetail(res, 500, kInternalError);
    } catch (...) {
        std::fprintf(stderr, "kovela_core: internal error\n");
        sendDetail(res, 500, kInternalError);
    }
}

}  // namespace

void get(httplib::Server& svr, const std::string& pattern, JsonGet handler) {
    svr.Get(pattern, [handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
        guarded(res, [&] { return handler(req); });
    });
}

void post(httplib::Server& svr, const std::string& pattern, JsonPost handler) {
    svr.Post(pattern, [handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
        guarded(res, [&] { return handler(req, parseBody(req)); });
    });
}

void postText(httplib::Server& svr, const std::string& pattern, JsonTextPost handler) {
    svr.Post(pattern, [handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
        guarded(res, [&] { return handler(req, parseBody(req)); });
    });
}

void postBody(httplib::Server& svr, const std::string& pattern, BodyPost handler) {
    svr.Post(pattern, [handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
        guarded(res, [&] { return handler(req, parseBody(req)); });
    });
}

bool accepts(const httplib::Request& req, std::string_view mediaType) {
    // A list of types with optional parameters; a match is the type itself
    // between separators, not a prefix of another type.
    const std::string accept = req.get_header_value("Accept");
    for (std::size_t at = accept.find(mediaType); at != std::string::npos; at = accept.find(mediaType, at + 1)) {
        const std::size_t end = at + mediaType.size();
        const bool startsItem = at == 0 || accept[at - 1] == ',' || accept[at - 1] == ' ';
        const bool endsItem = end == accept.size() || accept[end] == ',' || accept[end] == ';' || accept[end] == ' ';
        if (startsItem && endsItem) return true;
    }
    return false;
}

}  // namespace kovela::server
