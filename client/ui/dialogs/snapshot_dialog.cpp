/*
 * Lists unfinished tasks in a scrolling column and ends as soon as one of them is continued or
 * discarded. Continuing emits the task id with the choice made for the file that stopped it, then
 * closes with Resume. Discarding waits for the operation passed in and closes with Discarded only
 * if that did not throw. The dialog never edits its list, so a caller who wants to show the
 * remaining tasks opens a new one.
 */
#include "snapshot_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "constants.h"
#include "dialog_blocks.h"

namespace kovela {

namespace {

// What may be done with the file that ended a task, in the words of the row.
QString failedFileLabel(const QString& choice) {
    // Any value other than "retry" gets the skip wording. The label is for display only; the combo
    // box keeps the raw value as item data, and that is what the signal carries.
    return choice == QLatin1String("retry") ? QStringLiteral("重新解析") : QStringLiteral("跳过（记为失败）");
}

}  // namespace

SnapshotDialog::SnapshotDialog(const QList<SnapshotInfo>& snapshots, DiscardSnapshotOp discard, QWidget* parent)
    : QDialog(parent), m_discard(std::move(discard)) {
    setObjectName(QStringLiteral("snapshotDialog"));
    setWindowTitle(QStringLiteral("断点续跑：未完成任务"));
    auto* outer = new QVBoxLayout(this);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("snapshotList"));
    scroll->setWidgetResizable(true);
    scroll->setFixedSize(480, 260);
    auto* content = new QWidget(scroll);
    auto* rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (int i = 0; i < snapshots.size(); ++i) {
        // The divider goes above each row but the first, so three tasks get two lines and a single
        // task gets none.
        if (i > 0) {
            auto* line = new QFrame(content);
            line->setFrameShape(QFrame::HLine);
            line->setFrameShadow(QFrame::Plain);
            line->setForegroundRole(QPalette::Mid);
            rows->addWidget(line);
        }
        rows->addWidget(row(snapshots[i]));
    }
    // The stretch takes the spare height, so a few rows stay together at the top instead of
    // spreading over the 260 pixels.
    rows->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll);
    auto* buttons = new QDialogButtonBox(this);
    auto* close = buttons->addButton(QStringLiteral("关 闭"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("closeButton"));
    // The click is connected directly to reject(); the button box's own rejected signal is not
    // used here. Closing this way yields QDialog's Rejected, which is 0.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    outer->addWidget(buttons);
}

// Builds one row without a parent; the constructor's layout takes it over when the row is added.
// The object name contains the task id, which tells the rows apart.
QWidget* SnapshotDialog::row(const SnapshotInfo& s) {
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("snapshot_") + s.taskId);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(10, 8, 10, 8);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new QLabel(s.title(), w);
    title->setObjectName(QStringLiteral("title"));
    title->setFont(monospaceFont(11));
    title->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* subtitle = new QLabel(s.subtitle(), w);
    subtitle->setObjectName(QStringLiteral("subtitle"));
    subtitle->setForegroundRole(QPalette::PlaceholderText);
    texts->addWidget(title);
    texts->addWidget(subtitle);
    // What continuing will do with the file that ended the task, or why it cannot.
    if (!s.resumeNote.isEmpty()) {
        auto* note = new QLabel(s.resumeNote, w);
        note->setObjectName(QStringLiteral("resumeNote"));
        note->setTextFormat(Qt::PlainText);
        note->setWordWrap(true);
        note->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(kColorWarning)));
        texts->addWidget(note);
    }
    // Stays null when no file ended the task. The resume handler below captures the pointer and
    // sends an empty choice in that case.
    QComboBox* choice = nullptr;
    if (!s.abortingFile.isEmpty()) {
        auto* line = new QHBoxLayout;
        line->setSpacing(6);
        auto* caption = new QLabel(QStringLiteral("导致终止的文件："), w);
        choice = new QComboBox(w);
        choice->setObjectName(QStringLiteral("failedFileChoice"));
        for (const QString& c : s.failedFileChoices) choice->addItem(failedFileLabel(c), c);
        // findData() gives -1 for a default that is not among the choices, and max() turns that
        // into the first entry. With the choices "retry" and "skip", the default "skip" selects
        // index 1, while an unlisted default selects index 0.
        choice->setCurrentIndex(std::max(0, choice->findData(s.failedFileDefault)));
        choice->setToolTip(s.abortingFile);
        line->addWidget(caption);
        line->addWidget(choice);
        line->addStretch(1);
        texts->addLayout(line);
    }
    h->addLayout(texts, 1);
    auto* resume = new QPushButton(QStringLiteral("继续"), w);
    resume->setObjectName(QStringLiteral("resumeButton"));
    auto* drop = new QPushButton(QStringLiteral("丢弃"), w);
    drop->setObjectName(QStringLiteral("discardButton"));
    // Copied because s refers to the caller's list, which need not exist any more when a button is
    // clicked.
    const QString id = s.taskId;
    connect(resume, &QPushButton::clicked, this, [this, id, choice] {
        Q_EMIT resumeChosen(id, choice ? choice->currentData().toString() : QString());
        // Ends with the code 2, distinct from QDialog's own 0 and 1, so the runner can tell it
        // from a plain close.
        done(Resume);
    });
    connect(drop, &QPushButton::clicked, this, [this, id] { discard(id); });
    h->addWidget(resume);
    h->addWidget(drop);
    return w;
}

// The id is taken by value, so the coroutine keeps its own copy while it waits. The flag is set
// only after the wait returned normally, and the dialog is closed outside the try block.
QCoro::Task<> SnapshotDialog::discard(QString taskId) {
    QPointer<SnapshotDialog> self(this);
    bool discarded = false;
    try {
        co_await m_discard(taskId);
        discarded = true;
    } catch (const std::exception&) {
        // A refused discard leaves the dialog as it is, without a message.
    }
    // The dialog may have been closed and deleted while the discard was running, so it is tested
    // before done() is called.
    if (self && discarded) done(Discarded);
}

}  // namespace kovela
