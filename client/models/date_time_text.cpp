/*
 * Builds date texts from single numbers, so no locale's date format can change them.
 */
#include "date_time_text.h"

namespace kovela {

// Two is a minimum width: 105 stays "105".
QString twoDigits(qint64 n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

QString dateTimeText(const QDateTime& t) {
    const QDate d = t.date();
    const QTime tm = t.time();
    return QString::number(d.year()) + '-' + twoDigits(d.month()) + '-' + twoDigits(d.day()) + ' ' +
           twoDigits(tm.hour()) + ':' + twoDigits(tm.minute()) + ':' + twoDigits(tm.second());
}

}  // namespace kovela
