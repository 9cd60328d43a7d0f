#pragma once
#include <QString>

namespace kovela {

// Engine installation. For now: whether an engine is present at all.
class EngineDownloader {
public:
    // True when no engine can be found: not beside the client, not named by
    // KOVELA_ENGINE_EXE, no KOVELA_ENGINE_PY, and no kovela_engine/main.py in the
    // client's folder or its 7 ancestors.
    static bool isEngineMissing(const QString& clientDir);
    static bool isEngineMissing();
};

}  // namespace kovela
