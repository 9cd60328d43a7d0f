#include "log_item.h"

#include <cmath>

#include "json_read.h"

namespace kovela {

static QString two(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

LogItem LogItem::local(const QString& level, const QString& message) {
    return {QDateTime::currentDateTime(), level, message};
}

LogItem LogItem::fromJson(const QJsonObject& o) {
    LogItem item;
    const QJsonValue t = o.value(QStringLiteral("time"));
    if (json::absent(t)) {
        item.time = QDateTime::currentDateTime();
    } else if (t.isDouble()) {
        item.time = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::trunc(t.toDouble()))).toLocalTime();
    } else {
        throw JsonTypeError(QStringLiteral("time"));
    }
    item.level = json::strictText(o, QStringLiteral("level"), QStringLiteral("info"));
    item.message = json::strictText(o, QStringLiteral("message"));
    return item;
}

QJsonObject LogItem::toJson() const {
    return {{QStringLiteral("time"), static_cast<double>(time.toMSecsSinceEpoch())},
            {QStringLiteral("level"), level},
            {QStringLiteral("message"), message}};
}

QString LogItem::timeText() const {
    const QTime t = time.time();
    return two(t.hour()) + ':' + two(t.minute()) + ':' + two(t.second());
}

QString LogItem::fileTimeText() const {
    const QDate d = time.date();
    return QString::number(d.year()) + '-' + two(d.month()) + '-' + two(d.day()) + ' ' + timeText();
}

QString LogItem::line() const {
    return '[' + fileTimeText() + "] [" + level + "] " + message;
}

QString LogItem::dailyFileName() const {
    const QDate d = time.date();
    return QString::number(d.year()) + two(d.month()) + two(d.day()) + QStringLiteral(".log");
}

}  // namespace kovela
