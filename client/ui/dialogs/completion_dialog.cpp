/*
 * Builds the closing summary of a task as a column of labelled figures, followed by the output
 * path and one closing button. A stopped task gets another title, a note on how to continue and a
 * row for the files left over. The dialog is returned unopened, and the caller runs it.
 */
#include "completion_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

#include "constants.h"
#include "info_row.h"

namespace kovela {

QDialog* makeCompletionDialog(const DrawingResultData& result, int recordCount, bool stopped, QWidget* parent) {
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QString::fromUtf8("completionDialog"));
    dialog->setWindowTitle(stopped ? QString::fromUtf8("任务已停止") : QString::fromUtf8("任务完成"));
    auto* layout = new QVBoxLayout(dialog);
    if (stopped) {
        auto* note = new QLabel(QString::fromUtf8("任务已按要求停止，以下为停止前完成的部分；未处理的文件可通过「断点续跑...」继续。"), dialog);
        note->setObjectName(QString::fromUtf8("stoppedNote"));
        note->setWordWrap(true);
        note->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(kColorWarning)));
        layout->addWidget(note);
    }
    layout->addWidget(infoRow(QString::fromUtf8("总文件"), QString::number(result.fileCount), dialog));
    layout->addWidget(infoRow(QString::fromUtf8("成功"), QString::number(result.successCount), dialog));
    layout->addWidget(infoRow(QString::fromUtf8("失败"), QString::number(result.failCount), dialog));
    if (stopped) {
        // Files that neither succeeded nor failed: 100 files with 60 successes and 5 failures
        // leave 35. The floor of 0 covers counts that add up to more than the total, such as 9 and
        // 2 out of 10. The explicit type gives both arguments of max the same type.
        const qint64 left = std::max<qint64>(0, result.fileCount - result.successCount - result.failCount);
        layout->addWidget(infoRow(QString::fromUtf8("未处理"), QString::number(left), dialog));
    }
    // The number of records comes from the caller, apart from the file counts in the result, so
    // the two need not match.
    layout->addWidget(infoRow(QString::fromUtf8("结果记录"), QString::number(recordCount) + QString::fromUtf8(" 条"), dialog));
    layout->addWidget(infoRow(QString::fromUtf8("所用时间"), result.elapsedText(), dialog));
    auto* path = new QLabel(QString::fromUtf8("输出路径：") + result.outputPath, dialog);
    path->setWordWrap(true);
    path->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(QLatin1String(kColorPending)));
    layout->addWidget(path);
    auto* buttons = new QDialogButtonBox(dialog);
    buttons->addButton(QString::fromUtf8("关 闭"), QDialogButtonBox::AcceptRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    layout->addWidget(buttons);
    return dialog;
}

}  // namespace kovela
