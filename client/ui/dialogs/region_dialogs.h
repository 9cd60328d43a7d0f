#pragma once
// The small dialogs of picking a region on the preview: what the region holds,
// how it is anchored, the wait while the engine reads it.
#include <QColor>
#include <QList>
#include <QString>
#include <memory>

class QDialog;
class QWidget;

namespace kovela {

struct RegionNote {
    QString text;
    QColor color;
};

struct RegionConfirmContent {
    QString title;
    QString body;                 // plain text, line breaks kept
    QList<RegionNote> notes;      // coloured lines below the body
    QString secondary;            // rejects ("重新框选")
    QString primary;              // accepts
};

// Accepted on the primary button; rejected by the other one, Esc or closing.
QDialog* regionConfirmDialog(QWidget* parent, const RegionConfirmContent& content);
// The anchor choice; `choice` follows the selected radio button (starts "lt_pct").
QDialog* anchorDialog(QWidget* parent, std::shared_ptr<QString> choice);
// A spinner with the wait text; it cannot be dismissed by the user.
QDialog* regionProgressDialog(QWidget* parent);

}  // namespace kovela
