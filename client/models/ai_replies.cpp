#include "ai_replies.h"

#include <QRegularExpression>
#include <nlohmann/json.hpp>

#include "engine_replies.h"
#include "json_read.h"

namespace kovela {

using json::member;

namespace {

// The type is tested first because get<bool>() throws on other kinds; 1 or "true" therefore counts
// as false.
bool literalTrue(const OJson& reply) {
    const OJson& s = member(reply, "success");
    return s.is_boolean() && s.get<bool>();
}

}  // namespace

// Overwrites these three members if present and leaves the rest of the body alone.
void AiSettings::addTo(OJson& body) const {
    body["api_key"] = apiKey.toStdString();
    body["base_url"] = baseUrl.toStdString();
    body["model"] = model.toStdString();
}

AiTestReply AiTestReply::fromJson(const OJson& reply) {
    AiTestReply r;
    r.success = literalTrue(reply);
    r.reply = optionalValueText(member(reply, "reply"));
    r.error = optionalValueText(member(reply, "error"));
    return r;
}

AiValidateReply AiValidateReply::fromJson(const OJson& reply) {
    AiValidateReply r;
    r.success = literalTrue(reply);
    r.error = optionalValueText(member(reply, "error"));
    r.warning = jsonValueText(member(reply, "warning"));
    const OJson& issues = member(reply, "issues");
    if (!issues.is_array()) return r;
    for (const OJson& o : issues) {
        if (!o.is_object()) continue;
        r.issues.append({jsonValueText(member(o, "field")), jsonValueText(member(o, "value")),
                         jsonValueText(member(o, "reason"))});
    }
    return r;
}

AiTemplateReply AiTemplateReply::fromJson(const OJson& reply) {
    AiTemplateReply r;
    r.success = literalTrue(reply);
    r.error = optionalValueText(member(reply, "error"));
    if (const OJson& t = member(reply, "template"); t.is_object()) r.templateConfig = JsonObject::fromJson(t);
    return r;
}

QStringList titleBlockLines(const QString& pasted) {
    // Static, so the pattern is compiled once. The + joins neighbouring separators: "A;;B" splits
    // into A and B.
    static const QRegularExpression separators(QStringLiteral("[\\r\\n;\\x{FF1B}]+"));
    QStringList lines;
    for (const QString& piece : pasted.split(separators)) {
        const QString line = piece.trimmed();
        if (!line.isEmpty()) lines << line;
    }
    return lines;
}

}  // namespace kovela
