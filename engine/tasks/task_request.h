#pragma once
// The body of POST /api/drawing/start, checked key by key. A request that
// passes parseTaskRequest is safe to run: every value has its type and range.

#include <string>
#include <vector>

#include "common/parse_options.h"
#include "common/records.h"

namespace kovela {

enum class CorruptedPolicy { Warn, Skip, Error };

struct TaskExtra {
    std::string odaPath;
    std::string odaVersion = "ACAD2018";
    int odaTimeout = 120;
    int odaRetries = 1;
    int concurrency = 1;  // 1..16 worker threads
    CorruptedPolicy corruptedPolicy = CorruptedPolicy::Warn;
    bool hashCache = false;
    bool bomPerFileSheet = false;
    double ocrScale = 2.0;
    std::string ocrLang = "chi_sim+eng";
    bool ocrDenoise = true;
    bool ocrKeepTemp = false;
    ojson afterTask = ojson::object();  // kept for the after-task actions
};

struct TaskRequest {
    std::string taskId;
    std::string taskName;
    std::vector<std::string> files;
    std::string outputPath;
    std::string sourceType = "auto";
    std::string parsingMode = "attribute_block";
    bool enableBom = false;
    // Template selections as sent: null, one name, or names in priority order.
    ojson titleBarTemplate;
    ojson dxfBomTemplate;
    ojson pdfBomTemplate;
    ojson ocrTemplate;
    TaskExtra extra;
    ojson raw;  // the request as received; snapshots keep it to resume the task
};

// Throws RequestError (status 400) naming the first key that is missing,
// has the wrong type or an impossible value.
TaskRequest parseTaskRequest(const ojson& body);

// Task ids name files in the data folder, so only letters, digits, "-" and "_"
// (1 to 64 of them) are accepted.
bool isSafeTaskId(const std::string& id);

// The template names of a selection (null, a name, or a list of names).
std::vector<std::string> selectionNames(const ojson& selection);

// ParseOptions for the request, without templates (the caller resolves those).
ParseOptions baseParseOptions(const TaskRequest& request);

}  // namespace kovela
