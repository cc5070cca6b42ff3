#pragma once

#include <QAbstractListModel>
#include <QPointer>
#include <QSet>
#include <QStringList>

class ScriptModel;

// The page list of the sidebar: one row per page of the script, identified by its position.
// It follows the script's own changes, so editing a page updates its row, and adding or
// deleting a page inserts or removes one row.
class PageListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { TitleRole = Qt::UserRole + 1, IsReadRole };

    explicit PageListModel(QObject* parent = nullptr);

    // The script to show; not owned.
    void setScript(const ScriptModel* script);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    void reset();
    void updateTitle(qint64 row);
    void insertRow(qint64 row);
    void removeRow(qint64 row);
    void updateReadMarks();

    QPointer<const ScriptModel> m_script;
    QStringList m_titles;
    QSet<qint64> m_readPages;
};
