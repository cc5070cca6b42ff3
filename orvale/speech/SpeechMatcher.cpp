#include "orvale/speech/SpeechMatcher.h"

#include "orvale/core/TextRules.h"

#include <algorithm>
#include <cmath>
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

// Short keys must agree exactly; the fuzzy rule is too lenient for them to anchor a jump.
bool keysAgree(const QStringList& a, const QStringList& b)
{
    return a == b || (std::min(a.size(), b.size()) >= 4 && fuzzy(a, b));
}

bool sameWord(const QStringList& a, const QStringList& b)
{
    return a == b || fuzzy(a, b);
}

// The first of the three keys from `from` that is the same word as key; -1 if none.
qsizetype firstMatchWithin(const QVector<QStringList>& keys, qsizetype from, const QStringList& key)
{
    for (qsizetype i = from; i < std::min<qsizetype>(from + 3, keys.size()); ++i)
        if (sameWord(keys[i], key))
            return i;
    return -1;
}

// Whether a page word ends a sentence ("female.", "said?\u201d").
bool endsSentence(const QString& word)
{
    static const QString closing = QStringLiteral("\"')]\u201d\u2019\u00bb");
    qsizetype i = word.size() - 1;
    while (i >= 0 && closing.contains(word[i]))
        --i;
    return i >= 0 && QStringLiteral(".!?\u2026").contains(word[i]);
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

void SpeechMatcher::Remaining::prepare(const QString& text, qint64 from)
{
    if (from == offset &&
        ((text.constData() == source.constData() && text.size() == source.size()) || text == source))
        return;
    source = text;
    offset = from;
    total = graphemeCount(text);
    const QString remaining = textAfterOffset(from, text);
    clusters = clustersOf(remaining.toLower());
    isWordChar.resize(clusters.size());
    for (qsizetype i = 0; i < clusters.size(); ++i)
        isWordChar[i] = isWordCluster(clusters[i]);

    words.clear();
    keys.clear();
    speakable.clear();
    leadingSpaces = 0;
    const QStringList original = graphemeClusters(remaining);
    while (leadingSpaces < original.size() && original[leadingSpaces] == QLatin1String(" "))
        ++leadingSpaces;
    qint64 at = 0;
    qsizetype i = 0;
    while (i < original.size()) {
        if (original[i] == QLatin1String(" ")) {
            ++i;
            ++at;
            continue;
        }
        SourceWord word;
        word.offset = at;
        while (i < original.size() && original[i] != QLatin1String(" ")) {
            word.text += original[i];
            ++word.length;
            ++i;
            ++at;
        }
        word.key = matchKey(word.text).toLower();
        keys.append(clustersOf(word.key));
        // A cue is never spoken (its key, with no letter or number, is empty too).
        word.skip = isCueWord(word.text);
        if (!word.skip)
            speakable.append(words.size());
        words.append(word);
    }
    speakableEnds.clear();
    occurrences.clear();
    speakableEnds.reserve(speakable.size());
    for (qsizetype e = 0; e < speakable.size(); ++e) {
        const SourceWord& w = words[speakable[e]];
        speakableEnds.append(w.offset + w.length);
        occurrences[keys[speakable[e]].join(QString())].append(e);
    }
}

qsizetype SpeechMatcher::Remaining::firstEndingAfter(qint64 at) const
{
    return std::upper_bound(speakableEnds.begin(), speakableEnds.end(), at) - speakableEnds.begin();
}

qsizetype SpeechMatcher::Remaining::firstWordFrom(qint64 at) const
{
    return std::lower_bound(words.begin(), words.end(), at,
                            [](const SourceWord& w, qint64 a) { return w.offset < a; }) -
           words.begin();
}

qint64 SpeechMatcher::charLevelMatch(const MatchState& state, const QString& spoken)
{
    m_task.prepare(state.sourceText, state.matchStartOffset);
    return charMatch(m_task, 0, spoken);
}

qint64 SpeechMatcher::wordLevelMatch(const MatchState& state, const QString& spoken)
{
    m_task.prepare(state.sourceText, state.matchStartOffset);
    return wordMatch(m_task, 0, spoken);
}

qint64 SpeechMatcher::charMatch(const Remaining& r, qint64 from, const QString& spoken) const
{
    const QStringList& src = r.clusters;
    if (from >= src.size())
        return 0;
    const QStringList sp = clustersOf(normalizedForMatching(spoken));
    QVector<bool> spWord(sp.size());
    for (qsizetype k = 0; k < sp.size(); ++k)
        spWord[k] = isWordCluster(sp[k]);
    qsizetype i = from, j = 0;
    qint64 last = 0;
    while (j < sp.size() && i < src.size()) {
        if (!r.isWordChar[i]) {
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
            last = i - from;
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

qint64 SpeechMatcher::wordMatch(const Remaining& r, qint64 from, const QString& spoken) const
{
    const qsizetype count = r.words.size();
    qsizetype d = r.firstWordFrom(from);
    if (d >= count)
        return 0;
    QVector<QStringList> spokenKeys;
    for (const QString& w : splitAtSpace(spoken.toLower()))
        spokenKeys.append(clustersOf(matchKey(w)));
    const QVector<QStringList>& srcKeys = r.keys;

    // The position counts from the start of the remaining text, so a leading space that a restart
    // left in it is counted too.
    qint64 pos = m_rules == MatcherRules::resynchronising ? r.words[d].offset - from : 0;
    qsizetype s = 0;
    auto pass = [&]() {
        pos += r.words[d].length + (d + 1 < count ? 1 : 0);
        ++d;
    };
    while (d < count && s < spokenKeys.size()) {
        if (r.words[d].skip) {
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
        // Look ahead in the transcription, then in the text.
        const qsizetype k = firstMatchWithin(spokenKeys, s + 1, srcKey);
        if (k >= 0) {
            s = k;
            continue;
        }
        const qsizetype l = firstMatchWithin(srcKeys, d + 1, spKey);
        if (l >= 0) {
            while (d < l)
                pass();
            continue;
        }
        ++s;
    }
    while (d < count && r.words[d].skip)
        pass();
    return pos;
}

QVector<SpeechMatcher::TailWord> SpeechMatcher::newestWords(const QStringList& spokenWords, int count)
{
    QVector<TailWord> newest;
    for (qsizetype i = spokenWords.size() - 1; i >= 0 && newest.size() < count; --i) {
        QStringList key = clustersOf(matchKey(spokenWords[i]));
        if (!key.isEmpty())
            newest.prepend({key, i});
    }
    if (newest.size() < count)
        newest.clear();
    return newest;
}

// Tries every speakable source word from fromEnd to toEnd (indices into m_task.speakable) as the
// match of the newest tail word, earliest first.
SpeechMatcher::Anchor SpeechMatcher::findAnchor(const QVector<TailWord>& tail, qsizetype fromEnd,
                                                qsizetype toEnd) const
{
    const QVector<qsizetype>& spoken_ = m_task.speakable;
    if (tail.isEmpty())
        return {};
    fromEnd = std::max<qsizetype>(fromEnd, tailAnchorWords - 1);
    toEnd = std::min<qsizetype>(toEnd, spoken_.size() - 1);
    for (qsizetype e = fromEnd; e <= toEnd; ++e) {
        // Walk back from e matching the tail from its newest word; a source word that the
        // transcription dropped may be passed over between two matched ones.
        qsizetype at = e;
        bool ok = true;
        int gaps = 0;
        qsizetype firstMatched = e;
        for (int t = tailAnchorWords - 1; t >= 0 && ok; --t) {
            bool matched = false;
            for (int skip = 0; skip <= (t == tailAnchorWords - 1 ? 0 : maxTailGapWords - gaps); ++skip) {
                if (at - skip < 0)
                    break;
                if (keysAgree(m_task.keys[spoken_[at - skip]], tail[t].key)) {
                    gaps += skip;
                    firstMatched = at - skip;
                    at -= skip + 1;
                    matched = true;
                    break;
                }
            }
            ok = matched;
        }
        if (ok) {
            const SourceWord& last = m_task.words[spoken_[e]];
            return {.end = last.offset + last.length,
                    .start = m_task.words[spoken_[firstMatched]].offset,
                    .spokenIndex = tail.first().spokenIndex};
        }
    }
    return {};
}

SpeechMatcher::Anchor SpeechMatcher::anchorAhead(const QVector<TailWord>& tail, qint64 here) const
{
    const qsizetype first = m_task.firstEndingAfter(here);
    return findAnchor(tail, first - tailAnchorWords, first + tailAnchorWindowWords);
}

// The newest two spoken words found next to each other a little way ahead: after a misheard word
// they are often all that lines up.
SpeechMatcher::Anchor SpeechMatcher::pairAhead(const QStringList& spokenWords, qint64 here) const
{
    const QVector<TailWord> pair = newestWords(spokenWords, 2);
    if (pair.isEmpty())
        return {};
    // The long word must be the page's only one: a repeated one ("the first ... the first")
    // pulls the position on to its next place whenever the decoder guesses it.
    const bool distinctive = std::any_of(pair.begin(), pair.end(), [&](const TailWord& w) {
        const auto found = m_task.occurrences.constFind(w.key.join(QString()));
        return w.key.size() >= pairAnchorLongestWord && found != m_task.occurrences.cend() &&
               found->size() == 1;
    });
    if (!distinctive)
        return {};
    const QVector<qsizetype>& spoken_ = m_task.speakable;
    for (qsizetype e = std::max<qsizetype>(1, m_task.firstEndingAfter(here)); e < spoken_.size(); ++e) {
        const qint64 end = m_task.speakableEnds[e];
        if (end - here > pairAnchorLimit)
            break;
        if (m_task.keys[spoken_[e]] == pair[1].key && m_task.keys[spoken_[e - 1]] == pair[0].key)
            return {.end = end,
                    .start = m_task.words[spoken_[e - 1]].offset,
                    .spokenIndex = pair[0].spokenIndex,
                    .words = 2};
    }
    return {};
}

// The newest spoken words that hold letters or numbers, at most `count` of them.
QVector<SpeechMatcher::TailWord> SpeechMatcher::newestUpTo(const QStringList& spokenWords, int count)
{
    QVector<TailWord> tail;
    for (qsizetype i = spokenWords.size() - 1; i >= 0 && tail.size() < count; --i) {
        QStringList key = clustersOf(matchKey(spokenWords[i]));
        if (!key.isEmpty())
            tail.prepend({key, i});
    }
    return tail;
}

const QVector<qsizetype>* SpeechMatcher::occurrencesOf(const QStringList& key) const
{
    const auto found = m_task.occurrences.constFind(key.join(QString()));
    return found == m_task.occurrences.cend() ? nullptr : &found.value();
}

double SpeechMatcher::rarityBits(const QStringList& key) const
{
    if (key.size() < rareWordLetters)
        return 0;
    const QVector<qsizetype>* seen = occurrencesOf(key);
    return std::log2(double(m_task.speakable.size()) / double(seen ? seen->size() : 1));
}

// Walks back from speakable word e matching the tail from its newest word, one page word passed
// over at most: how many spoken words line up there, and how rare they are.
SpeechMatcher::TailMatch SpeechMatcher::matchBackFrom(const QVector<TailWord>& tail, qsizetype e) const
{
    TailMatch match{.firstMatched = e};
    qsizetype at = e;
    int gaps = 0;
    for (qsizetype t = tail.size() - 1; t >= 0 && at >= 0; --t) {
        const int gapsAllowed = t == tail.size() - 1 ? 0 : maxTailGapWords - gaps;
        int skip = 0;
        while (skip <= gapsAllowed && at - skip >= 0 &&
               !keysAgree(m_task.keys[m_task.speakable[at - skip]], tail[t].key))
            ++skip;
        if (skip > gapsAllowed || at - skip < 0)
            break;
        match.bits += rarityBits(m_task.keys[m_task.speakable[at - skip]]);
        gaps += skip;
        match.firstMatched = at - skip;
        at -= skip + 1;
        ++match.words;
    }
    return match;
}

// A phrase that chance could place `ahead` words on is no evidence: the farther, the more words
// and the rarer they must be.
bool SpeechMatcher::farEnough(const TailMatch& match, double ahead)
{
    const int wordsNeeded =
        farAnchorWords + int(std::floor(std::log(ahead / tailAnchorWindowWords) / std::log(farWordsGrowth)));
    return match.words >= wordsNeeded && match.bits >= std::log2(ahead) + farAnchorMarginBits;
}

// Of the newest farAnchorWords tail words, the one with the fewest places on the page: the places
// to try. Null when one of them is not on the page at all.
SpeechMatcher::Rarest SpeechMatcher::rarestOf(const QVector<TailWord>& tail) const
{
    Rarest rarest;
    const qsizetype n = tail.size();
    for (qsizetype back = 0; back < farAnchorWords; ++back) {
        const QVector<qsizetype>* at = occurrencesOf(tail[n - 1 - back].key);
        if (!at)
            return {};
        if (!rarest.places || at->size() < rarest.places->size())
            rarest = {at, back};
    }
    return rarest;
}

// Beyond the near window the newest spoken words must line up, in order, at one place only, and
// the farther that place, the more of them and the rarer on the page: a far place is otherwise
// soon found by chance in a long page. The rarest of the newest words names the places to try.
SpeechMatcher::Anchor SpeechMatcher::farAhead(const QStringList& spokenWords, qint64 here) const
{
    const QVector<TailWord> tail = newestUpTo(spokenWords, farAnchorMaxWords);
    const qsizetype first = m_task.firstEndingAfter(here);
    const qsizetype nearEnd = first + tailAnchorWindowWords;
    const qsizetype count = m_task.speakable.size();
    if (tail.size() < farAnchorWords || nearEnd >= count)
        return {};
    const Rarest rarest = rarestOf(tail);
    if (!rarest.places)
        return {};
    Anchor best;
    int bestWords = 0;
    bool ambiguous = false;
    qsizetype tried = -1;
    const auto from = std::lower_bound(rarest.places->begin(), rarest.places->end(), nearEnd - rarest.back);
    for (auto o = from; o != rarest.places->end(); ++o) {
        const qsizetype last = std::min(*o + rarest.back + maxTailGapWords, count - 1);
        for (qsizetype e = std::max({*o + rarest.back, tried + 1, nearEnd + 1}); e <= last; ++e) {
            tried = e;
            const TailMatch match = matchBackFrom(tail, e);
            if (!farEnough(match, double(e - first + 1)) || match.words < bestWords)
                continue;
            ambiguous = match.words == bestWords;
            if (!ambiguous) {
                best = anchorOf(match, e, tail[tail.size() - match.words].spokenIndex);
                bestWords = match.words;
            }
        }
    }
    return ambiguous ? Anchor{} : best;
}

SpeechMatcher::Anchor SpeechMatcher::anchorOf(const TailMatch& match, qsizetype e,
                                              qsizetype spokenIndex) const
{
    const SourceWord& last = m_task.words[m_task.speakable[e]];
    return {.end = last.offset + last.length,
            .start = m_task.words[m_task.speakable[match.firstMatched]].offset,
            .spokenIndex = spokenIndex,
            .words = match.words};
}

// A decoder that mishears the words after a repeated word ("cakes for" as "cakes on the", with
// "cake. On the" ahead) lines the newest words up at the next place the repeated word leads to.
// When the anchor's first word is one of the two words just read, the reader is still here; an
// anchor that begins at the very next page word ("in the world. The second") is the reading going on.
bool SpeechMatcher::beginsWithWordJustRead(const Anchor& anchor, const QStringList& spokenWords,
                                           qint64 here) const
{
    if (anchor.start < here || anchor.spokenIndex >= spokenWords.size() ||
        m_task.firstEndingAfter(anchor.start) == m_task.firstEndingAfter(here))
        return false;
    const QStringList said = clustersOf(matchKey(spokenWords[anchor.spokenIndex]));
    const qsizetype justRead = m_task.firstEndingAfter(here) - 1;
    for (qsizetype e = justRead; e >= 0 && e >= justRead - 1; --e) {
        const QStringList& key = m_task.keys[m_task.speakable[e]];
        if (keysAgree(key, said))
            return true;
    }
    return false;
}

// A reader who goes back over a sentence says words that line up behind the position and not at
// it; the alignments, which match loosely, would creep on through the words ahead meanwhile.
bool SpeechMatcher::goneBack(const QVector<TailWord>& tail, qint64 here) const
{
    const qsizetype justRead = m_task.firstEndingAfter(here) - 1;
    if (tail.isEmpty() || justRead - goneBackWords < 0)
        return false;
    return findAnchor(tail, justRead - goneBackWindowWords, justRead - goneBackWords).end >= 0 &&
           findAnchor(tail, justRead - goneBackWords + 1, justRead + alignmentLeadWords).end < 0;
}

// Whether the spoken word before the anchor is one of the last words read: the reader was at the
// position a moment ago, so an anchor well ahead of it is a skip (or the decoder guessing the
// page's next words) rather than words misheard on the way.
bool SpeechMatcher::followsWordsJustRead(const Anchor& anchor, const QStringList& spokenWords,
                                         qint64 here) const
{
    if (anchor.spokenIndex <= 0 || anchor.spokenIndex > spokenWords.size())
        return false;
    const QStringList said = clustersOf(matchKey(spokenWords[anchor.spokenIndex - 1]));
    const qsizetype justRead = m_task.firstEndingAfter(here) - 1;
    for (qsizetype e = justRead; e >= 0 && e > justRead - maxLeadWords; --e) {
        const QStringList& key = m_task.keys[m_task.speakable[e]];
        if (keysAgree(key, said))
            return true;
    }
    return false;
}

// An anchor whose end lies after `from` and at most at `to` (offsets in the remaining text).
SpeechMatcher::Anchor SpeechMatcher::anchorBehind(const QVector<TailWord>& tail, qint64 from, qint64 to) const
{
    const qsizetype first = m_task.firstEndingAfter(from);
    const qsizetype last = m_task.firstEndingAfter(to) - 1;
    return last < first ? Anchor{} : findAnchor(tail, first, last);
}

qint64 SpeechMatcher::tailAnchorMatch(const MatchState& state, const QString& spoken)
{
    m_task.prepare(state.sourceText, state.matchStartOffset);
    const Anchor anchor = anchorAhead(newestWords(splitAtSpace(spoken.toLower()), tailAnchorWords),
                                      state.recognizedCharCount - state.matchStartOffset);
    return std::max<qint64>(0, anchor.end);
}

qint64 SpeechMatcher::combine(qint64 charResult, qint64 wordResult)
{
    return std::llabs(charResult - wordResult) <= combineWindow ? (charResult + wordResult) / 2
                                                                : std::min(charResult, wordResult);
}

qint64 SpeechMatcher::takeCandidate(MatchState& state, qint64 target, qint64 window)
{
    return takeCandidate(state, target, window, graphemeCount(state.sourceText));
}

qint64 SpeechMatcher::takeCandidate(MatchState& state, qint64 target, qint64 window, qint64 total)
{
    if (target <= state.recognizedCharCount)
        return state.recognizedCharCount;
    const qint64 pos = std::min(target, total);
    state.recentMatchPositions.append(pos);
    while (state.recentMatchPositions.size() > recentPositionLimit)
        state.recentMatchPositions.removeFirst();
    bool confirmed = false;
    if (state.recentMatchPositions.size() >= 2) {
        const auto near = std::count_if(state.recentMatchPositions.begin(), state.recentMatchPositions.end(),
                                        [pos, window](qint64 e) { return std::llabs(e - pos) <= window; });
        confirmed = near >= 2;
    }
    if (pos - state.recognizedCharCount > jumpGuard && !confirmed)
        return state.recognizedCharCount;
    state.recognizedCharCount = pos;
    return pos;
}

bool SpeechMatcher::AnchorTrail::movesOn(qint64 target, bool continues)
{
    const bool extends = last >= 0 && continues && target > last && target - last <= anchorExtensionLimit;
    if (extends)
        ++extensions;
    else if (target != last)
        extensions = 0;
    last = target;
    return extensions >= anchorExtensionsNeeded;
}

// A reader who is really at a far place says its words one after another: an ad-lib that says a
// sentence further on in other words hits page phrases with words between them not heard.
bool SpeechMatcher::continuesTrail(const AnchorTrail& trail, const Anchor& anchor) const
{
    return trail.last < 0 ||
           m_task.firstEndingAfter(anchor.start) <= m_task.firstEndingAfter(trail.last - m_task.offset);
}

void SpeechMatcher::startTask(const MatchState& state)
{
    if (state.sourceText == m_taskSource && state.matchStartOffset == m_taskOffset)
        return;
    m_taskSource = state.sourceText;
    m_taskOffset = state.matchStartOffset;
    m_baseOffset = state.matchStartOffset;
    m_baseSpokenWords = 0;
    m_lastAnchored = state.matchStartOffset;
    m_lastAnchoredSpokenWords = 0;
    m_ahead = {};
    m_behind = {};
    m_jumpFrom = -1;
    m_goneBack = false;
    m_holding = false;
    m_inAdLib = false;
    m_movedSpokenWords = 0;
}

// The alignments start again at the anchored words, so that they follow the reader from there
// instead of from wherever they lost step.
void SpeechMatcher::rebase(const MatchState& state, const Anchor& anchor)
{
    m_baseOffset = state.matchStartOffset + anchor.start;
    m_baseSpokenWords = anchor.spokenIndex;
}

qint64 SpeechMatcher::afterWords(qint64 from, int count) const
{
    const qsizetype e = m_task.firstEndingAfter(from - m_task.offset) + count;
    return e < m_task.speakable.size() ? m_task.offset + m_task.words[m_task.speakable[e]].offset
                                       : m_task.total;
}

qsizetype SpeechMatcher::wordsAfter(qint64 from) const
{
    return m_task.speakable.size() - m_task.firstEndingAfter(from - m_task.offset);
}

bool SpeechMatcher::endsOnLastWord(const QStringList& spokenWords) const
{
    if (spokenWords.isEmpty() || m_task.speakable.isEmpty())
        return false;
    const QStringList& last = m_task.keys[m_task.speakable.last()];
    return last.size() >= lastWordLetters && clustersOf(matchKey(spokenWords.last())) == last;
}

// The newest words line up no further than the alignments' target, or no further than the
// position: the words heard so far are accounted for, and the alignments run on from the position
// with the words after them, not again over words that a new task's first transcription repeats.
void SpeechMatcher::linedUpBehind(qint64 end, qint64 here, qsizetype spokenCount)
{
    if (end > m_lastAnchored)
        anchoredAt(end, spokenCount);
    if (end <= here) {
        m_baseOffset = here;
        m_baseSpokenWords = spokenCount;
    }
}

void SpeechMatcher::anchoredAt(qint64 position, qsizetype spokenCount)
{
    const qsizetype step = m_task.firstEndingAfter(position - m_task.offset) -
                           m_task.firstEndingAfter(m_lastAnchored - m_task.offset);
    m_followedWords = step >= 0 && step <= maxLeadWords ? m_followedWords + step : 0;
    m_lastAnchored = position;
    m_lastAnchoredSpokenWords = spokenCount;
}

void SpeechMatcher::noteJump(qint64 from, qint64 to, qsizetype spokenCount)
{
    if (to - from <= jumpGuard)
        return;
    if (m_jumpFrom < 0)
        m_jumpFrom = from;
    m_jumpTo = to;
    m_jumpSpokenWords = spokenCount;
}

qint64 SpeechMatcher::moveTo(MatchState& state, qint64 pos, qsizetype spokenCount)
{
    pos = std::min(pos, m_task.total);
    noteJump(state.recognizedCharCount, pos, spokenCount);
    state.recentMatchPositions.append(pos);
    while (state.recentMatchPositions.size() > recentPositionLimit)
        state.recentMatchPositions.removeFirst();
    state.recognizedCharCount = pos;
    m_movedSpokenWords = spokenCount;
    return pos;
}

// The two alignments, run from where the tail anchor last placed the reader.
qint64 SpeechMatcher::alignmentTarget(const MatchState& state, const QStringList& spokenWords)
{
    if (m_baseSpokenWords > spokenWords.size()) {
        // The words the alignments started from were revised away.
        m_baseOffset = state.matchStartOffset;
        m_baseSpokenWords = 0;
    }
    m_task.prepare(state.sourceText, state.matchStartOffset);
    const qint64 from = m_baseOffset - state.matchStartOffset;
    const QString sinceBase = spokenWords.mid(m_baseSpokenWords).join(QChar(0x20));
    return m_baseOffset + combine(charMatch(m_task, from, sinceBase), wordMatch(m_task, from, sinceBase));
}

// Where the newest words line up ahead of the position (here, in the remaining text): three in a
// row near it, else a distinctive pair close by, else many rare ones far ahead.
SpeechMatcher::Anchor SpeechMatcher::placeAhead(const QVector<TailWord>& tail, const QStringList& spokenWords,
                                                qint64 here) const
{
    Anchor ahead = anchorAhead(tail, here);
    if (ahead.end >= 0)
        ahead = bestNearPlace(ahead, tail, spokenWords, here);
    if (ahead.end < 0)
        ahead = pairAhead(spokenWords, here);
    if (ahead.end >= 0 && beginsWithWordJustRead(ahead, spokenWords, here))
        ahead = {};
    if (ahead.end < 0)
        ahead = farAhead(spokenWords, here);
    return ahead;
}

// Page words heard during an ad-lib anchor once and then stop matching; a reader who is really
// there goes on, so a far anchored place must move on with the next words, the newest each time
// standing right after the word heard before it. Words that mean a place the reader has read as
// well hold it until the next words tell the two apart.
bool SpeechMatcher::takesAnchor(const Anchor& ahead, const QVector<TailWord>& tail,
                                const QStringList& spokenWords, qint64 here)
{
    const qint64 target = m_task.offset + ahead.end;
    const qint64 inTask = here - m_task.offset;
    if (wordsPassedUnheard(ahead, inTask) > 0 && heardBehind(tail, ahead, inTask)) {
        m_holding = true;
        return false;
    }
    const qsizetype lead = m_task.firstEndingAfter(ahead.start) - m_task.firstEndingAfter(inTask);
    const bool adLib = saidOtherWordsBefore(ahead);
    const bool atOnce = target - here <= nearAnchorLimit &&
                        !(ahead.words < tailAnchorWords && lead > maxPairLeadWords) &&
                        !(lead > maxLeadWords && followsWordsJustRead(ahead, spokenWords, inTask)) && !adLib;
    const bool takes =
        atOnce || takesOnlyNearPlace(ahead, tail, spokenWords, inTask) || movesOnAhead(ahead, tail);
    if (!takes && adLib)
        m_inAdLib = true;
    return takes;
}

// Target, unless it enters a page word that is none of the newest words heard, after the last one
// that is: then the end of that last one (or here). The alignments match loosely and look a
// few words ahead: after a skip they would pass the words the reader left out on the strength of
// one word heard further on. A word heard that stands on the page ahead is that word and agrees with
// no other ("school" is not "The schooner" of a stretch left out).
qint64 SpeechMatcher::lastWordHeard(qint64 target, qint64 here, const QStringList& spokenWords) const
{
    // The words heard since the position last moved, and the one before them.
    const qsizetype since =
        m_movedSpokenWords > spokenWords.size()
            ? heardReachWords
            : std::min<qsizetype>(spokenWords.size() - m_movedSpokenWords + 1, heardReachWords);
    struct Heard {
        QStringList key;
        bool onPage = false;
    };
    QVector<Heard> heard;
    for (qsizetype i = std::max<qsizetype>(0, spokenWords.size() - since); i < spokenWords.size(); ++i) {
        QStringList key = clustersOf(matchKey(spokenWords[i]));
        const bool onPage = occurrencesOf(key) != nullptr;
        heard.append({std::move(key), onPage});
    }
    qint64 lastHeard = here;
    bool unheardAfter = false;
    for (qsizetype e = m_task.firstEndingAfter(here - m_task.offset);
         e < m_task.speakable.size() && m_task.offset + m_task.words[m_task.speakable[e]].offset < target;
         ++e) {
        const QStringList& key = m_task.keys[m_task.speakable[e]];
        const bool wasHeard = std::any_of(heard.begin(), heard.end(), [&](const Heard& h) {
            return h.key == key || (!h.onPage && keysAgree(key, h.key));
        });
        if (wasHeard)
            lastHeard = std::min(target, m_task.offset + m_task.speakableEnds[e]);
        unheardAfter = !wasHeard;
    }
    return unheardAfter ? lastHeard : target;
}

// Pos, or the end of the sentence before when pos ends on a short word that begins the next one: a
// reader who leaves out what follows a sentence says a "the" or an "it" at the new place, which the
// page's next sentence may well begin with. The word after it shows which; no word follows the
// page's last.
qint64 SpeechMatcher::beforeShortSentenceStart(qint64 pos) const
{
    const qsizetype e = m_task.firstEndingAfter(pos - m_task.offset) - 1;
    if (e < 1 || e == m_task.speakable.size() - 1 ||
        m_task.keys[m_task.speakable[e]].size() >= rareWordLetters ||
        !endsSentence(m_task.words[m_task.speakable[e - 1]].text))
        return pos;
    return m_task.offset + m_task.speakableEnds[e - 1];
}

// The alignments match loosely: that they have drifted as far as an anchor after words of an
// ad-lib is no evidence for it.
bool SpeechMatcher::leadsAlignments(const Anchor& ahead, qint64 target, qint64 here) const
{
    const qint64 end = m_task.offset + ahead.end;
    return ahead.end >= 0 && end > here && (end > target || saidOtherWordsBefore(ahead));
}

SpeechMatcher::SinceAnchored SpeechMatcher::sinceAnchored(const Anchor& anchor) const
{
    return {.pageWords = m_task.firstEndingAfter(anchor.start) -
                         m_task.firstEndingAfter(m_lastAnchored - m_task.offset),
            .said = anchor.spokenIndex - m_lastAnchoredSpokenWords};
}

bool SpeechMatcher::saidOtherWordsBefore(const Anchor& anchor) const
{
    const SinceAnchored since = sinceAnchored(anchor);
    return since.pageWords > 0 && since.said > since.pageWords + adLibWords;
}

bool SpeechMatcher::misheardOneForOne(const Anchor& anchor) const
{
    const SinceAnchored since = sinceAnchored(anchor);
    return since.pageWords > 0 && std::abs(since.said - since.pageWords) <= misheardSlackWords;
}

bool SpeechMatcher::movesOnAhead(const Anchor& ahead, const QVector<TailWord>& tail)
{
    return m_ahead.movesOn(m_task.offset + ahead.end,
                           continuesTrail(m_ahead, ahead) && endsOnPair(ahead, tail));
}

// Whether the anchor's newest two words stand together on the page. After a word left out, the
// newest word alone is weak: a lone "and" follows any phrase of an ad-lib.
bool SpeechMatcher::endsOnPair(const Anchor& anchor, const QVector<TailWord>& tail) const
{
    const qsizetype e = m_task.firstEndingAfter(anchor.end - 1);
    return tail.size() >= 2 && e >= 1 &&
           keysAgree(m_task.keys[m_task.speakable[e - 1]], tail[tail.size() - 2].key);
}

qsizetype SpeechMatcher::wordsPassedUnheard(const Anchor& anchor, qint64 here) const
{
    const qsizetype next = m_task.firstEndingAfter(here);
    const qsizetype first = m_task.firstEndingAfter(anchor.start);
    const qsizetype last = m_task.firstEndingAfter(anchor.end - 1);
    return std::max<qsizetype>(0, first - next) + std::max<qsizetype>(0, last - first + 1 - anchor.words);
}

// Whether the newest words line up behind the position too: the three of the tail within the
// window a reader goes back over, or the newest two among the words just read. Or the two before
// the newest among the words just read, before the anchor's own: the phrase stands twice, and only
// the newest word, the one the decoder most often takes back, tells the two places apart
// ("something that flowers early, something that flowers late" with "early" heard as "and").
bool SpeechMatcher::heardBehind(const QVector<TailWord>& tail, const Anchor& anchor, qint64 here) const
{
    const qsizetype justRead = m_task.firstEndingAfter(here) - 1;
    if (tail.size() < tailAnchorWords || justRead < 1)
        return false;
    if (findAnchor(tail, justRead - goneBackWindowWords, justRead).end >= 0)
        return true;
    const qsizetype n = tail.size();
    const qsizetype beforeAnchor = std::min(justRead, m_task.firstEndingAfter(anchor.start) - 1);
    return pairJustRead(tail[n - 2].key, tail[n - 1].key, justRead, justRead) ||
           pairJustRead(tail[n - 3].key, tail[n - 2].key, justRead, beforeAnchor);
}

// Whether two words stand together, ending at one of the last repeatReachWords page words read and
// at `last` at the latest.
bool SpeechMatcher::pairJustRead(const QStringList& first, const QStringList& second, qsizetype justRead,
                                 qsizetype last) const
{
    for (qsizetype e = std::max<qsizetype>(1, justRead - repeatReachWords + 1); e <= last; ++e)
        if (m_task.keys[m_task.speakable[e]] == second && m_task.keys[m_task.speakable[e - 1]] == first)
            return true;
    return false;
}

// A phrase that lines up nowhere on the page but within a short reach ahead, rare enough for the
// distance: the reader is at its nearest place.
// Of the places within nearReachWords where the tail lines up, the one where the most of the newest
// words line up; the nearest of equals ("address you the members of the" is the second place of
// "the members of the").
SpeechMatcher::Anchor SpeechMatcher::bestNearPlace(const Anchor& nearest, const QVector<TailWord>& tail,
                                                   const QStringList& spokenWords, qint64 here) const
{
    const QVector<TailWord> context = newestUpTo(spokenWords, farAnchorMaxWords);
    const qsizetype last =
        std::min(m_task.firstEndingAfter(here) + nearReachWords, m_task.speakable.size()) - 1;
    Anchor best = nearest;
    int bestWords = matchBackFrom(context, m_task.firstEndingAfter(nearest.end - 1)).words;
    for (qsizetype e = m_task.firstEndingAfter(nearest.end); e <= last; ++e) {
        const Anchor place = findAnchor(tail, e, e);
        const int words = place.end < 0 ? 0 : matchBackFrom(context, e).words;
        if (words > bestWords) {
            best = place;
            bestWords = words;
        }
    }
    return best;
}

// A phrase at its only place a little way ahead is taken at once while the position stalls, or
// right after misheard words that stand for the page's.
bool SpeechMatcher::takesOnlyNearPlace(const Anchor& ahead, const QVector<TailWord>& tail,
                                       const QStringList& spokenWords, qint64 here) const
{
    const bool stalled =
        m_followedWords < heardWellWords && spokenWords.size() - m_lastAnchoredSpokenWords >= stallWords;
    return (stalled || misheardOneForOne(ahead)) && onlyNearPlace(ahead, tail, here);
}

bool SpeechMatcher::onlyNearPlace(const Anchor& anchor, const QVector<TailWord>& tail, qint64 here) const
{
    const qsizetype first = m_task.firstEndingAfter(here);
    const qsizetype end = m_task.firstEndingAfter(anchor.end - 1);
    if (tail.size() < tailAnchorWords || end - first + 1 > nearReachWords)
        return false;
    const TailMatch match = matchBackFrom(tail, end);
    if (match.words < tailAnchorWords ||
        match.bits < std::log2(double(end - first + 1)) + farAnchorMarginBits)
        return false;
    return findAnchor(tail, 0, first - 1).end < 0 &&
           findAnchor(tail, first + nearReachWords, m_task.speakable.size() - 1).end < 0;
}

// The words after a jump line up behind it, where the reader really is: take it back. Returns the
// position taken back to, or -1.
qint64 SpeechMatcher::takeBack(MatchState& state, const QVector<TailWord>& tail, qsizetype spokenCount)
{
    const qint64 start = state.matchStartOffset;
    const Anchor behind = anchorBehind(tail, m_jumpFrom - start, m_jumpTo - start - jumpGuard);
    if (behind.end < 0 || !m_behind.movesOn(start + behind.end, continuesTrail(m_behind, behind)))
        return -1;
    rebase(state, behind);
    m_jumpFrom = -1;
    anchoredAt(start + behind.end, spokenCount);
    m_behind = {};
    m_ahead = {};
    state.recentMatchPositions = {start + behind.end};
    state.recognizedCharCount = start + behind.end;
    m_movedSpokenWords = spokenCount;
    return state.recognizedCharCount;
}

// The alignments alone lead the last anchored place by a word or two at most, stand still while
// the reader has gone back, and finish the page once the reader is anchored right before its end.
qint64 SpeechMatcher::limitAlignment(qint64 target, qint64 here, const QStringList& spokenWords) const
{
    target = std::min(target, afterWords(m_lastAnchored, alignmentLeadWords));
    if ((m_goneBack || m_holding || m_inAdLib) && target > here)
        target = here;
    if (target > here)
        target = std::max(
            here, beforeShortSentenceStart(std::min(target, lastWordHeard(target, here, spokenWords))));
    // The page's last words, misheard, would never finish it: once the reader is anchored a word
    // or two before the end, as many words heard since finish the page; so does the last word
    // itself, heard exactly, from a little further back.
    const qsizetype wordsLeft = wordsAfter(m_lastAnchored);
    const qsizetype heardSince = spokenWords.size() - m_lastAnchoredSpokenWords;
    if (wordsLeft > 0 && ((wordsLeft <= alignmentLeadWords && heardSince >= wordsLeft) ||
                          (wordsLeft <= lastWordReach && heardSince >= 1 && endsOnLastWord(spokenWords))))
        target = m_task.total;
    return target;
}

qint64 SpeechMatcher::processSpokenText(MatchState& state, const QString& spoken)
{
    if (m_rules == MatcherRules::original) {
        const qint64 c = charLevelMatch(state, spoken);
        const qint64 w = wordLevelMatch(state, spoken);
        return takeCandidate(state, state.matchStartOffset + combine(c, w));
    }
    startTask(state);
    const QStringList spokenWords = splitAtSpace(spoken.toLower());
    const qint64 target = alignmentTarget(state, spokenWords);
    const QVector<TailWord> tail = newestWords(spokenWords, tailAnchorWords);
    const qint64 start = state.matchStartOffset;
    const qint64 here = state.recognizedCharCount;
    if (m_jumpFrom >= 0 && spokenWords.size() - m_jumpSpokenWords > takeBackWatchWords)
        m_jumpFrom = -1;
    const Anchor ahead = placeAhead(tail, spokenWords, here - start);
    m_holding = false;
    // Gone back until the newest words line up at the position or ahead of it again.
    if (goneBack(tail, here - start))
        m_goneBack = true;
    else if (ahead.end >= 0)
        m_goneBack = false;
    if (leadsAlignments(ahead, target, here)) {
        if (takesAnchor(ahead, tail, spokenWords, here)) {
            rebase(state, ahead);
            m_inAdLib = false;
            anchoredAt(start + ahead.end, spokenWords.size());
            return moveTo(state, std::max(here, beforeShortSentenceStart(start + ahead.end)),
                          spokenWords.size());
        }
    } else if (ahead.end >= 0) {
        m_inAdLib = false;
        linedUpBehind(start + ahead.end, here, spokenWords.size());
    } else if (m_jumpFrom >= 0) {
        const qint64 back = takeBack(state, tail, spokenWords.size());
        if (back >= 0)
            return back;
    }
    const qint64 before = state.recognizedCharCount;
    const qint64 pos =
        takeCandidate(state, limitAlignment(target, here, spokenWords), followingConfirmWindow, m_task.total);
    noteJump(before, pos, spokenWords.size());
    if (pos != before)
        m_movedSpokenWords = spokenWords.size();
    return pos;
}
