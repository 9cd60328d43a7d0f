// Saves the configuration over and over until it is killed: generation after
// generation (see config_generation.h), through the client's own ConfigManager,
// into the given settings file. Prints "saved <g>" once each save returned.
//
//   config_saver <settings.ini> config|files <first generation>
#include <QCoreApplication>
#include <cstdio>
#include <exception>

#include "config_generation.h"
#include "services/config_manager.h"
#include "support/test_support.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 4) return 2;
    using namespace kovela;
    const auto part = QByteArray(argv[2]) == "files" ? test::SavedPart::FileList : test::SavedPart::Config;
    ConfigManager& manager = ConfigManager::instance();
    manager.setSettingsFile(QString::fromLocal8Bit(argv[1]));
    manager.setCredentialStore(nullptr);
    for (qint64 g = QByteArray(argv[3]).toLongLong();; ++g) {
        manager.config = test::configGeneration(part, g);
        try {
            test::wait(manager.save());
        } catch (const std::exception& e) {
            std::fprintf(stdout, "failed %lld %s\n", static_cast<long long>(g), e.what());
            std::fflush(stdout);
            return 1;
        }
        std::fprintf(stdout, "saved %lld\n", static_cast<long long>(g));
        std::fflush(stdout);
    }
}
