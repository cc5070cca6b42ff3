#pragma once

#include <QPointer>
#include <QWidget>

class PageListModel;
class PageRowMotion;
class ScriptModel;
class QListView;
class QPushButton;

// The sidebar column: the page list, always with one row selected, and "Add Page" below it.
// It shows the script it is given, following the script's changes, and reports what the user
// asks for.
class PageSidebar : public QWidget {
    Q_OBJECT
public:
    explicit PageSidebar(QWidget* parent = nullptr);

    // The script to show; not owned.
    void setScript(const ScriptModel& script);

    QListView* list() const { return m_list; }
    PageListModel* model() const { return m_model; }
    // How the rows look while a change animates.
    PageRowMotion* motion() const { return m_motion; }
    QPushButton* addPageButton() const { return m_addButton; }
    // The context menu's actions for a row; empty while there are fewer than two pages.
    QList<QAction*> contextActions(int row);

signals:
    void pageChosen(qint64 index);
    void addPageRequested();
    void deletePageRequested(qint64 index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void selectRow(qint64 row);
    void followCurrentPage();
    void handleSelectionChanged();
    void showContextMenu(const QPoint& position);
    // Animates what follows as the change being made asks, or shows it at once.
    void animateChange();
    QStringList titles() const;

    QListView* m_list = nullptr;
    PageListModel* m_model = nullptr;
    QPushButton* m_addButton = nullptr;
    PageRowMotion* m_motion = nullptr;
    QStringList m_titlesBeforeRemoval;
    bool m_lastRowReadBeforeRemoval = false;
    QPointer<const ScriptModel> m_script;
    qint64 m_currentRow = 0;
    bool m_syncing = false;
};
