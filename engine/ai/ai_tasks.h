#pragma once
// What the engine asks a chat model, and how strictly it reads the answers.
// A model's answer is untrusted input: it must parse as JSON of the expected
// shape, within size limits, or the call is refused with a clear error.

#include <functional>
#include <string>
#include <vector>

#include "ai/chat_client.h"
#include "common/records.h"

namespace kovela {

struct AiIssue {
    std::string field;
    std::string value;
    std::string reason;
};

// A tiny prompt; answers the model's reply.
std::string aiConnectionTest(const AiSettings& settings, const RetryPolicy& retry = {});

// What an AI check of records found, and how far it got.
struct ValidationReport {
    std::vector<AiIssue> issues;
    std::size_t checked = 0;    // records the model saw and answered for
    std::size_t unchecked = 0;  // records left out: the deadline passed, or their calls failed
    int calls = 0;              // model calls started
    std::string warning;        // why records were left unchecked; empty when none was
};

// Sends the records' title-block fields in batches, settings.parallelCalls
// calls at a time, within settings.checkDeadlineSeconds. `abandoned` is asked
// while the calls run; once it answers true (the asker has gone) the calls in
// flight are ended and none other starts. Records whose batch could not be
// checked are counted in the report with a warning; AiError only when no
// batch could be checked at all, or the asker went away.
ValidationReport aiValidateRecords(const AiSettings& settings, const std::vector<Record>& records,
                                   const std::function<bool()>& abandoned = {}, const RetryPolicy& retry = {});

// Turns pasted title-block lines into a "title_bar" template configuration.
ojson aiGenerateTitleTemplate(const AiSettings& settings, const std::vector<std::string>& lines,
                              const RetryPolicy& retry = {});

// The JSON inside a model's answer (code fences allowed around it). Throws AiError.
ojson parseModelJson(const std::string& answer);
std::vector<AiIssue> issuesFromModel(const ojson& answer);
ojson titleTemplateFromModel(const ojson& answer);

}  // namespace kovela
