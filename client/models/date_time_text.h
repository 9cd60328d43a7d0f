#pragma once
// Local times as the logs and the result table show them, the same on every
// system locale.
#include <QDateTime>
#include <QString>

namespace kovela {

// "07" for 7: a number padded to two digits.
QString twoDigits(qint64 n);
// "2026-12-16 08:05:09".
QString dateTimeText(const QDateTime& t);

}  // namespace kovela
