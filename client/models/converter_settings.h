#pragma once
// The DWG converter a request names: the configured ODA File Converter (its
// path, the DXF version it writes, its time-out). Tasks, drawing previews and
// region texts all send it, so each request says which converter reads its
// DWG and the engine keeps none from an earlier request.
#include <QString>

#include "ojson.h"

namespace kovela {

struct AppConfig;

struct ConverterSettings {
    QString odaPath;  // empty: the engine's built-in DWG reader
    QString odaVersion = QStringLiteral("ACAD2018");
    qint64 odaTimeout = 120;  // seconds

    static ConverterSettings fromConfig(const AppConfig& config);
    // Adds "oda_path", "oda_version" and "oda_timeout", in that order.
    void addTo(OJson& body) const;
};

}  // namespace kovela
