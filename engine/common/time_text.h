#pragma once
#include <string>

namespace kovela {

// ISO 8601 in UTC, e.g. 2024-03-07T09:05:02Z: unambiguous whatever the reader's zone.
std::string isoUtc(double epochSeconds);
// The same for the current time.
std::string nowIsoUtc();

}  // namespace kovela
