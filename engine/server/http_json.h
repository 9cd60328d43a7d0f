#pragma once
// Glue between cpp-httplib and the engine's JSON handlers: every route is a
// function from request to reply object; failures become {"detail": ...}
// replies with the right status, and nothing internal leaks into a reply.

#include <httplib.h>

#include <functional>
#include <string>
#include <string_view>
#include <variant>

#include "common/records.h"

namespace kovela::server {

using JsonGet = std::function<ojson(const httplib::Request&)>;
using JsonPost = std::function<ojson(const httplib::Request&, const ojson& body)>;

// A reply already written as JSON text, for replies too large to build as a
// value tree first. The handler vouches for its validity.
struct JsonText {
    std::string text;
};
using JsonTextPost = std::function<JsonText(const httplib::Request&, const ojson& body)>;
// A reply in a form other than JSON, sent as it is under its content type
// (for a client that asked for that form); refusals stay JSON.
struct BinaryBody {
    std::string bytes;
    std::string contentType;
};
using BodyPost = std::function<std::variant<JsonText, BinaryBody>(const httplib::Request&, const ojson& body)>;

// The fixed body of every unexpected failure.
inline constexpr const char* kInternalError = "引擎内部错误";
inline constexpr std::size_t kMaxBodyBytes = 8 * 1024 * 1024;

// {"success": false, "error": error}: an operation the engine could not carry out.
ojson refusal(const std::string& error);
// {"success": true}: an operation carried out; routes add their own members after it.
ojson success();

void sendJson(httplib::Response& res, int status, const ojson& body);
void sendDetail(httplib::Response& res, int status, const std::string& detail);

// The body as a JSON object, or RequestError 400.
ojson parseBody(const httplib::Request& req);

void get(httplib::Server& svr, const std::string& pattern, JsonGet handler);
void post(httplib::Server& svr, const std::string& pattern, JsonPost handler);
void postText(httplib::Server& svr, const std::string& pattern, JsonTextPost handler);
void postBody(httplib::Server& svr, const std::string& pattern, BodyPost handler);

// Whether the request's Accept header names the media type.
bool accepts(const httplib::Request& req, std::string_view mediaType);

}  // namespace kovela::server
