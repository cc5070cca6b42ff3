/*
 * Keeps a copy of a script's page titles and read marks and serves it to views as a flat list.
 * setScript connects the script's signals to the private slots, each of which refreshes the copy
 * and announces the smallest change that covers it. data() answers from the copy alone, so the
 * copy must change together with the model signals for views to stay in step.
 */
#include "orvale/window/PageListModel.h"

#include "orvale/app/ScriptModel.h"
#include "orvale/window/ContentView.h"

PageListModel::PageListModel(QObject* parent) : QAbstractListModel(parent) {}

void PageListModel::setScript(const ScriptModel* script)
{
    // Otherwise the old script would go on changing rows that now belong to the new one.
    if (m_script)
        disconnect(m_script, nullptr, this, nullptr);
    m_script = script;
    if (script) {
        connect(script, &ScriptModel::pagesReset, this, &PageListModel::reset);
        connect(script, &ScriptModel::pageTextChanged, this, &PageListModel::updateTitle);
        connect(script, &ScriptModel::pageInserted, this, &PageListModel::insertRow);
        connect(script, &ScriptModel::pageRemoved, this, &PageListModel::removeRow);
        connect(script, &ScriptModel::readPagesChanged, this, &PageListModel::updateReadMarks);
    }
    // Also runs for a null script, which leaves the list empty.
    reset();
}

void PageListModel::reset()
{
    QStringList titles;
    if (m_script) {
        titles.reserve(m_script->pageCount());
        for (const QString& page : m_script->pages())
            titles.append(ContentView::pageTitle(page));
    }
    const QSet<qint64> readPages = m_script ? m_script->readPages() : QSet<qint64>();
    // The same number of rows: a changed row is updated, so the selection and scroll stay.
    if (titles.size() == m_titles.size()) {
        // The new marks are stored before any dataChanged, since a view may read them back during
        // the signal.
        const QSet<qint64> oldRead = std::exchange(m_readPages, readPages);
        for (int row = 0; row < titles.size(); ++row) {
            const bool readChanged = oldRead.contains(row) != readPages.contains(row);
            if (titles.at(row) != m_titles.at(row) || readChanged) {
                m_titles[row] = titles.at(row);
                emit dataChanged(index(row), index(row));
            }
        }
        return;
    }
    beginResetModel();
    m_titles = titles;
    m_readPages = readPages;
    endResetModel();
}

void PageListModel::updateTitle(qint64 row)
{
    if (!m_script || row < 0 || row >= m_titles.size())
        return;
    // An edit that leaves the title as it was emits nothing.
    const QString title = ContentView::pageTitle(m_script->pageText(row));
    if (title == m_titles.at(row))
        return;
    m_titles[row] = title;
    emit dataChanged(index(int(row)), index(int(row)));
}

void PageListModel::insertRow(qint64 row)
{
    // A row equal to the count is allowed here, as it appends; removeRow and updateTitle refuse
    // it.
    if (!m_script || row < 0 || row > m_titles.size())
        return;
    beginInsertRows({}, int(row), int(row));
    m_titles.insert(row, ContentView::pageTitle(m_script->pageText(row)));
    // Read marks are held by position, and an insertion shifts the later pages, so the whole set
    // is taken again. removeRow does the same.
    m_readPages = m_script->readPages();
    endInsertRows();
}

void PageListModel::removeRow(qint64 row)
{
    if (!m_script || row < 0 || row >= m_titles.size())
        return;
    beginRemoveRows({}, int(row), int(row));
    m_titles.removeAt(row);
    m_readPages = m_script->readPages();
    endRemoveRows();
}

void PageListModel::updateReadMarks()
{
    if (!m_script)
        return;
    // Compares the old and new sets row by row: going from {0} to {0, 1} announces row 1 only.
    const QSet<qint64> oldRead = std::exchange(m_readPages, m_script->readPages());
    for (int row = 0; row < m_titles.size(); ++row) {
        if (oldRead.contains(row) != m_readPages.contains(row))
            emit dataChanged(index(row), index(row), {IsReadRole});
    }
}

int PageListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: rows have no children.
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
        // Row 0 is read out as "1. " and its title. The title goes in last, so a "%1" within it is
        // left as text.
        return QStringLiteral("%1. %2").arg(index.row() + 1).arg(m_titles.at(index.row()));
    default:
        return {};
    }
}
