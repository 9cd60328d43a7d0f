#pragma once
#include <QFrame>
#include <QList>
#include <QStringList>
#include <functional>
#include <qcoro/qcorotask.h>

#include "models/file_entry.h"

class QCheckBox;
class QLabel;
class QListView;
class QMenu;
class QPushButton;
class QStackedWidget;

namespace kovela {

class FileListModel;
class MainState;
class Prompter;

// The task file list pane. It shows the state's entries and hands every change
// of the list to onChanged as a new list; the owner stores, redraws and saves it.
class FileListPanel : public QFrame {
    Q_OBJECT
public:
    FileListPanel(MainState* state, Prompter* prompter, QWidget* parent = nullptr);

    std::function<void(QList<FileEntry>)> onChanged;
    std::function<void(bool)> onRecursiveChanged;
    std::function<void(const FileEntry&)> onOpen;
    // The transient message bar of the window.
    std::function<void(const QString&)> onMessage;

    QStringList allowedExtensions{QStringLiteral(".dxf"), QStringLiteral(".dwg"), QStringLiteral(".pdf")};

    // Operations behind the buttons, menus and drops.
    QCoro::Task<> _addFiles();
    QCoro::Task<> _addFolder();
    void _addPaths(const QStringList& paths, bool fromFolder = false);
    void _removeSelected();
    void _clearAll();
    void _selectAll();
    void _selectNone();
    // Both menus are popped up without blocking and delete themselves when closed.
    QMenu* _showListContextMenu(const QPoint& globalPos);
    QMenu* _showItemContextMenu(const QPoint& globalPos, int index);
    void _openFile(const QString& path);
    void _openFolder(const QString& path);
    // A click on an entry: flips its tick and shows it in the preview.
    void toggleEntry(int row);

    bool isDragging() const { return m_dragging; }
    QListView* listView() const { return m_list; }
    QString countText() const;
    QString removeButtonText() const;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void setDragging(bool on);
    void setSelected(int row, bool on);
    QList<FileEntry> rebuilt(bool selected) const;
    void emitChanged(QList<FileEntry> list);
    void showMenuAt(const QPoint& viewportPos);

    MainState* m_state;
    Prompter* m_prompter;
    FileListModel* m_model;
    QLabel* m_count;
    QPushButton* m_remove;
    QCheckBox* m_recursive;
    QStackedWidget* m_body;
    QListView* m_list;
    bool m_dragging = false;
};

}  // namespace kovela
