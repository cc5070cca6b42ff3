#include "orvale/window/PageListModel.h"

#include "orvale/window/ContentView.h"

PageListModel::PageListModel(QObject* parent) : QAbstractListModel(parent) {}

void PageListModel::sync(const QStringList& pages, const QSet<qint64>& readPages)
{
    QStringList titles;
    titles.reserve(pages.size());
    for (const QString& page : pages)
        titles.append(ContentView::pageTitle(page));

    if (titles.size() != m_titles.size()) {
        beginResetModel();
        m_titles = titles;
        m_readPages = readPages;
        endResetModel();
        return;
    }
    const QSet<qint64> oldRead = m_readPages;
    m_readPages = readPages;
    for (int row = 0; row < titles.size(); ++row) {
        const bool readChanged = oldRead.contains(row) != readPages.contains(row);
        if (titles.at(row) != m_titles.at(row) || readChanged) {
            m_titles[row] = titles.at(row);
            emit dataChanged(index(row), index(row));
        }
    }
}

int PageListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_titles.size());
}

QVariant PageListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_titles.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole:
        return m_titles.at(index.row());
    case IsReadRole:
        return m_readPages.contains(index.row());
    case Qt::AccessibleTextRole:
        return QStringLiteral("%1. %2").arg(index.row() + 1).arg(m_titles.at(index.row()));
    default:
        return {};
    }
}
