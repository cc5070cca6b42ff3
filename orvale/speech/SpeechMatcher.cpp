#include "orvale/speech/SpeechMatcher.h"

#include "orvale/core/TextRules.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Clusters of a string in canonical composed form, so that equal clusters compare equal as strings.
QStringList clustersOf(const QString& text)
{
    const QString nfc = text.normalized(QString::NormalizationForm_C);
    bool simple = true;
    for (QChar c : nfc)
        if (c.unicode() >= 0x300 || c.isSurrogate()) {
            simple = false;
            break;
        }
    if (!simple)
        return graphemeClusters(nfc);
    QStringList out;
    out.reserve(nfc.size());
    for (QChar c : nfc)
        out.append(QString(c));
    return out;
}

bool isWordCluster(const QString& cluster)
{
    return isLetterCluster(cluster) || isNumberCluster(cluster);
}

QStringList splitAtSpace(const QString& text)
{
    return text.split(QChar(0x20), Qt::SkipEmptyParts);
}

bool startsWith(const QStringList& a, const QStringList& prefix)
{
    if (prefix.size() > a.size())
        return false;
    for (qsizetype i = 0; i < prefix.size(); ++i)
        if (a[i] != prefix[i])
            return false;
    return true;
}

int levenshtein(const QStringList& a, const QStringList& b)
{
    QVector<int> row(b.size() + 1);
    for (qsizetype j = 0; j <= b.size(); ++j)
        row[j] = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = int(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const int upper = row[j];
            row[j] = a[i - 1] == b[j - 1] ? diagonal : 1 + std::min({row[j - 1], upper, diagonal});
            diagonal = upper;
        }
    }
    return row[b.size()];
}

bool fuzzy(const QStringList& a, const QStringList& b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    if (a == b)
        return true;
    const qsizetype m = std::min(a.size(), b.size());
    if (m >= 3 && (startsWith(a, b) || startsWith(b, a)))
        return true;
    if (m < 3)
        return false;
    qsizetype p = 0;
    while (p < m && a[p] == b[p])
        ++p;
    if (p >= std::max<qsizetype>(3, (3 * m) / 5))
        return true;
    const qsizetype longer = std::max(a.size(), b.size());
    const qsizetype limit = m <= 4 ? 1 : (m <= 8 ? 2 : longer / 3);
    return levenshtein(a, b) <= limit;
}

bool sameWord(const QStringList& a, const QStringList& b)
{
    return a == b || fuzzy(a, b);
}

} // namespace

QString matchKey(const QString& word)
{
    QString key;
    for (const QString& c : graphemeClusters(word))
        if (isWordCluster(c))
            key += c;
    return key;
}

QString normalizedForMatching(const QString& text)
{
    QString out;
    for (const QString& c : graphemeClusters(text.toLower()))
        if (isWordCluster(c) || isWhiteSpaceCluster(c))
            out += c;
    return out;
}

bool isFuzzyWordMatch(const QString& a, const QString& b)
{
    return fuzzy(clustersOf(a), clustersOf(b));
}

int levenshteinDistance(const QString& a, const QString& b)
{
    return levenshtein(clustersOf(a), clustersOf(b));
}

QString textAfterOffset(qint64 offset, const QString& text)
{
    const QStringList clusters = graphemeClusters(text);
    if (offset >= clusters.size())
        return {};
    return clusters.mid(std::max<qint64>(0, offset)).join(QString());
}

void SpeechMatcher::prepare(const MatchState& state)
{
    if (state.sourceText == m_cachedSource && state.matchStartOffset == m_cachedOffset)
        return;
    m_cachedSource = state.sourceText;
    m_cachedOffset = state.matchStartOffset;
    m_lastAnchorAhead = -1;
    m_anchorExtensions = 0;
    const QString remaining = textAfterOffset(state.matchStartOffset, state.sourceText);
    m_sourceClusters = clustersOf(remaining.toLower());
    m_sourceIsWordChar.resize(m_sourceClusters.size());
    for (qsizetype i = 0; i < m_sourceClusters.size(); ++i)
        m_sourceIsWordChar[i] = isWordCluster(m_sourceClusters[i]);

    m_words.clear();
    m_keyClusters.clear();
    m_leadingSpaces = 0;
    const QStringList clusters = graphemeClusters(remaining);
    while (m_leadingSpaces < clusters.size() && clusters[m_leadingSpaces] == QLatin1String(" "))
        ++m_leadingSpaces;
    qint64 offset = 0;
    qsizetype i = 0;
    while (i < clusters.size()) {
        if (clusters[i] == QLatin1String(" ")) {
            ++i;
            ++offset;
            continue;
        }
        SourceWord word;
        word.offset = offset;
        while (i < clusters.size() && clusters[i] != QLatin1String(" ")) {
            word.text += clusters[i];
            ++word.length;
            ++i;
            ++offset;
        }
        word.key = matchKey(word.text).toLower();
        m_keyClusters.append(clustersOf(word.key));
        word.skip = (word.text.startsWith(QLatin1Char('[')) && word.text.endsWith(QLatin1Char(']'))) ||
                    word.key.isEmpty();
        m_words.append(word);
    }
}

