/*
 * Feeds the log lines of MainState to a view by following two signals: logsAppended inserts rows
 * and logsReset resets the model. The text stays in the state, and m_rows is the count the views
 * know.
 */
#include "log_list_model.h"

namespace kovela {

LogListModel::LogListModel(MainState* state, QObject* parent)
    : QAbstractListModel(parent), m_state(state), m_rows(int(state->logs.size())) {
    connect(state, &MainState::logsAppended, this, [this](int first, int count) {
        // The last row is inclusive: first = 5 and count = 3 announce rows 5 to 7.
        beginInsertRows({}, first, first + count - 1);
        m_rows = int(m_state->logs.size());
        endInsertRows();
    });
    connect(state, &MainState::logsReset, this, [this] {
        beginResetModel();
        m_rows = int(m_state->logs.size());
        endResetModel();
    });
}

int LogListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_rows; }

QString LogListModel::levelText(const QString& level) {
    // Padding doesn't cut, so a level longer than 7 characters stays whole.
    return level.toUpper().leftJustified(7, QLatin1Char(' '));
}

QVariant LogListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows) return {};
    const LogItem& item = m_state->logs.at(index.row());
    switch (role) {
    case Qt::DisplayRole: return item.timeText() + ' ' + levelText(item.level) + ' ' + item.message;
    case TimeTextRole: return item.timeText();
    case LevelRole: return item.level;
    case MessageRole: return item.message;
    default: return {};
    }
}

}  // namespace kovela
