#include "converter_settings.h"

#include <nlohmann/json.hpp>

#include "json_read.h"
#include "services/app_config.h"

namespace kovela {

ConverterSettings ConverterSettings::fromConfig(const AppConfig& config) {
    return {config.odaPath, config.odaVersion, config.odaTimeout};
}

void ConverterSettings::addTo(OJson& body) const {
    body["oda_path"] = json::utf8(odaPath);
    body["oda_version"] = json::utf8(odaVersion);
    body["oda_timeout"] = odaTimeout;
}

}  // namespace kovela
