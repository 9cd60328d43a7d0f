#pragma once
#include <QDialog>

class QLineEdit;

namespace kovela {

// "拆分导出": asks for the field whose values split the export into workbooks.
class SplitFieldDialog : public QDialog {
    Q_OBJECT
public:
    explicit SplitFieldDialog(QWidget* parent = nullptr);
    QLineEdit* fieldEdit() const { return m_field; }

private:
    QLineEdit* m_field;
};

}  // namespace kovela
