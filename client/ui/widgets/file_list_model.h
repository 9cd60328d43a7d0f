#pragma once
#include <QAbstractListModel>
#include <QColor>

namespace kovela {

class MainState;

// The task file list of the main state as a list model. The rows are read from
// the state when drawn, so a changed list costs no copy.
class FileListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { PathRole = Qt::UserRole + 1, StatusRole, SelectedRole };
    explicit FileListModel(MainState* state, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // The list changed: redraw in place when only the contents changed, so the
    // scroll position stays.
    void refresh();
    void rowChanged(int row);

    // The chip of a status: its label and its colour (`error` is the theme's error colour).
    static QString statusLabel(const QString& status);
    static QColor statusColor(const QString& status, const QColor& error);

private:
    MainState* m_state;
    int m_rows = 0;
};

}  // namespace kovela
