#pragma once
#include <QDateTime>
#include <QString>

#include "ojson.h"

namespace kovela {

// One log line: from the client itself or from the engine's task log.
struct LogItem {
    QDateTime time;
    QString level;
    QString message;

    static LogItem local(const QString& level, const QString& message);
    // Throws JsonTypeError when a present key has the wrong JSON type.
    static LogItem fromJson(const OJson& o);
    OJson toJson() const;

    QString timeText() const;      // 09:05:02
    QString fileTimeText() const;  // 2024-03-07 09:05:02
    QString line() const;          // [2024-03-07 09:05:02] [info] message
    QString dailyFileName() const; // 20240307.log
};

}  // namespace kovela
