/*
 * Turns the client's settings into one JSON text and back, and converts the API key between its
 * clear and its stored form. Reading goes from fromJsonText through fromJson, which starts from a
 * default AppConfig and overwrites it field by field. The two directions treat the key
 * differently: reading leaves it as stored, so the caller must pass it through decryptText, while
 * toJsonText without an argument applies encryptText itself.
 */
#include "app_config.h"

#include <QStringDecoder>
#include <cmath>
#include <nlohmann/json.hpp>

#include "constants.h"
#include "models/engine_replies.h"
#include "models/json_read.h"

namespace kovela {

using json::member;

namespace {

// A whole number; fractions are cut off.
qint64 integer(const OJson& o, const char* key, qint64 def) {
    // Null gives the default. A boolean or a quoted number such as "120" is not a JSON number and
    // throws with the key's name.
    const OJson& v = member(o, key);
    if (v.is_null()) return def;
    if (!v.is_number()) throw JsonTypeError(QLatin1String(key));
    // Cuts towards zero, so 2.9 gives 2 and -2.9 gives -2.
    if (v.is_number_float()) return static_cast<qint64>(std::trunc(v.get<double>()));
    return v.get<qint64>();
}

// Null counts as an empty object; any other kind, an array included, throws.
JsonObject object(const OJson& o, const char* key) {
    const OJson& v = member(o, key);
    if (v.is_null()) return JsonObject();
    if (!v.is_object()) throw JsonTypeError(QLatin1String(key));
    return JsonObject::fromJson(v);
}

// Only the container must be an array; its elements are not checked here but go through
// jsonValueText in order, duplicates kept.
QStringList texts(const OJson& o, const char* key) {
    const OJson& v = member(o, key);
    QStringList out;
    if (v.is_null()) return out;
    if (!v.is_array()) throw JsonTypeError(QLatin1String(key));
    for (const OJson& e : v) out << jsonValueText(e);
    return out;
}

// XOR is its own inverse, so encryptText and decryptText share this function. The key repeats
// after 16 bytes (byte 17 meets key[1] again), so it must hold at least 16. Changing the key makes
// keys already stored unreadable.
QByteArray xorWithKey(const QByteArray& bytes) {
    static const QByteArray key(kObfuscationKey);
    QByteArray out(bytes);
    for (qsizetype i = 0; i < out.size(); ++i) out[i] = char(out[i] ^ key[i % 16]);
    return out;
}

}  // namespace

// Each scalar reader receives the field's current value as its fallback, so the defaults are kept
// in one place, the member initialisers of the struct. A throw discards the half-filled local
// object, and the caller's live settings stay untouched.
AppConfig AppConfig::fromJson(const OJson& o) {
    AppConfig c;
    c.themeMode = json::strictText(o, "themeMode", c.themeMode);
    c.autoExpandLogOnError = json::strictBool(o, "autoExpandLogOnError", c.autoExpandLogOnError);
    c.defaultSavePath = json::strictText(o, "defaultSavePath", c.defaultSavePath);
    c.recursiveScan = json::strictBool(o, "recursiveScan", c.recursiveScan);
    c.corruptedPolicy = json::strictText(o, "corruptedPolicy", c.corruptedPolicy);
    c.enableBom = json::strictBool(o, "enableBom", c.enableBom);
    c.bomPickLiveParse = json::strictBool(o, "bomPickLiveParse", c.bomPickLiveParse);
    c.odaPath = json::strictText(o, "odaPath", c.odaPath);
    c.odaVersion = json::strictText(o, "odaVersion", c.odaVersion);
    c.odaTimeout = integer(o, "odaTimeout", c.odaTimeout);
    c.odaRetries = integer(o, "odaRetries", c.odaRetries);
    c.ocrScale = json::strictNumber(o, "ocrScale", c.ocrScale);
    c.ocrLang = json::strictText(o, "ocrLang", c.ocrLang);
    c.ocrDenoise = json::strictBool(o, "ocrDenoise", c.ocrDenoise);
    c.ocrAutoCleanup = json::strictBool(o, "ocrAutoCleanup", c.ocrAutoCleanup);
    c.hashCache = json::strictBool(o, "hashCache", c.hashCache);
    c.bomPerFileSheet = json::strictBool(o, "bomPerFileSheet", c.bomPerFileSheet);
    c.concurrency = integer(o, "concurrency", c.concurrency);
    c.rememberLastPath = json::strictBool(o, "rememberLastPath", c.rememberLastPath);
    c.lastExportPath = json::strictText(o, "lastExportPath", c.lastExportPath);
    c.aiApiKey = json::strictText(o, "aiApiKey", c.aiApiKey);
    c.aiBaseUrl = json::strictText(o, "aiBaseUrl", c.aiBaseUrl);
    c.aiModel = json::strictText(o, "aiModel", c.aiModel);
    c.hotfolderCfg = object(o, "hotfolderCfg");
    c.afterTask = object(o, "afterTask");
    c.shareDir = json::strictText(o, "shareDir", c.shareDir);
    c.taskSeq = integer(o, "taskSeq", c.taskSeq);
    c.taskFiles = texts(o, "taskFiles");
    return c;
}

// With exceptions switched off, malformed text parses to a discarded value, which is not an object
// and so ends like valid non-object text such as [1]. A wrong kind inside an object still throws
// from fromJson.
std::optional<AppConfig> AppConfig::fromJsonText(const QString& text) {
    const OJson o = OJson::parse(text.toStdString(), nullptr, false);
    if (!o.is_object()) return std::nullopt;
    return fromJson(o);
}

QString AppConfig::toJsonText() const { return toJsonText(encryptText(aiApiKey)); }

// The assignments follow the field order of the struct, which the stored text must keep. Each key
// must be spelled as in fromJson, or the saved value is ignored at the next load.
QString AppConfig::toJsonText(const QString& storedApiKey) const {
    auto text = [](const QString& s) { return s.toStdString(); };
    OJson o = OJson::object();
    o["themeMode"] = text(themeMode);
    o["autoExpandLogOnError"] = autoExpandLogOnError;
    o["defaultSavePath"] = text(defaultSavePath);
    o["recursiveScan"] = recursiveScan;
    o["corruptedPolicy"] = text(corruptedPolicy);
    o["enableBom"] = enableBom;
    o["bomPickLiveParse"] = bomPickLiveParse;
    o["odaPath"] = text(odaPath);
    o["odaVersion"] = text(odaVersion);
    o["odaTimeout"] = odaTimeout;
    o["odaRetries"] = odaRetries;
    o["ocrScale"] = ocrScale;  // a real stays a real: 2 is written 2.0
    o["ocrLang"] = text(ocrLang);
    o["ocrDenoise"] = ocrDenoise;
    o["ocrAutoCleanup"] = ocrAutoCleanup;
    o["hashCache"] = hashCache;
    o["bomPerFileSheet"] = bomPerFileSheet;
    o["concurrency"] = concurrency;
    o["rememberLastPath"] = rememberLastPath;
    o["lastExportPath"] = text(lastExportPath);
    o["aiApiKey"] = text(storedApiKey);
    o["aiBaseUrl"] = text(aiBaseUrl);
    o["aiModel"] = text(aiModel);
    o["hotfolderCfg"] = hotfolderCfg.toJson();
    o["afterTask"] = afterTask.toJson();
    o["shareDir"] = text(shareDir);
    o["taskSeq"] = taskSeq;
    // Starts as an explicit array so that an empty list is written as [] and not as null.
    OJson files = OJson::array();
    for (const QString& f : taskFiles) files.push_back(text(f));
    o["taskFiles"] = std::move(files);
    return QString::fromStdString(o.dump());
}

// Empty stays empty, which lets a loader see that no key is stored. The XOR result can hold
// arbitrary bytes, so Base64 turns it into ASCII that fits a JSON string: a key of 3 bytes becomes
// 4 characters.
QString encryptText(const QString& text) {
    if (text.isEmpty()) return {};
    return QString::fromLatin1(xorWithKey(text.toUtf8()).toBase64());
}

// Undoes encryptText in reverse order. Every failure gives the empty text, so a caller cannot tell
// a damaged key from an absent one.
QString decryptText(const QString& text) {
    const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || text.contains(QChar(0xFFFD)) ) return {};
    // Base64 text must be ASCII; anything else is not a stored key.
    for (QChar ch : text) if (ch.unicode() > 0x7F) return {};
    const QByteArray plain = xorWithKey(*decoded);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The conversion runs when the result is assigned to the QString, so hasError means something
    // only after this line.
    QString out = utf8.decode(plain);
    if (utf8.hasError()) return {};
    return out;
}

}  // namespace kovela
