#pragma once
// The application-wide settings: look, scanning and export defaults, the DWG
// converter, local OCR and engine concurrency. The dialog edits its own copy;
// nothing reaches the configuration before "保 存".
#include <QDialog>
#include <functional>
#include <qcoro/qcorotask.h>

#include "services/app_config.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QLabel;
class QTabWidget;

namespace kovela {

class Prompter;

class GlobalSettingsDialog : public QDialog {
    Q_OBJECT
public:
    GlobalSettingsDialog(const AppConfig& config, Prompter* prompter, QWidget* parent = nullptr);

    // Copies the controls into `config`: texts trimmed, numbers parsed with
    // their fall-backs (120, 1, 1, 2.0), no range checked.
    void applyTo(AppConfig& config) const;

    // "2.0" for 2, "1.5" for 1.5: the shortest text that reads back the same, with a decimal point.
    static QString scaleText(double scale);
    static qint64 integerOr(const QString& text, qint64 fallback);
    static double realOr(const QString& text, double fallback);
    // What is out of range among the numbers, as the red line says it; empty when all fit.
    QString rangeProblem() const;

private:
    QTabWidget* m_tabs;
    QComboBox* m_theme = nullptr;
    QCheckBox* m_autoExpandLog;
    QLineEdit* m_defaultSavePath;
    QCheckBox* m_recursiveScan;
    QComboBox* m_corruptedPolicy = nullptr;
    QCheckBox* m_bomPerFileSheet;
    QLineEdit* m_odaPath;
    QComboBox* m_odaVersion = nullptr;
    QLineEdit* m_odaTimeout;
    QLineEdit* m_odaRetries;
    QLineEdit* m_ocrScale;
    QLineEdit* m_ocrLang;
    QCheckBox* m_ocrDenoise;
    QCheckBox* m_ocrAutoCleanup;
    QLineEdit* m_concurrency;
    QLabel* m_error = nullptr;
    QCheckBox* m_hashCache;
};

// Shows the dialog over the live configuration; on "保 存" copies, saves (the
// theme then changes at once) and calls `confirmSaved`.
QCoro::Task<> showGlobalSettingsDialog(Prompter* prompter, std::function<void()> confirmSaved);

}  // namespace kovela
