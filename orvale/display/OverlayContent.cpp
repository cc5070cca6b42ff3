/*
 * Stores the page state that prompter views read and signals changes field by field. The setters
 * are independent, so between setWords and setTotalCharCount a listener sees the new words with
 * the old total. Page indexes are stored as given, without a check against the page count.
 */
#include "orvale/display/OverlayContent.h"

#include "orvale/core/ObservableAssign.h"

OverlayContent::OverlayContent(QObject* parent) : QObject(parent) {}

void OverlayContent::setWords(const QStringList& words)
{
    assignAndNotify(this, m_words, words, &OverlayContent::wordsChanged);
}

void OverlayContent::setTotalCharCount(qint64 count)
{
    assignAndNotify(this, m_totalCharCount, count, &OverlayContent::totalCharCountChanged);
}

void OverlayContent::setHasNextPage(bool value)
{
    assignAndNotify(this, m_hasNextPage, value, &OverlayContent::hasNextPageChanged);
}

void OverlayContent::setPageCount(qint64 count)
{
    assignAndNotify(this, m_pageCount, count, &OverlayContent::pageCountChanged);
}

void OverlayContent::setCurrentPageIndex(qint64 index)
{
    assignAndNotify(this, m_currentPageIndex, index, &OverlayContent::currentPageIndexChanged);
}

void OverlayContent::setPagePreviews(const QStringList& previews)
{
    assignAndNotify(this, m_pagePreviews, previews, &OverlayContent::pagePreviewsChanged);
}

void OverlayContent::setShowPagePicker(bool show)
{
    assignAndNotify(this, m_showPagePicker, show, &OverlayContent::showPagePickerChanged);
}

// An empty index marks the request as handled, so that choosing the same page again counts as a
// change.
void OverlayContent::setJumpToPageIndex(std::optional<qint64> index)
{
    assignAndNotify(this, m_jumpToPageIndex, index, &OverlayContent::jumpToPageIndexChanged);
}
