#include "app_config.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringDecoder>

#include "constants.h"
#include "models/json_read.h"
#include "models/ordered_json.h"

namespace kovela {

namespace {

QString str(const QJsonObject& o, const char* key, const QString& def) {
    return json::strictText(o, QLatin1String(key), def);
}

bool boolean(const QJsonObject& o, const char* key, bool def) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (json::absent(v)) return def;
    if (!v.isBool()) throw JsonTypeError(QLatin1String(key));
    return v.toBool();
}

QByteArray xorWithKey(const QByteArray& bytes) {
    static const QByteArray key(kObfuscationKey);
    QByteArray out(bytes);
    for (qsizetype i = 0; i < out.size(); ++i) out[i] = char(out[i] ^ key[i % 16]);
    return out;
}

}  // namespace

AppConfig AppConfig::fromJson(const QJsonObject& o) {
    AppConfig c;
    c.themeMode = str(o, "themeMode", c.themeMode);
    c.autoExpandLogOnError = boolean(o, "autoExpandLogOnError", c.autoExpandLogOnError);
    c.defaultSavePath = str(o, "defaultSavePath", c.defaultSavePath);
    c.recursiveScan = boolean(o, "recursiveScan", c.recursiveScan);
    c.corruptedPolicy = str(o, "corruptedPolicy", c.corruptedPolicy);
    c.enableBom = boolean(o, "enableBom", c.enableBom);
    c.bomPickLiveParse = boolean(o, "bomPickLiveParse", c.bomPickLiveParse);
    c.odaPath = str(o, "odaPath", c.odaPath);
    c.odaVersion = str(o, "odaVersion", c.odaVersion);
    c.odaTimeout = json::integer(o, QStringLiteral("odaTimeout"), c.odaTimeout);
    c.odaRetries = json::integer(o, QStringLiteral("odaRetries"), c.odaRetries);
    c.ocrScale = json::number(o, QStringLiteral("ocrScale"), c.ocrScale);
    c.ocrLang = str(o, "ocrLang", c.ocrLang);
    c.ocrDenoise = boolean(o, "ocrDenoise", c.ocrDenoise);
    c.ocrAutoCleanup = boolean(o, "ocrAutoCleanup", c.ocrAutoCleanup);
    c.hashCache = boolean(o, "hashCache", c.hashCache);
    c.bomPerFileSheet = boolean(o, "bomPerFileSheet", c.bomPerFileSheet);
    c.concurrency = json::integer(o, QStringLiteral("concurrency"), c.concurrency);
    c.rememberLastPath = boolean(o, "rememberLastPath", c.rememberLastPath);
    c.lastExportPath = str(o, "lastExportPath", c.lastExportPath);
    c.aiApiKey = str(o, "aiApiKey", c.aiApiKey);
    c.aiBaseUrl = str(o, "aiBaseUrl", c.aiBaseUrl);
    c.aiModel = str(o, "aiModel", c.aiModel);
    c.hotfolderCfg = json::object(o, QStringLiteral("hotfolderCfg"));
    c.afterTask = json::object(o, QStringLiteral("afterTask"));
    c.shareDir = str(o, "shareDir", c.shareDir);
    c.taskSeq = json::integer(o, QStringLiteral("taskSeq"), c.taskSeq);
    for (const QJsonValue& v : json::array(o, QStringLiteral("taskFiles"))) c.taskFiles << json::toText(v);
    return c;
}

QString AppConfig::toJsonText() const { return toJsonText(encryptText(aiApiKey)); }

QString AppConfig::toJsonText(const QString& storedApiKey) const {
    OrderedJson o;
    o.add(QStringLiteral("themeMode"), themeMode)
        .add(QStringLiteral("autoExpandLogOnError"), autoExpandLogOnError)
        .add(QStringLiteral("defaultSavePath"), defaultSavePath)
        .add(QStringLiteral("recursiveScan"), recursiveScan)
        .add(QStringLiteral("corruptedPolicy"), corruptedPolicy)
        .add(QStringLiteral("enableBom"), enableBom)
        .add(QStringLiteral("bomPickLiveParse"), bomPickLiveParse)
        .add(QStringLiteral("odaPath"), odaPath)
        .add(QStringLiteral("odaVersion"), odaVersion)
        .add(QStringLiteral("odaTimeout"), odaTimeout)
        .add(QStringLiteral("odaRetries"), odaRetries)
        .addReal(QStringLiteral("ocrScale"), ocrScale)
        .add(QStringLiteral("ocrLang"), ocrLang)
        .add(QStringLiteral("ocrDenoise"), ocrDenoise)
        .add(QStringLiteral("ocrAutoCleanup"), ocrAutoCleanup)
        .add(QStringLiteral("hashCache"), hashCache)
        .add(QStringLiteral("bomPerFileSheet"), bomPerFileSheet)
        .add(QStringLiteral("concurrency"), concurrency)
        .add(QStringLiteral("rememberLastPath"), rememberLastPath)
        .add(QStringLiteral("lastExportPath"), lastExportPath)
        .add(QStringLiteral("aiApiKey"), storedApiKey)
        .add(QStringLiteral("aiBaseUrl"), aiBaseUrl)
        .add(QStringLiteral("aiModel"), aiModel)
        .add(QStringLiteral("hotfolderCfg"), hotfolderCfg)
        .add(QStringLiteral("afterTask"), afterTask)
        .add(QStringLiteral("shareDir"), shareDir)
        .add(QStringLiteral("taskSeq"), taskSeq)
        .add(QStringLiteral("taskFiles"), QJsonArray::fromStringList(taskFiles));
    return QString::fromUtf8(o.text());
}

QString encryptText(const QString& text) {
    if (text.isEmpty()) return {};
    return QString::fromLatin1(xorWithKey(text.toUtf8()).toBase64());
}

QString decryptText(const QString& text) {
    const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || text.contains(QChar(0xFFFD)) ) return {};
    // Base64 text must be ASCII; anything else is not a stored key.
    for (QChar ch : text) if (ch.unicode() > 0x7F) return {};
    const QByteArray plain = xorWithKey(*decoded);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString out = utf8.decode(plain);
    if (utf8.hasError()) return {};
    return out;
}

}  // namespace kovela
