#pragma once
#include <QAbstractListModel>

#include "ui/main_state.h"

namespace kovela {

// The log lines of the main state as a list model; rows are appended, never rebuilt.
class LogListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { TimeTextRole = Qt::UserRole + 1, LevelRole, MessageRole };
    explicit LogListModel(MainState* state, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // "INFO   ": the level in upper case, padded to 7 characters.
    static QString levelText(const QString& level);

private:
    MainState* m_state;
    int m_rows = 0;
};

}  // namespace kovela
