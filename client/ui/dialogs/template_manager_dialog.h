#pragma once
// The template manager: lists the engine's templates of one kind, edits one as
// JSON text, saves it under a name and deletes it. Opened with open() and
// awaited; "关 闭" or Escape closes it.
#include <QDialog>
#include <QList>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

#include "services/engine_ops.h"
#include "template_config.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace kovela {

struct TemplateManagerOptions {
    std::optional<TemplateConfig> initialConfig;  // shown as two-space JSON, keys in order, non-ASCII as is
    QString initialName;
    std::function<void()> onStartRegionPick;  // "从预览框选" (only for the region kinds when set)
    std::function<void(QString)> snack;       // transient message ("模板\"name\"已保存")
    std::function<void(QString level, QString message)> log;  // a line in the run's log
};

class TemplateManagerDialog : public QDialog {
    Q_OBJECT
public:
    TemplateManagerDialog(TemplateLibrary library, QString title, QString kind, TemplateManagerOptions options,
                          QWidget* parent = nullptr);

    const QString& kind() const { return m_kind; }
    const QList<TemplateInfo>& templates() const { return m_templates; }
    const QString& selectedName() const { return m_selected; }
    QString errorText() const;
    // The engine's word on the last deletion (which copy went, which stays); empty when none.
    QString noteText() const;
    // What the anchor drop-down shows: the chosen label, or the red
    // "anchor 无效 / JSON 错误" when the editor text names no anchor.
    QString anchorShown() const;

    QLineEdit* nameEdit() const { return m_name; }
    QPlainTextEdit* editor() const { return m_editor; }
    QListWidget* templateList() const { return m_list; }
    QLabel* countLabel() const { return m_count; }
    QLabel* emptyLabel() const { return m_empty; }
    QComboBox* anchorCombo() const { return m_anchor; }            // none for "synonym"
    QCheckBox* liveParseCheck() const { return m_liveParse; }      // "bom" only
    QPushButton* refreshButton() const { return m_refreshButton; }
    QPushButton* newButton() const { return m_newButton; }
    QPushButton* pickButton() const { return m_pickButton; }       // none without a pick action
    QPushButton* deleteButton() const { return m_deleteButton; }
    QPushButton* closeButton() const { return m_closeButton; }
    QPushButton* saveButton() const { return m_saveButton; }

    // The dialog's actions; the buttons start them and tests may await them.
    QCoro::Task<> reload();
    QCoro::Task<> saveTemplate();
    QCoro::Task<> deleteSelected();
    void selectTemplate(int row);
    void newTemplate();
    void startRegionPick();
    void applyOcrAnchor(const QString& anchor);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildToolRow();
    QWidget* buildListBox();
    QWidget* buildEditor();
    void setError(const QString& text);
    void setNote(const QString& text);
    void growToFitMessages();
    void refreshList();
    void refreshAnchor();
    void refreshButtons();

    TemplateLibrary m_library;
    QString m_kind;
    TemplateManagerOptions m_options;
    QList<TemplateInfo> m_templates;
    QString m_selected;
    bool m_loadStarted = false;

    QLineEdit* m_name = nullptr;
    QPlainTextEdit* m_editor = nullptr;
    QListWidget* m_list = nullptr;
    QLabel* m_empty = nullptr;
    QLabel* m_count = nullptr;
    QLabel* m_error = nullptr;
    QLabel* m_note = nullptr;
    QComboBox* m_anchor = nullptr;
    QCheckBox* m_liveParse = nullptr;
    QPushButton* m_refreshButton = nullptr;
    QPushButton* m_newButton = nullptr;
    QPushButton* m_pickButton = nullptr;
    QPushButton* m_deleteButton = nullptr;
    QPushButton* m_closeButton = nullptr;
    QPushButton* m_saveButton = nullptr;
};

// Shows the manager for one kind over `context` and completes when it closes.
QCoro::Task<> showTemplateManagerDialog(QWidget* context, TemplateLibrary library, QString title, QString kind,
                                        TemplateManagerOptions options = {});

}  // namespace kovela
