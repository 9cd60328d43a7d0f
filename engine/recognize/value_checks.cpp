#include "recognize/value_checks.h"

#include "recognize/confidence.h"

namespace kovela::recognize {

namespace {

// A failed check leaves this share of the confidence: 0.85 → 0.43.
constexpr double kFailedCheckShare = 0.5;

}  // namespace

double weighValue(const std::string& field, std::string_view value, double base) {
    return valueFitsField(field, value) ? base : base * kFailedCheckShare;
}

}  // namespace kovela::recognize
