#pragma once
// The unfinished tasks the engine kept: one row each, to continue or discard.
#include <QDialog>
#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

#include "models/automation_replies.h"

namespace kovela {

using DiscardSnapshotOp = std::function<QCoro::Task<>(QString taskId)>;

class SnapshotDialog : public QDialog {
    Q_OBJECT
public:
    // How the dialog ended besides "关 闭".
    enum Outcome { Resume = 2, Discarded = 3 };

    SnapshotDialog(const QList<SnapshotInfo>& snapshots, DiscardSnapshotOp discard, QWidget* parent = nullptr);
    QCoro::Task<> discard(QString taskId);

Q_SIGNALS:
    // The row's task to continue and what to do with the file that ended it
    // ("skip", "retry"; empty when no file did); sent just before the dialog
    // ends with Resume (the dialog is gone by the time its runner looks at the outcome).
    void resumeChosen(const QString& taskId, const QString& failedFile);

private:
    QWidget* row(const SnapshotInfo& s);

    DiscardSnapshotOp m_discard;
};

}  // namespace kovela
