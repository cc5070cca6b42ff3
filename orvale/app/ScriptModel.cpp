/*
 * Holds the script's state and announces each change after storing it, so a slot sees the new
 * values. Page edits emit their specific signal first and pagesChanged second. The setters store
 * what they get without comparing, so setting an equal value notifies again.
 */
#include "orvale/app/ScriptModel.h"

#include "orvale/core/TextRules.h"

ScriptModel::ScriptModel(QObject* parent) : QObject(parent) {}

QString ScriptModel::pageText(qint64 index) const
{
    if (index < 0 || index >= m_pages.size())
        return {};
    return m_pages.at(index);
}

bool ScriptModel::hasUnsavedChanges() const
{
    return !canonicallyEqual(m_pages, m_savedPages);
}

std::optional<qint64> ScriptModel::nextPageIndex() const
{
    // The index is stored unchecked, so i >= 1 stops the search when the current index is
    // negative.
    for (qint64 i = m_currentPageIndex + 1; i >= 1 && i < m_pages.size(); ++i) {
        if (!isBlank(m_pages.at(i)))
            return i;
    }
    return std::nullopt;
}

bool ScriptModel::hasNextPage() const
{
    return nextPageIndex().has_value();
}

void ScriptModel::setPages(const QStringList& pages)
{
    m_pages = pages;
    emit pagesReset();
    emit pagesChanged();
}

void ScriptModel::setPageText(qint64 index, const QString& text)
{
    if (index < 0 || index >= m_pages.size())
        return;
    m_pages[index] = text;
    emit pageTextChanged(index);
    emit pagesChanged();
}

void ScriptModel::addPage()
{
    m_pages.append(QString());
    const qint64 index = m_pages.size() - 1;
    emit pageInserted(index);
    emit pagesChanged();
    // Moved only after pageInserted, so views already have the row when it becomes current.
    setCurrentPageIndex(index);
}

void ScriptModel::deletePage(qint64 index)
{
    if (m_pages.size() <= 1 || index < 0 || index >= m_pages.size())
        return;
    m_pages.removeAt(index);
    // With three pages and page 1 current, deleting page 0 gives 0, the same text. Deleting the
    // last page while it is current gives the new last page.
    qint64 current = m_currentPageIndex;
    if (current >= m_pages.size())
        current = m_pages.size() - 1;
    else if (index < current)
        --current;
    emit pageRemoved(index);
    emit pagesChanged();
    // Sent even when the number is unchanged, since another text may now stand at it.
    setCurrentPageIndex(current);
}

void ScriptModel::setCurrentPageIndex(qint64 index)
{
    m_currentPageIndex = index;
    emit currentPageIndexChanged();
}

void ScriptModel::setReadPages(const QSet<qint64>& pages)
{
    m_readPages = pages;
    emit readPagesChanged();
}

void ScriptModel::markRead(qint64 index)
{
    m_readPages.insert(index);
    emit readPagesChanged();
}

void ScriptModel::setCurrentFileURL(const QUrl& url)
{
    m_currentFileURL = url;
    emit currentFileURLChanged();
}

void ScriptModel::setSavedPages(const QStringList& pages)
{
    m_savedPages = pages;
    emit savedPagesChanged();
}

void ScriptModel::replaceDocument(const QStringList& pages, const QUrl& fileUrl)
{
    setPages(pages);
    setSavedPages(pages);
    setCurrentPageIndex(0);
    setReadPages({});
    setCurrentFileURL(fileUrl);
}

bool ScriptModel::showWelcome(const QString& text)
{
    // A blank page alone is not enough: a file, or saved pages that differ, means the user has
    // begun something.
    const bool fresh = m_pages.size() == 1 && m_pages.first().isEmpty() && m_currentFileURL.isEmpty() &&
                       !hasUnsavedChanges();
    if (!fresh)
        return false;
    // Only the pages: the saved state stays one empty page, so the welcome script is
    // asked about like any other text before it is replaced.
    m_welcome = text;
    setPages({text});
    return true;
}

bool ScriptModel::holdsUntouchedWelcome() const
{
    // Checking the saved pages too rules out a welcome script that has been saved.
    return !m_welcome.isEmpty() && m_pages == QStringList{m_welcome} &&
           m_savedPages == QStringList{QString()} && m_currentFileURL.isEmpty();
}
