#pragma once

#include <QObject>
#include <QSet>
#include <QStringList>
#include <QUrl>

#include <optional>

// The user's script: its pages, the page being edited and read, the pages read so far, and
// the document state (the file and the pages as last saved). Every change notifies, and
// edits of one page say which page changed, so views update one row instead of all.
// Main thread only.
class ScriptModel : public QObject {
    Q_OBJECT
public:
    explicit ScriptModel(QObject* parent = nullptr);

    const QStringList& pages() const { return m_pages; }
    qint64 pageCount() const { return m_pages.size(); }
    // The page at `index`, or the empty string for an index outside the pages.
    QString pageText(qint64 index) const;
    qint64 currentPageIndex() const { return m_currentPageIndex; }
    QString currentPageText() const { return pageText(m_currentPageIndex); }
    const QSet<qint64>& readPages() const { return m_readPages; }
    QUrl currentFileURL() const { return m_currentFileURL; }
    const QStringList& savedPages() const { return m_savedPages; }

    // The pages differ from the saved ones (canonical equivalence).
    bool hasUnsavedChanges() const;
    // Some page after the current one is not blank.
    bool hasNextPage() const;
    // The first non-blank page after the current one.
    std::optional<qint64> nextPageIndex() const;

    // Replaces every page; the current index is left to the caller.
    void setPages(const QStringList& pages);
    // Index outside the pages: nothing changes.
    void setPageText(qint64 index, const QString& text);
    // Appends an empty page and makes it the current one.
    void addPage();
    // The last page is never deleted; the current page follows its text.
    void deletePage(qint64 index);
    void setCurrentPageIndex(qint64 index);
    void setReadPages(const QSet<qint64>& pages);
    void markRead(qint64 index);
    void setCurrentFileURL(const QUrl& url);
    void setSavedPages(const QStringList& pages);

    // A document was opened or imported: its pages are the saved state.
    void replaceDocument(const QStringList& pages, const QUrl& fileUrl);
    // The welcome script of a fresh start. It counts as an unsaved change (the saved pages
    // stay one empty page); only a fresh script (one empty page, no file) takes it.
    bool showWelcome(const QString& text);
    // The pages are the welcome script as shown, unedited: a document from outside replaces
    // it unasked (Close and Quit still ask about it).
    bool holdsUntouchedWelcome() const;

signals:
    // The whole list was replaced.
    void pagesReset();
    void pageTextChanged(qint64 index);
    void pageInserted(qint64 index);
    void pageRemoved(qint64 index);
    // Any of the four above; for views that only recount.
    void pagesChanged();
    void currentPageIndexChanged();
    void readPagesChanged();
    void currentFileURLChanged();
    void savedPagesChanged();

private:
    QStringList m_pages{QString()};
    qint64 m_currentPageIndex = 0;
    QSet<qint64> m_readPages;
    QUrl m_currentFileURL;
    QStringList m_savedPages{QString()};
    QString m_welcome;
};
