#pragma once
#include <QDialog>
#include <QList>
#include <QStringList>

class QVBoxLayout;

namespace kovela {

// One kind of template a task can use.
struct TemplateKind {
    QString type;        // on the wire
    QString title;       // section title
    QStringList available;
    QStringList selected;  // working copy, in priority order
};

// Chooses and orders the templates of the four kinds. Works on copies; the
// caller takes them on "确 定".
class TaskTemplateDialog : public QDialog {
    Q_OBJECT
public:
    TaskTemplateDialog(QList<TemplateKind> kinds, QWidget* parent = nullptr);
    const QList<TemplateKind>& kinds() const { return m_kinds; }

    // Actions of the rows, also used by tests.
    void removeAt(int kind, int index);
    void moveUp(int kind, int index);
    void moveDown(int kind, int index);
    void add(int kind, const QString& name);
    QStringList addable(int kind) const;

private:
    void rebuild();
    void pickToAdd(int kind);

    QList<TemplateKind> m_kinds;
    QVBoxLayout* m_sections;
};

}  // namespace kovela
