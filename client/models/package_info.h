#pragma once
// What the download server publishes: the engine manifest and the client's
// update information, read from their JSON text.
#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace kovela {

struct EngineManifest {
    QString version;  // any JSON value in its text form; empty when missing or null
    QString url;      // empty when missing or null
    qint64 size = 0;  // bytes, a real number truncated; 0 = unknown
    QString sha256;   // as published (either case); empty when missing or null

    // A manifest body: nullopt when it is not UTF-8 JSON holding an object.
    // A member of the wrong JSON type throws JsonTypeError.
    static std::optional<EngineManifest> parse(const QByteArray& utf8);
};

struct UpdateInfo {
    std::optional<QString> version;
    std::optional<QString> url;  // "url", else "download_url"
    qint64 size = 0;
    std::optional<QString> sha256;
    std::optional<QString> changelog;
    bool force = false;  // only the JSON value true forces

    // Reads the members of an update-information text into `into`, in the order
    // version, url, size, sha256, changelog, force (a missing one is stored as
    // none); false at the first failure (not a JSON object, a member of the
    // wrong type), with the members read before it kept.
    static bool readInto(const QString& text, UpdateInfo& into);
};

}  // namespace kovela
