#pragma once
#include <QString>

#include "build_settings.h"

namespace kovela {

inline constexpr auto kVersion = KOVELA_VERSION;
inline const QString kAppName = QStringLiteral("CADKovela");
inline const QString kWindowTitle = QStringLiteral("CADKovela V" KOVELA_VERSION);
inline const QString kPreferenceOrg = QStringLiteral("CADKovela");
inline const QString kPreferenceApp = QStringLiteral("cadkovela");

// Obfuscation key of the stored API key; a build setting (see client/CMakeLists.txt).
inline constexpr auto kObfuscationKey = KOVELA_OBFUSCATION_KEY;

// Shared colours, the only spelling of each: green success, amber warning,
// orange low confidence and work in progress (a processing file, a warning
// line of the log, a diagnosis), teal cached, grey pending, notes and defaults.
inline constexpr auto kColorSuccess = "#2E7D32";
inline constexpr auto kColorWarning = "#AF6800";
inline constexpr auto kColorOrange = "#F57C00";
inline constexpr auto kColorLowConfidence = kColorOrange;
inline constexpr auto kColorInProgress = kColorOrange;
inline constexpr auto kColorCached = "#00838F";
inline constexpr auto kColorPending = "#9E9E9E";
inline constexpr auto kSeedLight = "#1565C0";
inline constexpr auto kSeedDark = "#64B5F6";

// Bytes in a mebibyte, for the download sizes shown as "MB".
inline constexpr double kMiB = 1048576.0;

// Where the engine manifest and the update information are published; the
// environment variables override the built-in addresses whenever they are set.
QString engineManifestUrl();
QString updateInfoUrl();

// The maker's web address behind the status-bar link.
inline const QString kWebsite = QStringLiteral("https://cadkovela.example.com");

}  // namespace kovela

namespace kovela {

// Where the drawing converter for DWG files is published (named in the usage guide).
inline const QString kOdaPublisherUrl = QStringLiteral("https://www.opendesign.com/guestfiles/oda_file_converter");

}  // namespace kovela
