#pragma once
// The dialogs of the AI check and of template generation: the list of
// suspicious values, and the field the title-block texts are pasted into.
#include <QDialog>
#include <QList>

#include "models/ai_replies.h"

class QPlainTextEdit;

namespace kovela {

// "AI 校验结果": one row per issue, or "未发现疑似错误"; closed with "知道了".
// A non-empty `warning` (records left unchecked) stands above them.
QDialog* buildAiIssuesDialog(const QList<AiIssue>& issues, const QString& warning = {}, QWidget* parent = nullptr);

// "AI 生成标题栏模板": accepted through "生成".
class AiTemplatePasteDialog : public QDialog {
    Q_OBJECT
public:
    explicit AiTemplatePasteDialog(QWidget* parent = nullptr);
    QPlainTextEdit* editor() const { return m_editor; }
    QString text() const;

private:
    QPlainTextEdit* m_editor;
};

}  // namespace kovela
