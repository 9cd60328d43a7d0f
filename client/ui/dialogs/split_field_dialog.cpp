/*
 * Shows a form with one line edit for a field name, prefilled with 材料, and a cancel and confirm
 * button that end the dialog through reject() and accept(). The text is not checked here, so a
 * caller can be handed an empty name.
 */
#include "split_field_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialog_blocks.h"

namespace kovela {

SplitFieldDialog::SplitFieldDialog(QWidget* parent) : QDialog(parent), m_field(new QLineEdit(QStringLiteral("材料"))) {
    setObjectName(QStringLiteral("splitFieldDialog"));
    setWindowTitle(QStringLiteral("拆分导出"));
    m_field->setObjectName(QStringLiteral("splitField"));
    auto* v = new QVBoxLayout(this);
    v->addWidget(new QLabel(QStringLiteral("按字段值拆分为多个 Excel 文件："), this));
    v->addWidget(dlgField(m_field, QStringLiteral("拆分字段名")));
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    QPushButton* ok = buttons->addButton(QStringLiteral("确 定"), QDialogButtonBox::AcceptRole);
    cancel->setObjectName(QStringLiteral("cancel"));
    ok->setObjectName(QStringLiteral("confirm"));
    // The default button answers Enter, so the prefilled name can be confirmed without touching
    // the mouse.
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    v->addWidget(buttons);
}

}  // namespace kovela
