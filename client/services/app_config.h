#pragma once
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

#include "models/json_object.h"

namespace kovela {

// Every persistent user setting of the client, stored as one JSON text.
// Field order is the key order of the stored object.
struct AppConfig {
    QString themeMode = QStringLiteral("light");
    bool autoExpandLogOnError = true;
    QString defaultSavePath;
    bool recursiveScan = true;
    QString corruptedPolicy = QStringLiteral("warn");
    bool enableBom = false;
    bool bomPickLiveParse = false;
    QString odaPath;
    QString odaVersion = QStringLiteral("ACAD2018");
    qint64 odaTimeout = 120;
    qint64 odaRetries = 1;
    double ocrScale = 2.0;
    QString ocrLang = QStringLiteral("chi_sim+eng");
    bool ocrDenoise = true;
    bool ocrAutoCleanup = true;
    bool hashCache = false;
    bool bomPerFileSheet = false;
    qint64 concurrency = 1;
    bool rememberLastPath = true;
    QString lastExportPath;
    QString aiApiKey;  // clear text in memory only
    QString aiBaseUrl = QStringLiteral("https://api.openai.com/v1");
    QString aiModel = QStringLiteral("gpt-4o-mini");
    JsonObject hotfolderCfg;
    JsonObject afterTask;
    QString shareDir;
    qint64 taskSeq = 0;
    QStringList taskFiles;

    // Throws JsonTypeError on a value of the wrong kind; unknown keys are ignored.
    // The "aiApiKey" value is taken as stored (still obfuscated).
    static AppConfig fromJson(const OJson& o);
    // None when the text is not a JSON object; throws like fromJson.
    static std::optional<AppConfig> fromJsonText(const QString& text);
    // Compact JSON text with the keys in field order; `storedApiKey` is written
    // under "aiApiKey" (the obfuscated key, or empty when a credential store holds it).
    QString toJsonText(const QString& storedApiKey) const;
    // The same text with the key obfuscated.
    QString toJsonText() const;
};

QString encryptText(const QString& text);
QString decryptText(const QString& text);

}  // namespace kovela
