/*
 * Splits, trims, counts and classifies text in units of grapheme clusters, so that a letter with
 * its combining marks is one character. Most functions go through forEachCluster, and the
 * classifiers judge a cluster by its first code point alone. Word splitting, counts and offsets
 * rest on the same cluster boundaries, so a change to one of them has to keep the others in
 * agreement.
 */
#include "orvale/core/TextRules.h"

#include <QTextBoundaryFinder>

namespace {

// Passes views into the caller's text, not copies: they are valid only as long as that text lives,
// and a callback that keeps a cluster must copy it. The walk cannot be stopped early.
template <typename Fn> void forEachCluster(QStringView text, Fn&& fn)
{
    if (text.isEmpty())
        return;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), int(text.size()));
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        if (end > start)
            fn(text.mid(start, end - start));
        start = end;
    }
}

bool isTrimmedCodePoint(char32_t cp)
{
    // Tab to carriage return, and U+0085 below, are control characters in Unicode, so the
    // separator categories would miss them. A zero-width space is a format character and is kept.
    if (cp >= 0x09 && cp <= 0x0D)
        return true;
    if (cp == 0x85)
        return true;
    switch (QChar::category(cp)) {
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

} // namespace

QString trimText(const QString& text)
{
    // All trimmed code points lie in the BMP, so code units are code points here.
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimmedCodePoint(text.at(begin).unicode()))
        ++begin;
    // Stopping at begin keeps the range valid for all-blank text, which ends up empty. For two
    // spaces, "ab" and one space, begin is 2 and end is 4.
    while (end > begin && isTrimmedCodePoint(text.at(end - 1).unicode()))
        --end;
    return text.mid(begin, end - begin);
}

bool isBlank(const QString& text)
{
    return trimText(text).isEmpty();
}

// Joins a surrogate pair into one code point: D840 DC00 gives U+20000. An unpaired surrogate is
// returned as it is, and an empty cluster gives 0, which counts as neither letter, number nor
// white space.
char32_t firstCodePoint(QStringView cluster)
{
    if (cluster.isEmpty())
        return 0;
    const QChar first = cluster.at(0);
    if (first.isHighSurrogate() && cluster.size() > 1 && cluster.at(1).isLowSurrogate())
        return QChar::surrogateToUcs4(first, cluster.at(1));
    return first.unicode();
}

bool isSplitCodePoint(char32_t cp)
{
    // Ranges of ideographs, kana and Hangul syllables; splitTextIntoWords makes each such cluster
    // a word of its own.
    return (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0x3400 && cp <= 0x4DBF) ||
           (cp >= 0x20000 && cp <= 0x2A6DF) || (cp >= 0xF900 && cp <= 0xFAFF) ||
           (cp >= 0x3040 && cp <= 0x30FF) || (cp >= 0xAC00 && cp <= 0xD7AF);
}

bool isWhiteSpaceCluster(QStringView cluster)
{
    // QChar::isSpace is Unicode White_Space: Z categories plus U+0009–000D and U+0085.
    return QChar::isSpace(firstCodePoint(cluster));
}

bool isLetterCluster(QStringView cluster)
{
    const char32_t cp = firstCodePoint(cluster);
    // Alphabetic is the letter categories plus Nl (and a few marks that never start a cluster).
    return QChar::isLetter(cp) || QChar::category(cp) == QChar::Number_Letter;
}

bool isNumberCluster(QStringView cluster)
{
    switch (QChar::category(firstCodePoint(cluster))) {
    case QChar::Number_DecimalDigit:
    // Letter-like numerals such as Roman numeral signs pass both this test and isLetterCluster.
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return true;
    default:
        return false;
    }
}

QStringList graphemeClusters(const QString& text)
{
    QStringList clusters;
    forEachCluster(text, [&](QStringView c) { clusters.append(c.toString()); });
    return clusters;
}

// Collects ordinary clusters in a run and closes it at white space or a split character: "ab你好 cd"
// gives "ab", "你", "好", "cd".
QStringList splitTextIntoWords(const QString& text)
{
    QString source = text;
    source.replace(QChar(0x000A), QChar(0x0020));

    QStringList words;
    QString run;
    auto endRun = [&] {
        // Skipping an empty run keeps repeated spaces from producing empty words.
        if (!run.isEmpty()) {
            words.append(run);
            run.clear();
        }
    };
    // Cutting at white space and walking split characters in one pass gives the same
    // words as cutting first: a white-space cluster and a split cluster both end the run.
    forEachCluster(source, [&](QStringView cluster) {
        if (isWhiteSpaceCluster(cluster)) {
            endRun();
        } else if (isSplitCodePoint(firstCodePoint(cluster))) {
            endRun();
            words.append(cluster.toString());
        } else {
            run.append(cluster);
        }
    });
    // The last word has no separator after it, so it is closed here.
    endRun();
    return words;
}

qint64 graphemeCount(QStringView text)
{
    qint64 count = 0;
    forEachCluster(text, [&](QStringView) { ++count; });
    return count;
}

QString leadingGraphemes(const QString& text, qint64 count)
{
    if (count <= 0)
        return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (qint64 i = 0; i < count; ++i) {
        const qsizetype next = finder.toNextBoundary();
        // The text has fewer clusters than requested, so it is returned whole.
        if (next == -1)
            return text;
        end = next;
    }
    return text.left(end);
}

// Counts the joined text instead of adding up lengths, because a word that starts with a combining
// mark merges with the space before it.
qint64 totalCharCount(const QStringList& words)
{
    if (words.isEmpty())
        return 0;
    return graphemeCount(words.join(QChar(' ')));
}

// For "ab" and "c" the offsets are 0 and 3, the one added being the joining space.
QVector<qint64> wordOffsets(const QStringList& words)
{
    QVector<qint64> offsets;
    offsets.reserve(words.size());
    qint64 offset = 0;
    for (const QString& word : words) {
        offsets.append(offset);
        offset += graphemeCount(word) + 1;
    }
    return offsets;
}

bool canonicallyEqual(const QString& a, const QString& b)
{
    if (a == b)
        return true;
    // Decomposing both sides makes a precomposed é equal to e followed by a combining acute
    // accent.
    return a.normalized(QString::NormalizationForm_D) == b.normalized(QString::NormalizationForm_D);
}

bool canonicallyEqual(const QStringList& a, const QStringList& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!canonicallyEqual(a.at(i), b.at(i)))
            return false;
    }
    return true;
}

// "[pause]" is a cue through its brackets and a lone dash through its lack of letters; "[pause" is
// not one. An empty word counts as a cue, since no cluster is found in it.
bool isCueWord(const QString& word)
{
    if (word.startsWith(QChar('[')) && word.endsWith(QChar(']')))
        return true;
    bool hasLetterOrNumber = false;
    forEachCluster(word, [&](QStringView c) {
        if (!hasLetterOrNumber && (isLetterCluster(c) || isNumberCluster(c)))
            hasLetterOrNumber = true;
    });
    return !hasLetterOrNumber;
}
