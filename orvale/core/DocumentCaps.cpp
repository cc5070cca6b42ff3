/*
 * Measures text as it would stand in the saved JSON and holds the result against the caps on file
 * size and paragraph length. Two measures carry it all, the encoded bytes of a page and its
 * longest paragraph, and nothing is kept between calls. A whole document is judged by adding up
 * its pages. An edit is judged from the paragraphs around it, whose change in bytes is added to a
 * document size the caller passes in. passedByEdit reduces two versions of a page to one such edit
 * for judgeEdit.
 */
#include "orvale/core/DocumentCaps.h"

#include <QLocale>

#include <algorithm>

namespace {

// The bytes one UTF-16 unit takes in compact JSON as Qt writes it (a surrogate pair counts
// its four bytes on its high half). U+FEFF is written escaped.
qint64 unitBytes(QStringView text, qsizetype at)
{
    const char16_t u = text.at(at).unicode();
    if (u < 0x80) {
        switch (u) {
        case u'"':
        case u'\\':
        case u'\b':
        case u'\f':
        case u'\n':
        case u'\r':
        case u'\t':
            return 2;
        default:
            return u < 0x20 ? 6 : 1;
        }
    }
    if (u < 0x800)
        return 2;
    if (QChar::isHighSurrogate(u))
        return at + 1 < text.size() && QChar::isLowSurrogate(text.at(at + 1).unicode()) ? 4 : 6;
    if (QChar::isLowSurrogate(u))
        return at > 0 && QChar::isHighSurrogate(text.at(at - 1).unicode()) ? 0 : 6;
    if (u == 0xFEFF)
        return 6;
    return 3;
}

bool endsParagraph(QChar c)
{
    return c == u'\n' || c == QChar::ParagraphSeparator;
}

} // namespace

qint64 DocumentCaps::pageBytes(QStringView page)
{
    qint64 bytes = 2;
    for (qsizetype i = 0; i < page.size(); ++i)
        bytes += unitBytes(page, i);
    return bytes;
}

qint64 DocumentCaps::documentBytes(const QStringList& pages)
{
    // No page has the index -1, so none is left out: pages "a" and "b" give 2 + 1 + 3 + 3 = 9, the
    // length of ["a","b"].
    return bytesBesidePage(pages, -1);
}

qint64 DocumentCaps::bytesBesidePage(const QStringList& pages, qsizetype page)
{
    // The brackets and a comma between two pages.
    qint64 bytes = 2 + std::max<qint64>(pages.size() - 1, 0);
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (i != page)
            bytes += pageBytes(pages.at(i));
    }
    return bytes;
}

qint64 DocumentCaps::longestParagraph(QStringView text)
{
    qint64 longest = 0;
    qint64 run = 0;
    for (const QChar c : text) {
        // The break itself belongs to no paragraph: "ab\ncde" runs 1, 2, 0, 1, 2, 3 and gives 3.
        // UTF-16 units are counted, so a surrogate pair counts as two.
        run = endsParagraph(c) ? 0 : run + 1;
        longest = std::max(longest, run);
    }
    return longest;
}

std::optional<DocumentCaps::Cap> DocumentCaps::passedBy(QStringView page, qint64 bytesBeside)
{
    if (longestParagraph(page) > maxParagraphCharacters)
        return Cap::paragraphLength;
    if (bytesBeside + pageBytes(page) > maxDocumentBytes)
        return Cap::documentSize;
    return std::nullopt;
}

std::optional<DocumentCaps::Cap> DocumentCaps::passedBy(const QStringList& pages)
{
    // Every page's paragraphs come before the size, so paragraph length is the cap named when a
    // document is past both.
    for (const QString& page : pages) {
        if (longestParagraph(page) > maxParagraphCharacters)
            return Cap::paragraphLength;
    }
    if (documentBytes(pages) > maxDocumentBytes)
        return Cap::documentSize;
    return std::nullopt;
}

DocumentCaps::EditJudgement DocumentCaps::judgeEdit(const Edit& edit, qint64 documentBytes)
{
    const QStringView before = edit.before;
    // Positions outside the page are pulled to its ends, since sliced() requires a range that lies
    // inside the text.
    const qsizetype at = std::clamp<qsizetype>(edit.at, 0, before.size());
    const qsizetype removedEnd = std::clamp<qsizetype>(at + edit.removed, at, before.size());
    // The paragraphs the edit spans, whole: their ends are line breaks, so the bytes they take
    // do not depend on what lies beside them.
    qsizetype from = at;
    while (from > 0 && !endsParagraph(before.at(from - 1)))
        --from;
    // Removing a line break joins two paragraphs, so both are read: taking the break out of
    // "ab\ncd" spans all five units, leaves "abcd" and gives bytesGrown = 6 - 8 = -2.
    qsizetype to = removedEnd;
    while (to < before.size() && !endsParagraph(before.at(to)))
        ++to;
    const QStringView spanned = before.sliced(from, to - from);
    QString edited;
    edited.reserve(spanned.size() - (removedEnd - at) + edit.inserted.size());
    edited.append(before.sliced(from, at - from));
    edited.append(edit.inserted);
    edited.append(before.sliced(removedEnd, to - removedEnd));

    EditJudgement judgement;
    judgement.bytesGrown = pageBytes(edited) - pageBytes(spanned);
    const qint64 longest = longestParagraph(edited);
    // Cutting a paragraph of 60,000 characters to 59,000 is let through although it is still past
    // the cap, because it got shorter.
    if (longest > maxParagraphCharacters && longest > longestParagraph(spanned))
        judgement.passed = Cap::paragraphLength;
    else if (documentBytes + judgement.bytesGrown > maxDocumentBytes && judgement.bytesGrown > 0)
        judgement.passed = Cap::documentSize;
    return judgement;
}

std::optional<DocumentCaps::Cap> DocumentCaps::passedByEdit(QStringView before, QStringView after,
                                                            qint64 bytesBeside)
{
    qsizetype head = 0;
    const qsizetype shorter = std::min(before.size(), after.size());
    while (head < shorter && before.at(head) == after.at(head))
        ++head;
    qsizetype tail = 0;
    // The tail must not reach into the head. From "aa" to "aaa" the head is 2; without this bound
    // the tail would be 2 as well and the removed count -2.
    while (tail < shorter - head && before.at(before.size() - 1 - tail) == after.at(after.size() - 1 - tail))
        ++tail;
    const Edit edit{before, head, before.size() - head - tail,
                    after.sliced(head, after.size() - head - tail)};
    return judgeEdit(edit, bytesBeside + pageBytes(before)).passed;
}

QString DocumentCaps::describe(Cap cap)
{
    switch (cap) {
    case Cap::documentSize:
        return QStringLiteral("a document can't be larger than %1 MB.").arg(maxDocumentBytes / (1024 * 1024));
    case Cap::paragraphLength:
        break;
    }
    return QStringLiteral("a paragraph can't be longer than %1 characters.")
        .arg(QLocale(QLocale::English).toString(maxParagraphCharacters));
}
