#pragma once
// The AI calls: the service settings handed to the engine with each request,
// and what the engine answers.
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "json_object.h"
#include "ojson.h"

namespace kovela {

// Where the chat-model service is and how to sign in; sent with every AI call.
struct AiSettings {
    QString apiKey;
    QString baseUrl;
    QString model;

    // The three members "api_key", "base_url" and "model" added to a request body.
    void addTo(OJson& body) const;
};

// POST /api/ai/test.
struct AiTestReply {
    bool success = false;          // only the literal true counts
    std::optional<QString> reply;  // "reply" in text form; none when missing or null
    std::optional<QString> error;  // "error" in text form; none when missing or null

    static AiTestReply fromJson(const OJson& reply);
};

// One suspicious value of an AI check; a missing member reads as the empty text.
struct AiIssue {
    QString field;
    QString value;
    QString reason;
};

// POST /api/ai/validate.
struct AiValidateReply {
    bool success = false;
    QList<AiIssue> issues;  // "issues" (missing or null: none); entries that are no object are skipped
    std::optional<QString> error;
    // "warning": the check did not cover every record (a deadline, failed calls); empty when it did.
    QString warning;

    static AiValidateReply fromJson(const OJson& reply);
};

// POST /api/ai/generate-template.
struct AiTemplateReply {
    bool success = false;
    std::optional<JsonObject> templateConfig;  // "template" only when it is an object
    std::optional<QString> error;

    static AiTemplateReply fromJson(const OJson& reply);
};

// The title-block texts a user pasted, one entry per line: split at every run
// of line breaks and of ASCII or full-width semicolons, each piece trimmed,
// empty pieces dropped.
QStringList titleBlockLines(const QString& pasted);

}  // namespace kovela
