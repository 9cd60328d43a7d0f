#pragma once
// The prompt seam answered by real dialogs, opened without nested event loops
// and awaited.
#include <QString>
#include <QStringList>
#include <QDialog>
#include <QWidget>
#include <QPointer>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include "services/prompter.h"

namespace kovela {

class DialogPrompter : public Prompter {
public:
    explicit DialogPrompter(QWidget* parent) : m_parent(parent) {}
    QCoro::Task<std::optional<QStringList>> openFiles(QString title, QStringList extensions, QString startDir) override;
    QCoro::Task<std::optional<QString>> openFile(QString title, QStringList extensions, QString startDir) override;
    QCoro::Task<std::optional<QString>> pickFolder(QString title, QString startDir) override;
    QCoro::Task<std::optional<QString>> saveFile(QString title, QString suggestedName, QStringList extensions) override;
    QCoro::Task<> message(QString title, QString text, QString button) override;
    QCoro::Task<bool> confirm(QString title, QString text, QString noLabel, QString yesLabel) override;
    QCoro::Task<int> run(QDialog* dialog) override;

private:
    QPointer<QWidget> m_parent;
};

// Where a picker opens: the last used folder when it still exists, else the
// user's documents folder (else home), never the working directory.
QString pickerStartFolder(const QString& lastUsed);

// "*.a *.b" filter text for a list of extensions without dots.
QString extensionFilter(const QStringList& extensions);

}  // namespace kovela