qint64 SpeechMatcher::charLevelMatch(const MatchState& state, const QString& spoken)
{
    prepare(state);
    const QStringList& src = m_sourceClusters;
    if (src.isEmpty())
        return 0;
    const QStringList sp = clustersOf(normalizedForMatching(spoken));
    QVector<bool> spWord(sp.size());
    for (qsizetype k = 0; k < sp.size(); ++k)
        spWord[k] = isWordCluster(sp[k]);
    qsizetype i = 0, j = 0;
    qint64 last = 0;
    while (j < sp.size() && i < src.size()) {
        if (!m_sourceIsWordChar[i]) {
            ++i;
            continue;
        }
        if (!spWord[j]) {
            ++j;
            continue;
        }
        if (src[i] == sp[j]) {
            ++i;
            ++j;
            last = i;
            continue;
        }
        bool moved = false;
        for (qsizetype k = 1; k <= std::min<qsizetype>(3, sp.size() - j - 1); ++k)
            if (sp[j + k] == src[i]) {
                j += k;
                moved = true;
                break;
            }
        if (moved)
            continue;
        for (qsizetype l = 1; l <= std::min<qsizetype>(3, src.size() - i - 1); ++l)
            if (src[i + l] == sp[j]) {
                i += l;
                moved = true;
                break;
            }
        if (moved)
            continue;
        ++j;
    }
    return last;
}

qint64 SpeechMatcher::wordLevelMatch(const MatchState& state, const QString& spoken)
{
    prepare(state);
    const qsizetype count = m_words.size();
    if (count == 0)
        return 0;
    QVector<QStringList> spokenKeys;
    for (const QString& w : splitAtSpace(spoken.toLower()))
        spokenKeys.append(clustersOf(matchKey(w)));
    const QVector<QStringList>& srcKeys = m_keyClusters;

    // The position counts from the start of the remaining text, so a leading space that a restart
    // left in it is counted too.
    qint64 pos = m_rules == MatcherRules::resynchronising ? m_leadingSpaces : 0;
    qsizetype d = 0, s = 0;
    auto pass = [&]() {
        pos += m_words[d].length + (d + 1 < count ? 1 : 0);
        ++d;
    };
    while (d < count && s < spokenKeys.size()) {
        if (m_words[d].skip) {
            pass();
            continue;
        }
        const QStringList& srcKey = srcKeys[d];
        const QStringList& spKey = spokenKeys[s];
        if (sameWord(srcKey, spKey)) {
            pass();
            ++s;
            continue;
        }
        bool moved = false;
        for (qsizetype k = 1; k <= std::min<qsizetype>(3, spokenKeys.size() - s - 1); ++k)
            if (sameWord(spokenKeys[s + k], srcKey)) {
                s += k;
                moved = true;
                break;
            }
        if (moved)
            continue;
        for (qsizetype l = 1; l <= std::min<qsizetype>(3, count - d - 1); ++l)
            if (sameWord(srcKeys[d + l], spKey)) {
                for (qsizetype n = 0; n < l; ++n)
                    pass();
                moved = true;
                break;
            }
        if (moved)
            continue;
        ++s;
    }
    while (d < count && m_words[d].skip)
        pass();
    return pos;
}

