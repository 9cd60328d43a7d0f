#pragma once
// What the engine asks a chat model, and how strictly it reads the answers.
// A model's answer is untrusted input: it must parse as JSON of the expected
// shape, within size limits, or the call is refused with a clear error.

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

// Sends the records' title-block fields in batches; answers the issues found.
std::vector<AiIssue> aiValidateRecords(const AiSettings& settings, const std::vector<Record>& records,
                                       const RetryPolicy& retry = {});

// Turns pasted title-block lines into a "title_bar" template configuration.
ojson aiGenerateTitleTemplate(const AiSettings& settings, const std::vector<std::string>& lines,
                              const RetryPolicy& retry = {});

// The JSON inside a model's answer (code fences allowed around it). Throws AiError.
ojson parseModelJson(const std::string& answer);
std::vector<AiIssue> issuesFromModel(const ojson& answer);
ojson titleTemplateFromModel(const ojson& answer);

}  // namespace kovela
