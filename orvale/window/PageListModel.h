#pragma once

#include <QAbstractListModel>
#include <QSet>
#include <QStringList>

// The page list of the sidebar: one row per page, identified by its position, so editing
// a page's text updates its row in place.
class PageListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { TitleRole = Qt::UserRole + 1, IsReadRole };

    explicit PageListModel(QObject* parent = nullptr);

    // Takes the service's pages and read marks; resets only when the count changes.
    void sync(const QStringList& pages, const QSet<qint64>& readPages);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QStringList m_titles;
    QSet<qint64> m_readPages;
};