qint64 SpeechMatcher::tailAnchorMatch(const MatchState& state, const QString& spoken)
{
    prepare(state);
    QVector<QStringList> tail;
    for (const QString& w : splitAtSpace(spoken.toLower())) {
        QStringList key = clustersOf(matchKey(w));
        if (!key.isEmpty())
            tail.append(key);
    }
    if (tail.size() < tailAnchorWords || m_words.isEmpty())
        return 0;
    tail = tail.mid(tail.size() - tailAnchorWords);
    // Short keys must agree exactly; the fuzzy rule is too lenient for them to anchor a jump.
    auto agrees = [](const QStringList& a, const QStringList& b) {
        return a == b || (std::min(a.size(), b.size()) >= 4 && fuzzy(a, b));
    };
    QVector<qsizetype> spoken_; // indices of words that can be spoken
    for (qsizetype d = 0; d < m_words.size(); ++d)
        if (!m_words[d].skip)
            spoken_.append(d);
    const qint64 here = state.recognizedCharCount - state.matchStartOffset;
    qsizetype first = 0;
    while (first < spoken_.size() && m_words[spoken_[first]].offset + m_words[spoken_[first]].length <= here)
        ++first;
    const qsizetype from = std::max<qsizetype>(tailAnchorWords - 1, first - tailAnchorWords);
    const qsizetype to = std::min<qsizetype>(spoken_.size() - 1, first + tailAnchorWindowWords);
    for (qsizetype e = from; e <= to; ++e) {
        // Walk back from e matching the tail from its newest word; a source word that the
        // transcription dropped may be passed over between two matched ones.
        qsizetype at = e;
        bool ok = true;
        int gaps = 0;
        for (int t = tailAnchorWords - 1; t >= 0 && ok; --t) {
            bool matched = false;
            for (int skip = 0; skip <= (t == tailAnchorWords - 1 ? 0 : maxTailGapWords - gaps); ++skip) {
                if (at - skip < 0)
                    break;
                if (agrees(m_keyClusters[spoken_[at - skip]], tail[t])) {
                    gaps += skip;
                    at -= skip + 1;
                    matched = true;
                    break;
                }
            }
            ok = matched;
        }
        if (ok) {
            const SourceWord& w = m_words[spoken_[e]];
            return w.offset + w.length;
        }
    }
    return 0;
}

qint64 SpeechMatcher::combine(qint64 charResult, qint64 wordResult)
{
    return std::llabs(charResult - wordResult) <= combineWindow ? (charResult + wordResult) / 2
                                                                : std::min(charResult, wordResult);
}

qint64 SpeechMatcher::takeCandidate(MatchState& state, qint64 target)
{
    if (target <= state.recognizedCharCount)
        return state.recognizedCharCount;
    const qint64 pos = std::min(target, graphemeCount(state.sourceText));
    state.recentMatchPositions.append(pos);
    while (state.recentMatchPositions.size() > recentPositionLimit)
        state.recentMatchPositions.removeFirst();
    bool confirmed = false;
    if (state.recentMatchPositions.size() >= 2) {
        const auto near = std::count_if(state.recentMatchPositions.begin(), state.recentMatchPositions.end(),
                                        [pos](qint64 e) { return std::llabs(e - pos) <= confirmWindow; });
        confirmed = near >= 2;
    }
    if (pos - state.recognizedCharCount > jumpGuard && !confirmed)
        return state.recognizedCharCount;
    state.recognizedCharCount = pos;
    return pos;
}

qint64 SpeechMatcher::processSpokenText(MatchState& state, const QString& spoken)
{
    const qint64 c = charLevelMatch(state, spoken);
    const qint64 w = wordLevelMatch(state, spoken);
    qint64 rel = combine(c, w);
    if (m_rules == MatcherRules::resynchronising) {
        const qint64 anchor = tailAnchorMatch(state, spoken);
        const qint64 anchorTarget = state.matchStartOffset + anchor;
        if (anchor > rel && anchorTarget - state.recognizedCharCount > jumpGuard) {
            // Page words heard during an ad-lib anchor once and then stop matching; a reader who
            // is really there goes on, so the anchored place moves on with the next words.
            const bool extends = m_lastAnchorAhead >= 0 && anchorTarget > m_lastAnchorAhead &&
                                 anchorTarget - m_lastAnchorAhead <= anchorExtensionLimit;
            if (extends)
                ++m_anchorExtensions;
            else if (anchorTarget != m_lastAnchorAhead)
                m_anchorExtensions = 0;
            m_lastAnchorAhead = anchorTarget;
            if (m_anchorExtensions >= anchorExtensionsNeeded) {
                const qint64 pos = std::min(anchorTarget, graphemeCount(state.sourceText));
                state.recentMatchPositions.append(pos);
                while (state.recentMatchPositions.size() > recentPositionLimit)
                    state.recentMatchPositions.removeFirst();
                state.recognizedCharCount = pos;
                return pos;
            }
        } else {
            rel = std::max(rel, anchor);
        }
    }
    return takeCandidate(state, state.matchStartOffset + rel);
}
