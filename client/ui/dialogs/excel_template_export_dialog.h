#pragma once
#include <QDialog>
#include <functional>
#include <qcoro/qcorotask.h>

#include "services/engine_ops.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kovela {

class Prompter;

// "按 Excel 模板导出": the user's template workbook, the output file and whether
// to add the BOM sheet. "导 出" asks the engine and closes on its answer; a failed
// request keeps the dialog open with the error in its red line.
class ExcelTemplateExportDialog : public QDialog {
    Q_OBJECT
public:
    ExcelTemplateExportDialog(ExportOperation exportResult, Prompter* prompter, QString taskId,
                              std::function<void(QString)> snack, QWidget* parent = nullptr);

    QLineEdit* templateEdit() const { return m_template; }
    QLineEdit* outputEdit() const { return m_output; }
    QCheckBox* bomCheck() const { return m_withBom; }
    QString errorText() const;

    QCoro::Task<> chooseOutput();
    QCoro::Task<> exportNow();

private:
    void setError(const QString& text);

    ExportOperation m_exportResult;
    Prompter* m_prompter;
    QString m_taskId;
    std::function<void(QString)> m_snack;
    QLineEdit* m_template;
    QLineEdit* m_output;
    QCheckBox* m_withBom;
    QLabel* m_error;
};

// Opens the dialog over `parent` for the given task and completes when it closes;
// the outcome is announced through `snack`.
QCoro::Task<> showExcelTemplateExportDialog(QWidget* parent, ExportOperation exportResult, Prompter* prompter,
                                            QString taskId, std::function<void(QString)> snack);

}  // namespace kovela
