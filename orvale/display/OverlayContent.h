#pragma once

#include <QObject>
#include <QStringList>

#include <optional>

// The page model of a prompter surface. Assigning a value equal to the stored one
// notifies nobody, so re-sending the same page does not redraw it.
class OverlayContent : public QObject {
    Q_OBJECT
public:
    explicit OverlayContent(QObject* parent = nullptr);

    const QStringList& words() const { return m_words; }
    void setWords(const QStringList& words);
    qint64 totalCharCount() const { return m_totalCharCount; }
    void setTotalCharCount(qint64 count);
    bool hasNextPage() const { return m_hasNextPage; }
    void setHasNextPage(bool value);
    qint64 pageCount() const { return m_pageCount; }
    void setPageCount(qint64 count);
    qint64 currentPageIndex() const { return m_currentPageIndex; }
    void setCurrentPageIndex(qint64 index);
    const QStringList& pagePreviews() const { return m_pagePreviews; }
    void setPagePreviews(const QStringList& previews);
    bool showPagePicker() const { return m_showPagePicker; }
    void setShowPagePicker(bool show);
    // A page the user chose and the controller has not handled yet.
    std::optional<qint64> jumpToPageIndex() const { return m_jumpToPageIndex; }
    void setJumpToPageIndex(std::optional<qint64> index);
    // Announces that the words about to be set are a new page, not an edit of the shown one.
    void beginPage() { emit pageBegan(); }

signals:
    void pageBegan();
    void wordsChanged();
    void totalCharCountChanged();
    void hasNextPageChanged();
    void pageCountChanged();
    void currentPageIndexChanged();
    void pagePreviewsChanged();
    void showPagePickerChanged();
    void jumpToPageIndexChanged();

private:
    QStringList m_words;
    qint64 m_totalCharCount = 0;
    bool m_hasNextPage = false;
    qint64 m_pageCount = 1;
    qint64 m_currentPageIndex = 0;
    QStringList m_pagePreviews;
    bool m_showPagePicker = false;
    std::optional<qint64> m_jumpToPageIndex;
};
