#pragma once
// The hot-folder and after-task settings: stored in the application
// configuration as JSON objects and sent to the engine as they are.
#include <QString>

#include "json_object.h"

namespace kovela {

// The watched folder and what happens to what arrives in it.
struct HotFolderConfig {
    QString folder;
    bool recursive = false;
    QString outputDir;
    QString successDir;
    QString failDir;
    QString exportFormat = QStringLiteral("excel");
    bool enableBom = false;
    QString parsingMode = QStringLiteral("attribute_block");

    // Absent members take their defaults; only the JSON value true switches a flag on;
    // a member of another kind reads as absent.
    static HotFolderConfig fromStored(const JsonObject& stored);
    // Every member in its fixed order, texts trimmed.
    JsonObject toJson() const;
};

// File actions the engine runs when a task ends.
struct AfterTaskConfig {
    QString copySuccessDir;
    QString moveFailDir;
    bool renameByDrawing = false;

    static AfterTaskConfig fromStored(const JsonObject& stored);
    // `stored` with the three members set (texts trimmed); its other members stay as they are.
    JsonObject mergedInto(const JsonObject& stored) const;
};

}  // namespace kovela
