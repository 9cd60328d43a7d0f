/*
 * Makes Chinese Qt's default locale and installs the qtbase translation from the first of two
 * folders that yields one.
 */
#include "ui_locale.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace kovela {

bool installUiLocale() {
    static QTranslator* s_installed = nullptr;
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    QLocale::setDefault(chinese);
    // A failed search leaves this null, so a later call looks again; after a success no second
    // translator is added.
    if (s_installed) return true;
    // Where Qt keeps them on this system, else beside the program (a deployed copy).
    const QString dirs[] = {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations"))};
    auto* translator = new QTranslator(QCoreApplication::instance());
    for (const QString& dir : dirs) {
        // The file name comes from the locale, such as qtbase_zh_CN.qm.
        if (translator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"), dir)
            && QCoreApplication::installTranslator(translator)) {
            s_installed = translator;
            return true;
        }
    }
    delete translator;
    return false;
}

}  // namespace kovela
