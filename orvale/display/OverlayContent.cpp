#include "orvale/display/OverlayContent.h"

namespace {

template <typename T, typename Signal>
void assign(OverlayContent* self, T& field, const T& value, Signal signal)
{
    if (field == value)
        return;
    field = value;
    emit(self->*signal)();
}

} // namespace

OverlayContent::OverlayContent(QObject* parent) : QObject(parent) {}

void OverlayContent::setWords(const QStringList& words)
{
    assign(this, m_words, words, &OverlayContent::wordsChanged);
}

void OverlayContent::setTotalCharCount(qint64 count)
{
    assign(this, m_totalCharCount, count, &OverlayContent::totalCharCountChanged);
}

void OverlayContent::setHasNextPage(bool value)
{
    assign(this, m_hasNextPage, value, &OverlayContent::hasNextPageChanged);
}

void OverlayContent::setPageCount(qint64 count)
{
    assign(this, m_pageCount, count, &OverlayContent::pageCountChanged);
}

void OverlayContent::setCurrentPageIndex(qint64 index)
{
    assign(this, m_currentPageIndex, index, &OverlayContent::currentPageIndexChanged);
}

void OverlayContent::setPagePreviews(const QStringList& previews)
{
    assign(this, m_pagePreviews, previews, &OverlayContent::pagePreviewsChanged);
}

void OverlayContent::setShowPagePicker(bool show)
{
    assign(this, m_showPagePicker, show, &OverlayContent::showPagePickerChanged);
}

void OverlayContent::setJumpToPageIndex(std::optional<qint64> index)
{
    assign(this, m_jumpToPageIndex, index, &OverlayContent::jumpToPageIndexChanged);
}
