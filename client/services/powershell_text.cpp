/*
 * Doubles apostrophes before adding the outer pair: it's becomes 'it''s'.
 */
#include "powershell_text.h"

namespace kovela {

QString psQuoted(const QString& text) {
    QString out = text;
    out.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

}  // namespace kovela
