/*
 * Builds log entries from the client's own messages or from JSON, and renders them for display,
 * for log file lines and back to JSON. The time is held as local time, and the clock text, line
 * prefix and daily file name all derive from it.
 */
#include "log_item.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "date_time_text.h"
#include "json_read.h"

namespace kovela {

LogItem LogItem::local(const QString& level, const QString& message) {
    return {QDateTime::currentDateTime(), level, message};
}

LogItem LogItem::fromJson(const OJson& o) {
    LogItem item;
    const auto t = o.find("time");
    // An entry without a time is stamped with the moment it is read.
    if (t == o.end() || t->is_null()) {
        item.time = QDateTime::currentDateTime();
    } else if (t->is_number()) {
        // Epoch milliseconds may arrive as integer or real; a fraction is cut, so 1500.9 becomes
        // 1500.
        item.time = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::trunc(t->get<double>()))).toLocalTime();
    } else {
        throw JsonTypeError(QStringLiteral("time"));
    }
    item.level = json::strictText(o, "level", QStringLiteral("info"));
    item.message = json::strictText(o, "message");
    return item;
}

OJson LogItem::toJson() const {
    OJson o = OJson::object();
    o["time"] = static_cast<double>(time.toMSecsSinceEpoch());
    o["level"] = level.toStdString();
    o["message"] = message.toStdString();
    return o;
}

QString LogItem::timeText() const {
    const QTime t = time.time();
    return twoDigits(t.hour()) + ':' + twoDigits(t.minute()) + ':' + twoDigits(t.second());
}

QString LogItem::fileTimeText() const { return dateTimeText(time); }

QString LogItem::line() const {
    return '[' + fileTimeText() + "] [" + level + "] " + message;
}

QString LogItem::dailyFileName() const {
    // Uses the entry's own date, so a line read after midnight still names its own day's file.
    const QDate d = time.date();
    return QString::number(d.year()) + twoDigits(d.month()) + twoDigits(d.day()) + QStringLiteral(".log");
}

}  // namespace kovela
