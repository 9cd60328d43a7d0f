#pragma once
// A parsing task as the runtime takes it: every value already has its type
// and range (the server's request reader checks them key by key).

#include <string>
#include <vector>

#include "common/parse_options.h"
#include "common/records.h"
#include "tasks/after_task.h"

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
    AfterTaskConfig afterTask;
};

struct TaskRequest {
    std::string taskId;
    std::string taskName;
    std::vector<std::string> files;
    std::string outputPath;
    std::string sourceType = "auto";
    std::string parsingMode = "attribute_block";
    bool enableBom = false;
    // Template selections: names in priority order, none when empty.
    std::vector<std::string> titleBarTemplate;
    std::vector<std::string> dxfBomTemplate;
    std::vector<std::string> pdfBomTemplate;
    std::vector<std::string> ocrTemplate;
    TaskExtra extra;
    ojson raw;  // the request as received; snapshots keep it to resume the task
};

// Task ids name files in the data folder, so only letters, digits, "-" and "_"
// (1 to 64 of them) are accepted.
bool isSafeTaskId(const std::string& id);

// ParseOptions for the request, without templates (the caller resolves those).
ParseOptions baseParseOptions(const TaskRequest& request);

}  // namespace kovela
