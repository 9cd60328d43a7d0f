#include "json_read.h"

#include <QLocale>
#include <cmath>

namespace kovela::json {

QString numberText(double d) {
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15) return QString::number(static_cast<qint64>(d));
    return QString::number(d, 'g', QLocale::FloatingPointShortest);
}

}  // namespace kovela::json
