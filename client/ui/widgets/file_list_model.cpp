/*
 * Presents the file list held by MainState to a view, reading entries live but keeping its own row
 * count. That count changes only between beginResetModel and endResetModel, so whoever alters the
 * number of files must have refresh() called before the view learns of it.
 */
#include "file_list_model.h"

#include "constants.h"
#include "ui/main_state.h"

namespace kovela {

FileListModel::FileListModel(MainState* state, QObject* parent)
    : QAbstractListModel(parent), m_state(state), m_rows(int(state->files.size())) {}

int FileListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_rows; }

QVariant FileListModel::data(const QModelIndex& index, int role) const {
    // Checks the live list, not m_rows: if 5 files shrink to 2 before refresh(), rows 2 to 4 yield
    // an empty value instead of reading past the end.
    if (!index.isValid() || index.row() >= m_state->files.size()) return {};
    const FileEntry& e = m_state->files.at(index.row());
    switch (role) {
    case Qt::DisplayRole: return e.name();
    case Qt::ToolTipRole:
    case PathRole: return e.path;
    case StatusRole: return e.status;
    case SelectedRole: return e.selected;
    case Qt::CheckStateRole: return e.selected ? Qt::Checked : Qt::Unchecked;
    default: return {};
    }
}

void FileListModel::refresh() {
    const int rows = int(m_state->files.size());
    // Equal length counts as changed contents, even if the entries are different files. With 0
    // rows there is no valid index to signal.
    if (rows == m_rows) {
        if (rows > 0) Q_EMIT dataChanged(index(0), index(rows - 1));
        return;
    }
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

void FileListModel::rowChanged(int row) {
    if (row >= 0 && row < m_rows) Q_EMIT dataChanged(index(row), index(row));
}

QString FileListModel::statusLabel(const QString& status) {
    if (status == QLatin1String("processing")) return QStringLiteral("解析中");
    if (status == QLatin1String("done")) return QStringLiteral("完成");
    if (status == QLatin1String("cached")) return QStringLiteral("缓存");
    if (status == QLatin1String("error")) return QStringLiteral("失败");
    // An unknown or empty status is labelled as pending; statusColor falls back the same way.
    return QStringLiteral("待处理");
}

QColor FileListModel::statusColor(const QString& status, const QColor& error) {
    if (status == QLatin1String("processing")) return QColor(QLatin1String(kColorInProgress));
    if (status == QLatin1String("done")) return QColor(QLatin1String(kColorSuccess));
    if (status == QLatin1String("cached")) return QColor(QLatin1String(kColorCached));
    if (status == QLatin1String("error")) return error;
    return QColor(QLatin1String(kColorPending));
}

}  // namespace kovela
