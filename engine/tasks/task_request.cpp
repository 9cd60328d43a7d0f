/*
 * Tests a task id byte by byte against a short ASCII list and copies the parser-related fields of
 * a request into a ParseOptions.
 */
#include "tasks/task_request.h"

namespace kovela {

bool isSafeTaskId(const std::string& id) {
    if (id.empty() || id.size() > 64) return false;
    // The ranges are ASCII, so the bytes of a multi-byte character match none of them and an id
    // such as "任务1" is refused.
    for (char c : id) {
        bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                  c == '-' || c == '_';
        if (!ok) return false;
    }
    return true;
}

ParseOptions baseParseOptions(const TaskRequest& request) {
    ParseOptions o;
    o.enableBom = request.enableBom;
    o.odaPath = request.extra.odaPath;
    o.odaVersion = request.extra.odaVersion;
    o.odaTimeout = request.extra.odaTimeout;
    o.odaRetries = request.extra.odaRetries;
    o.ocrScale = request.extra.ocrScale;
    o.ocrLang = request.extra.ocrLang;
    o.ocrDenoise = request.extra.ocrDenoise;
    o.ocrKeepTemp = request.extra.ocrKeepTemp;
    return o;
}

}  // namespace kovela
