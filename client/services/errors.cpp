/*
 * Gives the text of an exception, sparing a KovelaError the UTF-8 round trip.
 */
#include "errors.h"

namespace kovela {

QString errorText(const std::exception& e) {
    if (const auto* k = dynamic_cast<const KovelaError*>(&e)) return k->message();
    return QString::fromUtf8(e.what());
}

}  // namespace kovela
