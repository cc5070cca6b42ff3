#include "orvale/core/TextRules.h"
#include "orvale/speech/SpeechMatcher.h"

#include <QTest>

// The matcher's alignments, its combination and jump guard, and the two mends: the leading space of
// a restart and the tail anchor that follows a reader the alignments have lost.
class SpeechMatcherTest : public QObject {
    Q_OBJECT
private slots:
    void alignments_data();
    void alignments();
    void combination_data();
    void combination();
    void jumpGuard_data();
    void jumpGuard();
    void fuzzyWords_data();
    void fuzzyWords();
    void positionNeverPassesTheText();
    void restartAtSpaceStillReachesTheEnd();
    void followsReaderAfterLostStep_data();
    void followsReaderAfterLostStep();
    void adlibSharingAPhraseDoesNotJump();
    void recordedTracesReachTheEnd_data();
    void recordedTracesReachTheEnd();
    void combinationBoundary_data();
    void combinationBoundary();
    void candidateBoundary_data();
    void candidateBoundary();
    void lookAheadBoundary_data();
    void lookAheadBoundary();
    void tailAnchorBoundary_data();
    void tailAnchorBoundary();
    void nearAnchorBoundary_data();
    void nearAnchorBoundary();
    void pairAnchorBoundary_data();
    void pairAnchorBoundary();
    void alignmentsFollowFromTheAnchor_data();
    void alignmentsFollowFromTheAnchor();
    void longWordBetweenPartials();
    void wrongJumpIsTakenBack_data();
    void wrongJumpIsTakenBack();
    void misheardLastWords_data();
    void misheardLastWords();
    void helpers();
    void farPlace_data();
    void farPlace();
    void noRunAhead_data();
    void noRunAhead();
    void skippedStretchIsNotMarked_data();
    void skippedStretchIsNotMarked();
    void sentenceLeftOutIsNotMarked_data();
    void sentenceLeftOutIsNotMarked();
    void shortLastSentenceFinishesThePage();
    void sentenceAfterOneEndingLikeItBeginsIsFollowed();
    void phraseStandingTwiceTakesThePlaceItsWordsFit_data();
    void phraseStandingTwiceTakesThePlaceItsWordsFit();
    void stallingStartTakesTheNearestPlace_data();
    void stallingStartTakesTheNearestPlace();
    void adlibAfterReadingWellWaits();
    void phraseStandingTwiceWaitsForItsNewestWord();
    void pageWordHeardIsNotTakenForAnother();
    void pageGuessedAheadIsNotFollowed();
    void adlibIsNotFollowed_data();
    void adlibIsNotFollowed();
    void misheardWordsOneForOne_data();
    void misheardWordsOneForOne();
    void goingBackHoldsThePosition_data();
    void goingBackHoldsThePosition();
};

// Seventy words of which no two are fuzzy matches, so a phrase lines up in one place only.
static const QStringList& distinctWords()
{
    static const QStringList words =
        QStringLiteral(
            "apple bridge candle dolphin engine forest guitar harbour island jacket kettle lemon mirror "
            "napkin orange pepper quartz rabbit mustard tunnel umbrella velvet window yellow zebra anchor "
            "cactus donkey eagle falcon garlic hammer igloo jungle koala ladder magnet needle oyster quiver "
            "spider tomato unicorn violin walnut xylophone yogurt acorn blossom desert feather glacier ivory "
            "jigsaw kitchen lantern meadow nutmeg olive parrot riddle silver thunder vapour wizard crimson "
            "saturn pebble goblet trumpet")
            .split(' ');
    return words;
}

static QString page(const QString& text)
{
    return splitTextIntoWords(text).join(QChar(' '));
}

// Says `words` one at a time after `heardBefore`, each partial result holding all of them so far.
static void sayOneByOne(SpeechMatcher& matcher, MatchState& state, const QString& words,
                        const QString& heardBefore = {})
{
    QString spoken = heardBefore;
    for (const QString& w : words.split(' ')) {
        if (!spoken.isEmpty())
            spoken += QLatin1Char(' ');
        spoken += w;
        matcher.processSpokenText(state, spoken);
    }
}

// Each of `partials` heard after `read` leaves the position at `limit` at the furthest.
static bool staysWithin(SpeechMatcher& matcher, MatchState& state, const QString& read,
                        const QStringList& partials, qint64 limit)
{
    for (const QString& partial : partials) {
        matcher.processSpokenText(state, read + partial);
        if (state.recognizedCharCount > limit) {
            qWarning("at \"%s\" after \"%s\"",
                     qPrintable(state.sourceText.left(state.recognizedCharCount).right(20)),
                     qPrintable(partial));
            return false;
        }
    }
    return true;
}

// A reader who reads `read`, up to and with `lastRead`, then leaves the page out up to `resumeAt`:
// the partials heard there, and where the position ends. `marked` tells where the position stood
// inside the stretch left out, if it did.
struct SkipRun {
    QString marked;
    qint64 position = 0;
};
static SkipRun readPastSkip(const QString& text, const QString& read, const QString& lastRead,
                            const QString& resumeAt, const QStringList& partials)
{
    const qint64 skipFrom = text.indexOf(lastRead) + lastRead.size();
    const qint64 skipTo = text.indexOf(resumeAt);
    SpeechMatcher matcher;
    MatchState state{text, 0, 0, {}};
    sayOneByOne(matcher, state, read);
    for (const QString& partial : partials) {
        matcher.processSpokenText(state, read + QLatin1Char(' ') + partial);
        if (state.recognizedCharCount > skipFrom && state.recognizedCharCount < skipTo)
            return {QStringLiteral("at \"%1\" after \"%2\"")
                        .arg(text.left(state.recognizedCharCount).right(20), partial),
                    state.recognizedCharCount};
    }
    return {{}, state.recognizedCharCount};
}

void SpeechMatcherTest::alignments_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<QString>("spoken");
    QTest::addColumn<qint64>("charResult");
    QTest::addColumn<qint64>("wordResult");
    QTest::newRow("trailing cue and its space are passed")
        << "Good morning everyone [pause] thank you" << qint64(0) << "good morning everyone" << qint64(21)
        << qint64(30);
    QTest::newRow("character pass does not skip a leading cue")
        << "[pause] hello world" << qint64(0) << "hello" << qint64(0) << qint64(14);
    QTest::newRow("nothing spoken after a leading cue")
        << "[pause] hello world" << qint64(0) << "" << qint64(0) << qint64(8);
    QTest::newRow("unmatched words after a leading cue")
        << "[pause] hello world" << qint64(0) << "xyz" << qint64(0) << qint64(8);
    QTest::newRow("page without words") << "" << qint64(0) << "hello" << qint64(0) << qint64(0);
    QTest::newRow("punctuation-only word is passed as read")
        << "one — two" << qint64(0) << "one two" << qint64(9) << qint64(9);
    QTest::newRow("pieces of a bracketed direction are no skip words")
        << "[long pause] now" << qint64(0) << "" << qint64(0) << qint64(0);
    QTest::newRow("combining accents compare canonically")
        << QString::fromUtf8("cafe\xCC\x81 noir") << qint64(0) << QString::fromUtf8("caf\xC3\xA9")
        << qint64(4) << qint64(5);
    QTest::newRow("single-character words of a CJK run")
        << QString::fromUtf8("你 好 世 界") << qint64(0) << QString::fromUtf8("你 好") << qint64(3)
        << qint64(4);
    QTest::newRow("offset past the end") << "hello world" << qint64(40) << "hello" << qint64(0) << qint64(0);
}

void SpeechMatcherTest::alignments()
{
    QFETCH(QString, text);
    QFETCH(qint64, offset);
    QFETCH(QString, spoken);
    QFETCH(qint64, charResult);
    QFETCH(qint64, wordResult);
    SpeechMatcher matcher;
    MatchState state{page(text), offset, offset, {}};
    QCOMPARE(matcher.charLevelMatch(state, spoken), charResult);
    QCOMPARE(matcher.wordLevelMatch(state, spoken), wordResult);
}

void SpeechMatcherTest::combination_data()
{
    // Page texts whose alignments give the listed pairs; the combined target is read back from a
    // position far enough behind that the jump guard lets it through once confirmed.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("spoken");
    QTest::addColumn<qint64>("rel");
    QTest::newRow("cue page, average 21 and 30") << "Good morning everyone [pause] thank you"
                                                 << "good morning everyone" << qint64(25);
    QTest::newRow("leading cue, 0 and 14") << "[pause] hello world"
                                           << "hello" << qint64(7);
    QTest::newRow("leading cue, nothing matched, 0 and 8") << "[pause] hello world"
                                                           << "" << qint64(4);
}

void SpeechMatcherTest::combination()
{
    QFETCH(QString, text);
    QFETCH(QString, spoken);
    QFETCH(qint64, rel);
    SpeechMatcher matcher;
    MatchState state{page(text), 0, 0, {rel}};
    QCOMPARE(matcher.processSpokenText(state, spoken), rel);
}

void SpeechMatcherTest::jumpGuard_data()
{
    // Each candidate is fed as the transcription of the first n characters' words of a page of
    // distinct five-letter words, so that both alignments agree on it.
    QTest::addColumn<QList<qint64>>("candidates");
    QTest::addColumn<QList<qint64>>("positions");
    QTest::newRow("small step is taken") << QList<qint64>{12} << QList<qint64>{11};
    QTest::newRow("far candidate waits for a near one") << QList<qint64>{42, 48} << QList<qint64>{0, 47};
    QTest::newRow("three scattered candidates, then a confirmed one")
        << QList<qint64>{102, 204, 300, 306} << QList<qint64>{0, 0, 0, 305};
}

void SpeechMatcherTest::jumpGuard()
{
    QFETCH(QList<qint64>, candidates);
    QFETCH(QList<qint64>, positions);
    QStringList words;
    for (int i = 0; i < 80; ++i) {
        QString w;
        for (int k = 0, v = i; k < 5; ++k, v /= 5)
            w += QChar('a' + (v % 5) + 5 * k);
        words.append(w);
    }
    const QString text = words.join(' ');
    SpeechMatcher matcher(MatcherRules::original);
    MatchState state{text, 0, 0, {}};
    for (int i = 0; i < candidates.size(); ++i) {
        const qsizetype count = (candidates[i] + 1) / 6;
        const QString spoken = words.mid(0, count).join(' ');
        QCOMPARE(matcher.processSpokenText(state, spoken), positions[i]);
    }
}

void SpeechMatcherTest::fuzzyWords_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");
    QTest::newRow("prefix") << "the"
                            << "them" << true;
    QTest::newRow("shorter than three") << "it"
                                        << "is" << false;
    QTest::newRow("common prefix of four") << "walking"
                                           << "walked" << true;
    QTest::newRow("one substitution, five letters") << "house"
                                                    << "mouse" << true;
    QTest::newRow("one substitution, three letters") << "cat"
                                                     << "cut" << true;
    QTest::newRow("different words") << "cat"
                                     << "dog" << false;
    QTest::newRow("distance four") << "chapter"
                                   << "captain" << false;
    QTest::newRow("empty") << ""
                           << "cat" << false;
}

void SpeechMatcherTest::fuzzyWords()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    QCOMPARE(isFuzzyWordMatch(a, b), same);
    QCOMPARE(isFuzzyWordMatch(b, a), same);
}

void SpeechMatcherTest::positionNeverPassesTheText()
{
    SpeechMatcher matcher;
    MatchState state{QStringLiteral("hello world"), 0, 0, {}};
    matcher.processSpokenText(state, QStringLiteral("hello"));
    QCOMPARE(state.recognizedCharCount, 5);
    matcher.processSpokenText(state, QStringLiteral("hello world and many more words after the end"));
    QCOMPARE(state.recognizedCharCount, 11);
    const QVector<qint64> before = state.recentMatchPositions;
    QCOMPARE(matcher.processSpokenText(state, QStringLiteral("hello")), 11);
    QCOMPARE(state.recentMatchPositions, before);
}

void SpeechMatcherTest::restartAtSpaceStillReachesTheEnd()
{
    for (MatcherRules rules : {MatcherRules::original, MatcherRules::resynchronising}) {
        SpeechMatcher matcher(rules);
        MatchState state{QStringLiteral("hello world"), 5, 5, {}};
        matcher.processSpokenText(state, QStringLiteral("world"));
        QCOMPARE(state.recognizedCharCount, rules == MatcherRules::original ? 10 : 11);
    }
}

void SpeechMatcherTest::followsReaderAfterLostStep_data()
{
    QTest::addColumn<QString>("spoken");
    QTest::addColumn<QString>("readUpTo");
    QTest::addColumn<bool>("originalFollows");
    QTest::newRow("dropped long word")
        << "the harbour was quiet that morning and the mended their nets nobody spoke of the storm"
        << "storm." << false;
    QTest::newRow("repeated phrase")
        << "the harbour was quiet that morning and the fishermen mended their nets nobody spoke mended their "
           "nets nobody spoke of the storm later the children came down"
        << "down" << true;
    QTest::newRow("skipped sentence")
        << "the harbour was quiet that morning and the fishermen mended their nets later the children came "
           "down to the water with"
        << "with" << false;
    QTest::newRow("faithful reading")
        << "the harbour was quiet that morning and the fishermen mended their nets"
        << "nets." << true;
}

// The transcription grows a word at a time, as partial results do.
void SpeechMatcherTest::followsReaderAfterLostStep()
{
    QFETCH(QString, spoken);
    QFETCH(QString, readUpTo);
    QFETCH(bool, originalFollows);
    const QString text = page(QStringLiteral(
        "the harbour was quiet that morning and the fishermen mended their nets. nobody spoke of the storm. "
        "later the children came down to the water with bread for the gulls and the old captain told stories "
        "about the islands to the north."));
    const qint64 expected = text.indexOf(QChar(' ') + readUpTo) + 1 + readUpTo.size();
    const QStringList words = spoken.split(' ');
    for (MatcherRules rules : {MatcherRules::original, MatcherRules::resynchronising}) {
        SpeechMatcher matcher(rules);
        MatchState state{text, 0, 0, {}};
        qint64 last = 0;
        qint64 mostAhead = 0;
        for (qsizetype n = 1; n <= words.size(); ++n) {
            const qint64 pos = matcher.processSpokenText(state, words.mid(0, n).join(' '));
            QVERIFY(pos >= last);
            last = pos;
            mostAhead = std::max(mostAhead, pos - expected);
        }
        if (rules == MatcherRules::resynchronising)
            QVERIFY(mostAhead <= 1);
        const bool follows = state.recognizedCharCount >= expected - 1;
        if (rules == MatcherRules::resynchronising)
            QVERIFY2(follows, qPrintable(QStringLiteral("at %1, expected %2").arg(last).arg(expected)));
        else
            QCOMPARE(follows, originalFollows);
    }
}

// An ad-lib that says a phrase of the page further on: the phrase alone, heard again as the
// decoder revises its last word, is no evidence that the reader is there.
void SpeechMatcherTest::adlibSharingAPhraseDoesNotJump()
{
    const QString text = page(QStringLiteral(
        "the harbour was quiet that morning and the fishermen mended their nets in the pale light while the "
        "gulls circled above the boats and waited for scraps and one day when the storm came back nobody was "
        "ready for it"));
    const QStringList words =
        QStringLiteral(
            "the harbour was quiet that morning i remember one day when the weather was lovely and "
            "the fishermen mended their nets in the pale light")
            .split(' ');
    auto endOf = [&](const QString& phrase) { return text.indexOf(phrase) + phrase.size(); };
    SpeechMatcher matcher;
    MatchState state{text, 0, 0, {}};
    qint64 mostAhead = 0;
    for (qsizetype n = 1; n <= words.size(); ++n) {
        const QString said = words.mid(0, n).join(' ');
        for (const QString& partial : {said, said + QStringLiteral(" uh"), said})
            matcher.processSpokenText(state, partial);
        if (n <= 14)
            mostAhead = std::max(mostAhead, state.recognizedCharCount);
    }
    // The alignments may drift a few words into the ad-lib; the target is three at most.
    QVERIFY2(mostAhead <= endOf(QStringLiteral("morning and the fishermen")),
             qPrintable(QStringLiteral("jumped to %1").arg(mostAhead)));
    QVERIFY(state.recognizedCharCount >= endOf(QStringLiteral("pale light")));
    QVERIFY(state.recognizedCharCount < endOf(QStringLiteral("pale light while")));
}

void SpeechMatcherTest::recordedTracesReachTheEnd_data()
{
    QTest::addColumn<QString>("path");
    const QDir dir(qEnvironmentVariable("ORVALE_SOURCE_DIR") + QStringLiteral("/bench/data/traces"));
    const QStringList traces = dir.entryList({QStringLiteral("*.trace")}, QDir::Files, QDir::Name);
    if (traces.isEmpty())
        QTest::newRow("no traces") << QString();
    for (const QString& name : traces)
        QTest::newRow(qPrintable(name)) << dir.filePath(name);
}

// Partial results recorded by the tracking benchmark from real decoding, replayed without audio:
// each line is "page TEXT", "task", or "partial TEXT".
void SpeechMatcherTest::recordedTracesReachTheEnd()
{
    QFETCH(QString, path);
    if (path.isEmpty())
        QSKIP("no recorded traces");
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    SpeechMatcher matcher;
    MatchState state;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).chopped(1);
        const QString kind = line.section(' ', 0, 0);
        const QString rest = line.section(' ', 1);
        if (kind == QLatin1String("page")) {
            state = MatchState{rest, 0, 0, {}};
        } else if (kind == QLatin1String("task")) {
            state.matchStartOffset = state.recognizedCharCount;
            state.recentMatchPositions.clear();
        } else if (kind == QLatin1String("partial")) {
            matcher.processSpokenText(state, rest);
        }
    }
    QCOMPARE(state.recognizedCharCount, graphemeCount(state.sourceText));
}

void SpeechMatcherTest::combinationBoundary_data()
{
    QTest::addColumn<qint64>("charResult");
    QTest::addColumn<qint64>("wordResult");
    QTest::addColumn<qint64>("rel");
    QTest::newRow("close results are averaged") << qint64(5) << qint64(8) << qint64(6);
    QTest::newRow("twenty apart is still averaged") << qint64(10) << qint64(30) << qint64(20);
    QTest::newRow("twenty-one apart takes the smaller") << qint64(10) << qint64(31) << qint64(10);
    QTest::newRow("either order") << qint64(31) << qint64(10) << qint64(10);
}

void SpeechMatcherTest::combinationBoundary()
{
    QFETCH(qint64, charResult);
    QFETCH(qint64, wordResult);
    QFETCH(qint64, rel);
    QCOMPARE(SpeechMatcher::combine(charResult, wordResult), rel);
}

void SpeechMatcherTest::candidateBoundary_data()
{
    QTest::addColumn<qint64>("position");
    QTest::addColumn<QList<qint64>>("recent");
    QTest::addColumn<qint64>("target");
    QTest::addColumn<qint64>("expected");
    QTest::addColumn<QList<qint64>>("recentAfter");
    QTest::addColumn<qint64>("window");
    QTest::newRow("fifteen ahead is taken at once")
        << qint64(0) << QList<qint64>{} << qint64(15) << qint64(15) << QList<qint64>{15}
        << SpeechMatcher::confirmWindow;
    QTest::newRow("sixteen ahead waits") << qint64(0) << QList<qint64>{} << qint64(16) << qint64(0)
                                         << QList<qint64>{16} << SpeechMatcher::confirmWindow;
    QTest::newRow("sixteen ahead of a later position waits")
        << qint64(100) << QList<qint64>{} << qint64(116) << qint64(100) << QList<qint64>{116}
        << SpeechMatcher::confirmWindow;
    QTest::newRow("a recent candidate ten away confirms")
        << qint64(0) << QList<qint64>{40} << qint64(50) << qint64(50) << QList<qint64>{40, 50}
        << SpeechMatcher::confirmWindow;
    QTest::newRow("a recent candidate eleven away does not")
        << qint64(0) << QList<qint64>{40} << qint64(51) << qint64(0) << QList<qint64>{40, 51}
        << SpeechMatcher::confirmWindow;
    QTest::newRow("the third most recent candidate still confirms")
        << qint64(0) << QList<qint64>{40, 200} << qint64(45) << qint64(45) << QList<qint64>{40, 200, 45}
        << SpeechMatcher::confirmWindow;
    QTest::newRow("the fourth most recent is forgotten")
        << qint64(0) << QList<qint64>{40, 200, 300} << qint64(45) << qint64(0) << QList<qint64>{200, 300, 45}
        << SpeechMatcher::confirmWindow;
    QTest::newRow("behind the position records nothing")
        << qint64(30) << QList<qint64>{28} << qint64(30) << qint64(30) << QList<qint64>{28}
        << SpeechMatcher::confirmWindow;
    QTest::newRow("past the page end is clamped")
        << qint64(390) << QList<qint64>{} << qint64(500) << qint64(400) << QList<qint64>{400}
        << SpeechMatcher::confirmWindow;
    // The following rules' wider window: two partials a long word apart still confirm.
    QTest::newRow("following: a recent candidate twenty away confirms")
        << qint64(0) << QList<qint64>{40} << qint64(60) << qint64(60) << QList<qint64>{40, 60}
        << SpeechMatcher::followingConfirmWindow;
    QTest::newRow("following: a recent candidate twenty-one away does not")
        << qint64(0) << QList<qint64>{40} << qint64(61) << qint64(0) << QList<qint64>{40, 61}
        << SpeechMatcher::followingConfirmWindow;
}

// The jump guard, the confirmation window and the number of recent candidates kept.
void SpeechMatcherTest::candidateBoundary()
{
    QFETCH(qint64, position);
    QFETCH(QList<qint64>, recent);
    QFETCH(qint64, target);
    QFETCH(qint64, expected);
    QFETCH(QList<qint64>, recentAfter);
    QFETCH(qint64, window);
    MatchState state{QString(400, QChar('a')), position, position,
                     QVector<qint64>(recent.begin(), recent.end())};
    QCOMPARE(SpeechMatcher::takeCandidate(state, target, window), expected);
    QCOMPARE(state.recognizedCharCount, expected);
    QCOMPARE(QList<qint64>(state.recentMatchPositions.begin(), state.recentMatchPositions.end()),
             recentAfter);
}

void SpeechMatcherTest::lookAheadBoundary_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("spoken");
    QTest::addColumn<qint64>("charResult");
    QTest::addColumn<qint64>("wordResult");
    // Three characters or words are looked ahead; a fourth is not, so the alignment takes another
    // road that the look-ahead would have closed.
    QTest::newRow("character found three on in the transcription") << "abc"
                                                                   << "bxxa" << qint64(1) << qint64(0);
    QTest::newRow("character four on in the transcription is not looked for")
        << "abc"
        << "bxxxa" << qint64(2) << qint64(0);
    QTest::newRow("character found three on in the text") << "xyzab"
                                                          << "a" << qint64(4) << qint64(0);
    QTest::newRow("character four on in the text is not looked for") << "wxyzab"
                                                                     << "a" << qint64(0) << qint64(0);
    QTest::newRow("word found three on in the transcription") << "alpha beta gamma"
                                                              << "beta xx xx alpha" << qint64(5) << qint64(6);
    QTest::newRow("word four on in the transcription is not looked for")
        << "alpha beta gamma"
        << "beta xx xx xx alpha" << qint64(5) << qint64(11);
    QTest::newRow("word found three on in the text") << "one two three four five"
                                                     << "four" << qint64(1) << qint64(19);
    QTest::newRow("word four on in the text is not looked for") << "one two three four five"
                                                                << "five" << qint64(3) << qint64(0);
}

void SpeechMatcherTest::lookAheadBoundary()
{
    QFETCH(QString, text);
    QFETCH(QString, spoken);
    QFETCH(qint64, charResult);
    QFETCH(qint64, wordResult);
    SpeechMatcher matcher;
    MatchState state{text, 0, 0, {}};
    QCOMPARE(matcher.charLevelMatch(state, spoken), charResult);
    QCOMPARE(matcher.wordLevelMatch(state, spoken), wordResult);
}

void SpeechMatcherTest::tailAnchorBoundary_data()
{
    // Word numbers of distinctWords(); the page is all seventy of them.
    QTest::addColumn<QList<int>>("tail");
    QTest::addColumn<int>("anchoredAfter"); // -1: no anchor
    QTest::newRow("three words line up") << QList<int>{20, 21, 22} << 22;
    QTest::newRow("two words are too few") << QList<int>{21, 22} << -1;
    QTest::newRow("one dropped word between two") << QList<int>{19, 21, 22} << 22;
    QTest::newRow("two dropped words are too many") << QList<int>{18, 21, 22} << -1;
    QTest::newRow("one dropped word before the newest") << QList<int>{20, 21, 23} << 23;
    QTest::newRow("sixty words ahead is searched") << QList<int>{58, 59, 60} << 60;
    QTest::newRow("sixty-one words ahead is not") << QList<int>{59, 60, 61} << -1;
}

void SpeechMatcherTest::tailAnchorBoundary()
{
    QFETCH(QList<int>, tail);
    QFETCH(int, anchoredAfter);
    const QStringList& words = distinctWords();
    for (qsizetype i = 0; i < words.size(); ++i)
        for (qsizetype j = i + 1; j < words.size(); ++j)
            QVERIFY2(!isFuzzyWordMatch(words[i], words[j]), qPrintable(words[i] + ' ' + words[j]));
    const QString text = words.join(' ');
    QStringList spoken{QStringLiteral("um")};
    for (int i : tail)
        spoken.append(words[i]);
    SpeechMatcher matcher;
    MatchState state{text, 0, 0, {}};
    const qint64 expected = anchoredAfter < 0 ? 0 : graphemeCount(words.mid(0, anchoredAfter + 1).join(' '));
    QCOMPARE(matcher.tailAnchorMatch(state, spoken.join(' ')), expected);
}

void SpeechMatcherTest::nearAnchorBoundary_data()
{
    QTest::addColumn<qint64>("ahead");
    QTest::addColumn<bool>("standsTwice"); // the phrase stands again further on
    QTest::addColumn<int>("misheard");     // words heard before it that line up nowhere
    QTest::addColumn<bool>("taken");
    QTest::newRow("fifty characters ahead is taken at once") << qint64(50) << true << 1 << true;
    QTest::newRow("fifty-one ahead waits for the next words") << qint64(51) << true << 1 << false;
    QTest::newRow("fifty-one ahead at its only place, soon after the last place")
        << qint64(51) << false << 4 << false;
    // The position has stood for eight words heard: a phrase nowhere else on the page, rare and a
    // few words on, places the reader.
    QTest::newRow("fifty-one ahead at its only place, the position stalled")
        << qint64(51) << false << 5 << true;
    QTest::newRow("fifty-one ahead, stalled, but standing again further on")
        << qint64(51) << true << 5 << false;
}

// Three words that line up a little way ahead, after words the alignments could not place.
void SpeechMatcherTest::nearAnchorBoundary()
{
    QFETCH(qint64, ahead);
    QFETCH(bool, standsTwice);
    QFETCH(int, misheard);
    QFETCH(bool, taken);
    QStringList words = distinctWords();
    if (standsTwice)
        words += words.mid(28, 3);
    const QString text = words.join(' ');
    const qint64 anchored = graphemeCount(words.mid(0, 31).join(' '));
    SpeechMatcher matcher;
    MatchState state{text, 0, anchored - ahead, {}};
    const QString spoken =
        (QStringList(misheard, QStringLiteral("um")) + QStringList{words[28], words[29], words[30]})
            .join(' ');
    QCOMPARE(matcher.processSpokenText(state, spoken), taken ? anchored : anchored - ahead);
}

void SpeechMatcherTest::pairAnchorBoundary_data()
{
    QTest::addColumn<QString>("between"); // page words between "hotel" and the pair
    QTest::addColumn<QString>("pair");
    QTest::addColumn<qint64>("ahead");
    QTest::addColumn<bool>("taken");
    const QString longWords = QStringLiteral("extraordinarily misunderstanding ");
    QTest::newRow("forty characters ahead is taken") << longWords << "ox zebra" << qint64(40) << true;
    QTest::newRow("forty-one ahead is not") << longWords << "ox zebra" << qint64(41) << false;
    // From the end of "foxtrot", then of "echo".
    QTest::newRow("two words passed are") << QString() << "ox zebra" << qint64(20) << true;
    QTest::newRow("three words passed wait") << QString() << "ox zebra" << qint64(28) << false;
    QTest::newRow("no word of five letters") << QString() << "owl yaks" << qint64(20) << false;
}

// Two words that follow a misheard one, further on than the alignments look.
void SpeechMatcherTest::pairAnchorBoundary()
{
    QFETCH(QString, between);
    QFETCH(QString, pair);
    QFETCH(qint64, ahead);
    QFETCH(bool, taken);
    const QString text = QStringLiteral("alpha bravo charlie delta echo foxtrot golf hotel ") + between +
                         pair + QStringLiteral(" india juliet");
    const qint64 end = text.indexOf(pair) + pair.size();
    SpeechMatcher matcher;
    MatchState state{text, 0, end - ahead, {}};
    const qint64 pos = matcher.processSpokenText(state, QStringLiteral("um ") + pair);
    if (taken)
        QCOMPARE(pos, end);
    else
        QVERIFY(pos < end);
}

void SpeechMatcherTest::alignmentsFollowFromTheAnchor_data()
{
    // Word numbers of distinctWords() said one partial after another; "-" is a misheard word.
    QTest::addColumn<QStringList>("said");
    QTest::addColumn<int>("readTo"); // the last word counted as read
    // A dropped word of six letters puts the character alignment out of step for the rest of
    // the task; once three words have lined up the alignments start again from them.
    QTest::newRow("misheard word after a dropped one") << QStringList{"0", "1", "3", "4", "5", "-", "6"} << 6;
    QTest::newRow("two words past the last anchored place")
        << QStringList{"0", "1", "2", "-", "3", "-", "4"} << 4;
    QTest::newRow("not three") << QStringList{"0", "1", "2", "-", "3", "-", "4", "-", "5"} << 4;
}

// The alignments follow the reader from where three words last lined up, but by two words at
// most when no three line up again.
void SpeechMatcherTest::alignmentsFollowFromTheAnchor()
{
    QFETCH(QStringList, said);
    QFETCH(int, readTo);
    const QStringList& words = distinctWords();
    const QString text = words.join(' ');
    SpeechMatcher matcher;
    MatchState state{text, 0, 0, {}};
    QStringList spoken;
    for (const QString& n : said) {
        spoken.append(n == QLatin1String("-") ? QStringLiteral("uh") : words[n.toInt()]);
        matcher.processSpokenText(state, spoken.join(' '));
    }
    const qint64 end = graphemeCount(words.mid(0, readTo + 1).join(' '));
    QVERIFY2(state.recognizedCharCount >= end && state.recognizedCharCount <= end + 1,
             qPrintable(QStringLiteral("at %1, expected %2").arg(state.recognizedCharCount).arg(end)));
}

// Two partials twelve characters apart, the second a long word on: the first alone is a jump too
// far to take, the second is confirmed by it.
void SpeechMatcherTest::longWordBetweenPartials()
{
    for (MatcherRules rules : {MatcherRules::original, MatcherRules::resynchronising}) {
        SpeechMatcher matcher(rules);
        MatchState state{QStringLiteral("photosynthesising chlorophyll molecules"), 0, 0, {}};
        QCOMPARE(matcher.processSpokenText(state, QStringLiteral("photosynthesising")), 0);
        QCOMPARE(matcher.processSpokenText(state, QStringLiteral("photosynthesising chlorophyll")),
                 rules == MatcherRules::original ? 0 : 29);
    }
}

void SpeechMatcherTest::wrongJumpIsTakenBack_data()
{
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("readUpTo"); // empty: still at or past the jump
    // The ad-lib says seven words of a phrase further on, enough for a jump; the reader then goes
    // on where they left the page, and once six words line up there the jump is taken back.
    QTest::newRow("five words resumed: still ahead") << "and the fishermen mended their" << QString();
    QTest::newRow("six words resumed: taken back") << "and the fishermen mended their nets"
                                                   << "nets";
    QTest::newRow("the whole sentence resumed") << "and the fishermen mended their nets in the pale light"
                                                << "light";
    // The words after the newest jump are watched for twenty spoken words; after fourteen more
    // ad-lib words the six that line up behind it come one word too late.
    QTest::newRow("thirteen more ad-lib words, then resumed")
        << QString("uh ").repeated(13) + "and the fishermen mended their nets"
        << "nets";
    QTest::newRow("fourteen more ad-lib words: too late to take back")
        << QString("uh ").repeated(14) + "and the fishermen mended their nets" << QString();
    // A reader who really went on there is not taken back.
    QTest::newRow("reading on after the phrase") << "for scraps and one day when the storm"
                                                 << "storm";
}

void SpeechMatcherTest::wrongJumpIsTakenBack()
{
    QFETCH(QString, after);
    QFETCH(QString, readUpTo);
    const QString text = page(QStringLiteral(
        "the harbour was quiet that morning and the fishermen mended their nets in the pale light while the "
        "gulls circled above the boats and waited for scraps and one day when the storm came back nobody was "
        "ready for it"));
    const QStringList words =
        (QStringLiteral("the harbour was quiet that morning i saw gulls circled above the boats and waited "
                        "there ") +
         after)
            .split(' ');
    auto endOf = [&](const QString& phrase) { return text.indexOf(phrase) + phrase.size(); };
    SpeechMatcher matcher;
    MatchState state{text, 0, 0, {}};
    qint64 mostAhead = 0;
    for (qsizetype n = 1; n <= words.size(); ++n) {
        matcher.processSpokenText(state, words.mid(0, n).join(' '));
        mostAhead = std::max(mostAhead, state.recognizedCharCount);
    }
    // The premise: the phrase did jump the position.
    QVERIFY(mostAhead >= endOf(QStringLiteral("boats and")));
    if (readUpTo.isEmpty()) {
        QVERIFY(state.recognizedCharCount >= endOf(QStringLiteral("boats and")));
        return;
    }
    const qint64 expected = endOf(QChar(' ') + readUpTo);
    QVERIFY2(state.recognizedCharCount >= expected && state.recognizedCharCount <= expected + 1,
             qPrintable(QStringLiteral("at %1, expected %2").arg(state.recognizedCharCount).arg(expected)));
}

void SpeechMatcherTest::misheardLastWords_data()
{
    // The page is the first ten of distinctWords(), the last one replaced by lastWord when given;
    // "-" is a misheard word.
    QTest::addColumn<QStringList>("said");
    QTest::addColumn<QString>("lastWord");
    QTest::addColumn<bool>("finished");
    const QStringList firstEight{"0", "1", "2", "3", "4", "5", "6", "7"};
    QTest::newRow("two left, two misheard") << firstEight + QStringList{"-", "-"} << QString() << true;
    QTest::newRow("two left, one misheard") << firstEight + QStringList{"-"} << QString() << false;
    QTest::newRow("one left, one misheard") << firstEight + QStringList{"8", "-"} << QString() << true;
    QTest::newRow("three left, three misheard")
        << firstEight.mid(0, 7) + QStringList{"-", "-", "-"} << QString() << false;
    QTest::newRow("never anchored") << QStringList(10, QStringLiteral("-")) << QString() << false;
    QTest::newRow("three left, the last word after two misheard")
        << firstEight.mid(0, 7) + QStringList{"-", "-", "9"} << QString() << true;
    QTest::newRow("four left, the last word after three misheard")
        << firstEight.mid(0, 6) + QStringList{"-", "-", "-", "9"} << QString() << true;
    QTest::newRow("five left, the last word after four misheard")
        << firstEight.mid(0, 5) + QStringList{"-", "-", "-", "-", "9"} << QString() << false;
    QTest::newRow("a last word of four letters")
        << firstEight.mid(0, 7) + QStringList{"-", "-", "9"} << QStringLiteral("jars") << true;
    QTest::newRow("a last word of three letters")
        << firstEight.mid(0, 7) + QStringList{"-", "-", "9"} << QStringLiteral("jar") << false;
}

// Once three words line up a word or two before the page's end, as many words heard after them
// finish the page, whatever the decoder made of them; the page's last word heard does from up to
// four words before the end.
void SpeechMatcherTest::misheardLastWords()
{
    QFETCH(QStringList, said);
    QFETCH(QString, lastWord);
    QFETCH(bool, finished);
    QStringList words = distinctWords().mid(0, 10);
    if (!lastWord.isEmpty())
        words.last() = lastWord;
    const QString text = words.join(' ');
    SpeechMatcher matcher;
    MatchState state{text, 0, 0, {}};
    QStringList spoken;
    for (const QString& n : said) {
        spoken.append(n == QLatin1String("-") ? QStringLiteral("uh") : words[n.toInt()]);
        matcher.processSpokenText(state, spoken.join(' '));
        // The decoder repeats its partial while the reader pauses.
        matcher.processSpokenText(state, spoken.join(' '));
    }
    QCOMPARE(state.recognizedCharCount == graphemeCount(text), finished);
}

void SpeechMatcherTest::helpers()
{
    QCOMPARE(normalizedForMatching(QStringLiteral("Hello, World! 42")), QStringLiteral("hello world 42"));
    QCOMPARE(textAfterOffset(6, QStringLiteral("hello world")), QStringLiteral("world"));
    QCOMPARE(textAfterOffset(11, QStringLiteral("hello world")), QString());
    QCOMPARE(levenshteinDistance(QStringLiteral("kitten"), QStringLiteral("sitting")), 3);
}

void SpeechMatcherTest::farPlace_data()
{
    // A page of one common sentence over and over, with rare phrases at the given word numbers;
    // the reader reads its first five words, then says `said` words of the first phrase.
    QTest::addColumn<QList<int>>("phrasesAt");
    QTest::addColumn<QStringList>("phrase");
    QTest::addColumn<int>("said");
    QTest::addColumn<bool>("newTask"); // the phrase is heard after a gap in listening
    QTest::addColumn<bool>("followed");
    const QStringList rare = distinctWords().mid(0, 10);
    // The page's own words in an order it never has: each is common on the page.
    const QStringList common = QStringLiteral("dog the with shop the to went man the then").split(' ');
    QTest::newRow("150 words ahead, seven words") << QList<int>{154} << rare << 7 << false << true;
    QTest::newRow("150 words ahead, six words") << QList<int>{154} << rare << 6 << false << false;
    QTest::newRow("after a gap, seven words") << QList<int>{154} << rare << 7 << true << true;
    QTest::newRow("after a gap, six words") << QList<int>{154} << rare << 6 << true << false;
    QTest::newRow("2,000 words ahead, nine words") << QList<int>{1980} << rare << 9 << false << true;
    QTest::newRow("2,000 words ahead, eight words") << QList<int>{1980} << rare << 8 << false << false;
    QTest::newRow("150 words ahead, six common words") << QList<int>{154} << common << 6 << false << false;
    QTest::newRow("a phrase found in two places") << QList<int>{154, 406} << rare << 10 << false << false;
    // Words of one to three letters stand in any sentence: an ad-lib says "what we can do for
    // the" as readily as the page does, however rare they are on it.
    const QStringList shortWords = QStringLiteral("we can do for you all our new way out").split(' ');
    QTest::newRow("ten short words") << QList<int>{154} << shortWords << 10 << false << false;
}

// The reader skips far ahead, or is heard again only far ahead: a far place needs more words in
// order the farther it is, and words that are rare on the page at one place only.
void SpeechMatcherTest::farPlace()
{
    QFETCH(QList<int>, phrasesAt);
    QFETCH(QStringList, phrase);
    QFETCH(int, said);
    QFETCH(bool, newTask);
    QFETCH(bool, followed);
    const QStringList sentence = QStringLiteral("and then the man went to the shop with the dog").split(' ');
    QStringList words;
    while (words.size() < 3000) {
        if (phrasesAt.contains(int(words.size())))
            words += phrase;
        else
            words += sentence;
    }
    for (int at : phrasesAt)
        QCOMPARE(words.mid(at, phrase.size()), phrase);
    const QString text = words.join(' ');
    const QVector<qint64> offsets = wordOffsets(words);
    const int at = phrasesAt.first();
    SpeechMatcher matcher;
    MatchState state{text, 0, 0, {}};
    QStringList spoken;
    for (qsizetype i = 0; i < 5; ++i) {
        spoken.append(sentence[i]);
        matcher.processSpokenText(state, spoken.join(' '));
    }
    QCOMPARE(state.recognizedCharCount, offsets[4] + 4);
    if (newTask) {
        state.matchStartOffset = state.recognizedCharCount;
        state.recentMatchPositions.clear();
        spoken.clear();
    }
    for (int i = 0; i < said; ++i) {
        spoken.append(phrase[i]);
        matcher.processSpokenText(state, spoken.join(' '));
    }
    if (followed)
        QCOMPARE(state.recognizedCharCount, offsets[at + said - 1] + phrase[said - 1].size());
    else
        QVERIFY2(state.recognizedCharCount < offsets[at],
                 qPrintable(QString::number(state.recognizedCharCount)));
}

void SpeechMatcherTest::noRunAhead_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("partials"); // one after another, as the decoder revises them
    QTest::addColumn<int>("readerAt");         // how many words the reader has said by the last
    QTest::newRow("a price heard as a repeated phrase further on")
        << QStringLiteral("New schools pay $4 per student per year, and the first 500 districts that sign up "
                          "get the first year free.")
        << QStringList{"new", "new schools", "new schools pay", "new schools pay the",
                       "new schools pay the first"}
        << 4;
    QTest::newRow("a repeated word and a misheard one after it")
        << QStringLiteral("you're not just getting a wife. You're getting our whole family.")
        << QStringList{"you're", "you're not", "you're not just", "you're not just getting",
                       "you're not just getting our"}
        << 5;
    QTest::newRow("a word after a repeated one heard as the words after its next place")
        << QStringLiteral(
               "The bakery sells bread for $3 a loaf and cakes for $12 a cake. On the 14th of May it "
               "opened a second shop.")
        << QStringList{"the bakery sells bread for 3 a loaf and cakes",
                       "the bakery sells bread for 3 a loaf and cakes for",
                       "the bakery sells bread for 3 a loaf and cakes on the"}
        << 11;
    // The reader restarts "your country can do", the decoder revising as it goes; its words stand
    // again, mirrored, a few words on.
    QTest::newRow("a phrase restarted where it stands mirrored further on")
        << QStringLiteral(
               "And so, my fellow Americans: ask not what your country can do for you, ask what you "
               "can do for your country.")
        << QStringList{"and so my fellow americans ask not what your country can do",
                       "and so my fellow americans ask not what your country can do you",
                       "and so my fellow americans ask not what your country can do you can",
                       "and so my fellow americans ask not what your country can do you can do",
                       "and so my fellow americans ask not what your country can do your country",
                       "and so my fellow americans ask not what your country can do your country can"}
        << 12;
    // The reader goes back to the start of the sentence just read; the next one begins alike.
    QTest::newRow("a sentence read again where the next begins alike")
        << QStringLiteral(
               "It is for us the living, rather, to be dedicated here to the unfinished work. It is "
               "rather for us to be here dedicated to the great task remaining before us.")
        << QStringList{"it is for us the living rather to be dedicated here to the unfinished work it",
                       "it is for us the living rather to be dedicated here to the unfinished work it is",
                       "it is for us the living rather to be dedicated here to the unfinished work it is for",
                       "it is for us the living rather to be dedicated here to the unfinished work it is for "
                       "us",
                       "it is for us the living rather to be dedicated here to the unfinished work it is for "
                       "us "
                       "the"}
        << 14;
    QTest::newRow("the page's next words guessed right after a word just read")
        << QStringLiteral(
               "The villagers fed us fish soup, dried mutton and a sticky dark cake made with syrup.")
        << QStringList{"the", "the villagers", "the villagers and a sticky"} << 3;
}

// However the decoder guesses the words after a number or a repeated phrase, the position never
// leads the reader by more than three words.
void SpeechMatcherTest::noRunAhead()
{
    QFETCH(QString, text);
    QFETCH(QStringList, partials);
    QFETCH(int, readerAt);
    const QString page = splitTextIntoWords(text).join(' ');
    const QStringList words = page.split(' ');
    const qint64 limit = wordOffsets(words)[readerAt + 2] + graphemeCount(words[readerAt + 2]);
    SpeechMatcher matcher;
    MatchState state{page, 0, 0, {}};
    for (const QString& partial : partials) {
        matcher.processSpokenText(state, partial);
        QVERIFY2(
            state.recognizedCharCount <= limit,
            qPrintable(QStringLiteral("at %1 after \"%2\"").arg(state.recognizedCharCount).arg(partial)));
    }
}

void SpeechMatcherTest::skippedStretchIsNotMarked_data()
{
    QTest::addColumn<QStringList>("partials"); // after "about the islands to the north"
    // The decoder hears a word of the skipped sentence ("that") on the way to the reader's place.
    QTest::newRow("a word of the stretch heard on the way")
        << QStringList{"that",
                       "that you",
                       "the children",
                       "the children did",
                       "the children did not",
                       "the children did not believe",
                       "the children did not believe him",
                       "the children did not believe him but"};
    QTest::newRow("the reader's words alone") << QStringList{"the",
                                                             "the children",
                                                             "the children did",
                                                             "the children did not",
                                                             "the children did not believe",
                                                             "the children did not believe him",
                                                             "the children did not believe him but"};
}

// A reader who leaves out a sentence is followed to the next one without the position stopping
// inside the sentence left out: nothing of it shows as read before the reader is found.
void SpeechMatcherTest::skippedStretchIsNotMarked()
{
    QFETCH(QStringList, partials);
    const QString page =
        splitTextIntoWords(QStringLiteral("Later the children came down to the water with bread for the "
                                          "gulls, and the old captain told them "
                                          "stories about the islands to the north. He said that on a clear "
                                          "day you could see 12 lighthouses "
                                          "from the top of the hill, each one blinking in its own rhythm. "
                                          "The children did not believe him, "
                                          "but they listened anyway, because his voice was warm and slow."))
            .join(' ');
    const qint64 skipFrom = page.indexOf(QStringLiteral("north.")) + 6;
    const qint64 skipTo = page.indexOf(QStringLiteral("The children"));
    SpeechMatcher matcher;
    MatchState state{page, 0, 0, {}};
    const QString read =
        QStringLiteral("later the children came down to the water with bread for the gulls and "
                       "the old captain told them stories about the islands to the north");
    sayOneByOne(matcher, state, read);
    QCOMPARE(state.recognizedCharCount, skipFrom);
    for (const QString& partial : partials) {
        matcher.processSpokenText(state, read + QLatin1Char(' ') + partial);
        QVERIFY2(
            state.recognizedCharCount <= skipFrom || state.recognizedCharCount >= skipTo,
            qPrintable(QStringLiteral("at %1 after \"%2\"").arg(state.recognizedCharCount).arg(partial)));
    }
    QCOMPARE(state.recognizedCharCount, page.indexOf(QStringLiteral("but they")) + 3);
}

void SpeechMatcherTest::sentenceLeftOutIsNotMarked_data()
{
    QTest::addColumn<QStringList>("partials"); // after "almost all of them are"
    QTest::newRow("the last word heard as the for a moment")
        << QStringList{"the",
                       "female",
                       "female the",
                       "female the bees",
                       "female the bees have",
                       "female the bees have filled",
                       "female the bees have filled their",
                       "female the bees have filled their stomachs"};
    QTest::newRow("the reader's words alone") << QStringList{"female",
                                                             "female the",
                                                             "female the bees",
                                                             "female the bees have",
                                                             "female the bees have filled",
                                                             "female the bees have filled their",
                                                             "female the bees have filled their stomachs"};
}

// The sentence left out begins with the word the reader's next one does ("The drones" / "The bees"):
// that word shows nothing as read until the words after it tell the two apart.
void SpeechMatcherTest::sentenceLeftOutIsNotMarked()
{
    QFETCH(QStringList, partials);
    const QString text = page(QStringLiteral(
        "In the height of summer a single colony can hold fifty thousand workers, and almost all of "
        "them are female. The drones do no foraging at all. They wait in the hive for a flight. "
        "The bees have filled their stomachs with honey and have no home to defend."));
    const SkipRun run = readPastSkip(
        text,
        QStringLiteral(
            "in the height of summer a single colony can hold fifty thousand workers and almost all "
            "of them are"),
        QStringLiteral("female."), QStringLiteral("The bees"), partials);
    QVERIFY2(run.marked.isEmpty(), qPrintable(run.marked));
    QCOMPARE(run.position, text.indexOf(QStringLiteral("stomachs")) + 8);
}

// No word follows the page's last one to show that the reader said it.
void SpeechMatcherTest::shortLastSentenceFinishesThePage()
{
    const QString text = page(QStringLiteral("The kettle is on the stove and the tea is ready. Go."));
    SpeechMatcher matcher;
    MatchState state{text, 0, 0, {}};
    sayOneByOne(matcher, state, QStringLiteral("the kettle is on the stove and the tea is ready go"));
    QCOMPARE(state.recognizedCharCount, graphemeCount(text));
}

// "In the world. The second is": the position waits before "The" until the words after it are heard;
// that "the" was among the words just read does not make those words a phrase further on.
void SpeechMatcherTest::sentenceAfterOneEndingLikeItBeginsIsFollowed()
{
    const QString text = page(QStringLiteral(
        "The first is freedom of speech and expression everywhere in the world. The second is freedom of "
        "every person to worship in his own way everywhere in the world."));
    SpeechMatcher matcher;
    MatchState state{text, 0, 0, {}};
    // The decoder hears "world" as "will".
    sayOneByOne(matcher, state,
                QStringLiteral("the first is freedom of speech and expression everywhere in the will "
                               "the second is"));
    QCOMPARE(state.recognizedCharCount, text.indexOf(QStringLiteral("second is")) + 9);
}

void SpeechMatcherTest::phraseStandingTwiceTakesThePlaceItsWordsFit_data()
{
    QTest::addColumn<QStringList>("partials"); // after "Mr. Speaker,"
    QTest::addColumn<int>("place");            // which of the phrase's two places, counted from 1
    QTest::newRow("the words before fit the second")
        << QStringList{"i address you the members of the", "i address you the members of the seventy-seventh",
                       "i address you the members of the seventy-seventh congress",
                       "i address you the members of the seventy-seventh congress at"}
        << 2;
    QTest::newRow("nothing tells them apart: the nearest")
        << QStringList{"um members of the", "um members of the seventy-seventh",
                       "um members of the seventy-seventh congress"}
        << 1;
}

// "Members of the Seventy-seventh Congress" stands twice a few words apart: the reader is at the
// place where more of the newest words line up, and the position never stands at the other.
void SpeechMatcherTest::phraseStandingTwiceTakesThePlaceItsWordsFit()
{
    QFETCH(QStringList, partials);
    QFETCH(int, place);
    const QString page =
        splitTextIntoWords(
            QStringLiteral("January 6, 1941. Mr. President, Mr. Speaker, Members of the Seventy-seventh "
                           "Congress: I address you, the Members of the Seventy-seventh Congress, at "
                           "a moment unprecedented in the history of the Union."))
            .join(' ');
    const qint64 firstEnd = page.indexOf(QStringLiteral("Congress:")) + 9;
    const qint64 secondEnd = page.indexOf(QStringLiteral("Congress, at")) + 12;
    SpeechMatcher matcher;
    MatchState state{page, 0, page.indexOf(QStringLiteral("Speaker,")) + 8, {}};
    const qint64 firstMembers = page.indexOf(QStringLiteral("Members")) + 7;
    for (const QString& partial : partials) {
        matcher.processSpokenText(state, partial);
        if (place == 2)
            QVERIFY2(
                state.recognizedCharCount < firstMembers || state.recognizedCharCount > firstEnd,
                qPrintable(QStringLiteral("at %1 after \"%2\"").arg(state.recognizedCharCount).arg(partial)));
    }
    QCOMPARE(state.recognizedCharCount, place == 1 ? firstEnd : secondEnd);
}

void SpeechMatcherTest::stallingStartTakesTheNearestPlace_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("nearest"); // placed at the phrase's nearest place, or not moved there
    const QString opening = QStringLiteral("January 6, 1941. Mr. President, Mr. Speaker, Members of the "
                                           "Seventy-seventh Congress: I address you, "
                                           "the Members of the Seventy-seventh Congress, at a moment "
                                           "unprecedented in the history of the Union.");
    QTest::newRow("twice within a short reach: the nearest") << opening << true;
    // The same phrase also further on than a short reach: it could mean either, so it waits.
    QTest::newRow("also further on: waits")
        << opening +
               QStringLiteral(" I use the word because at no previous time has American security been as "
                              "seriously threatened from without as it is today, said the Seventy-seventh "
                              "Congress.")
        << false;
}

// A voice the decoder hears poorly: only a phrase now and then is heard right. One that lines up
// nowhere but a little way ahead places the reader at once, at its nearest place.
void SpeechMatcherTest::stallingStartTakesTheNearestPlace()
{
    QFETCH(QString, text);
    QFETCH(bool, nearest);
    // The rest of a page long enough for two words to be rare on it.
    const QString rest =
        QStringLiteral(" Since then we have kept faith with our people and with our neighbours.")
            .repeated(20);
    const QString page = splitTextIntoWords(text + rest).join(' ');
    SpeechMatcher matcher;
    MatchState state{page, 0, 0, {}};
    sayOneByOne(matcher, state, QStringLiteral("so what freedom fought are the seventy-seventh congress"));
    const qint64 first =
        graphemeCount(splitTextIntoWords(text.section(QLatin1Char(':'), 0, 0)).join(' ')) + 1;
    if (!nearest)
        QVERIFY2(state.recognizedCharCount < first, qPrintable(QString::number(state.recognizedCharCount)));
    else
        QCOMPARE(state.recognizedCharCount, first);
}

// A reader heard word by word who then ad-libs: the decoder hears the ad-lib as page words, and a
// phrase of them ("hopes to sell", a sentence on) must not pull the position over the sentence
// between. Words as the decoder heard them in a reading.
void SpeechMatcherTest::adlibAfterReadingWellWaits()
{
    const QString page =
        splitTextIntoWords(
            QStringLiteral("The bakery on the corner sells bread for $3 a loaf and cakes for $12 a cake. On "
                           "the 14th of May it opened a second shop, and the second shop sells the same "
                           "bread for $2 a loaf. Since 2019 the owner has hired 6 bakers, and 4 of those "
                           "bakers start work at 5 every morning. A coffee costs 90 cents at the counter "
                           "and 90 cents at the window. She says that the first 100 customers each week get "
                           "a free roll, and the last 10 customers get whatever is left. In 2024 the shop "
                           "sold 52000 loaves, and this year it hopes to sell 60000 loaves. That is about "
                           "160 loaves a day, every day, for 365 days."))
            .join(' ');
    const QString read = page.left(page.indexOf(QStringLiteral(" In 2024")));
    SpeechMatcher matcher;
    MatchState state{page, 0, 0, {}};
    QStringList spoken;
    auto say = [&](const QStringList& words) {
        for (const QString& w : words) {
            spoken.append(w);
            matcher.processSpokenText(state, spoken.join(' '));
        }
    };
    QStringList readWords;
    for (const QString& w : splitTextIntoWords(read))
        readWords.append(matchKey(w).toLower());
    say(readWords);
    QCOMPARE(state.recognizedCharCount, graphemeCount(read));
    say(QStringLiteral("and the owner cents at the window shop hopes to sell for bread for 2 a week those "
                       "customers get the counter every morning and every day week get")
            .split(' '));
    QVERIFY2(state.recognizedCharCount <= graphemeCount(read) + 8,
             qPrintable(page.left(state.recognizedCharCount).right(30)));
    say(QStringLiteral("2024 the shop sold 52000 loaves and this year it hopes to sell 60000").split(' '));
    QVERIFY(state.recognizedCharCount >= page.indexOf(QStringLiteral("to sell")));
}

// "something that flowers" stands twice, three words apart, and the decoder first hears the
// first "early" as "and", which lines up at the second place only ("flowers late, and"): the
// newest word alone would move the position five words on. Partials as a reading's decoder gave
// them.
void SpeechMatcherTest::phraseStandingTwiceWaitsForItsNewestWord()
{
    const QString page =
        splitTextIntoWords(
            QStringLiteral("If you want to help, you do not need a hive. Plant something that "
                           "flowers early, something that flowers late, and let a corner of your "
                           "garden grow a little wild."))
            .join(' ');
    const QString before =
        QStringLiteral("if you want to help you do not need a hive plant something that flowers");
    const qint64 firstEarly = page.indexOf(QStringLiteral("early,")) + 6;
    SpeechMatcher matcher;
    MatchState state{page, 0, 0, {}};
    for (const QString& heard : {QString(), QStringLiteral(" early"), QStringLiteral(" and"),
                                 QStringLiteral(" early"), QStringLiteral(" early still")}) {
        matcher.processSpokenText(state, before + heard);
        QVERIFY2(state.recognizedCharCount <= firstEarly,
                 qPrintable(QStringLiteral("at \"%1\" after \"%2\"")
                                .arg(page.left(state.recognizedCharCount).right(20), heard)));
    }
    QCOMPARE(state.recognizedCharCount, firstEarly);
    const QString second = before + QStringLiteral(" early something that flowers");
    matcher.processSpokenText(state, second);
    matcher.processSpokenText(state, second + QStringLiteral(" late and"));
    QVERIFY(state.recognizedCharCount >= page.indexOf(QStringLiteral("late,")) + 5);
}

// The decoder hears only page words, so a word it heard is that word: "school", heard at the new
// place of a skip, does not show the skipped stretch's "The schooner" as read, however alike they are.
// Partials as a reading's decoder gave them.
void SpeechMatcherTest::pageWordHeardIsNotTakenForAnother()
{
    const QString text = page(QStringLiteral(
        "Neither skill turned out to matter as much as learning when to keep out of the way. The schooner "
        "was called the Petrel. She was slow, broad and heavy, built to carry timber, salt and mail. We ran "
        "before the storm for two nights. Nobody slept. Maren gave the school a box of books."));
    const QStringList partials{"we",
                               "we ran",
                               "we ran before",
                               "we ran before the",
                               "we ran before the school",
                               "we ran before the storm",
                               "we ran before the storm for",
                               "we ran before the storm for two"};
    const SkipRun run = readPastSkip(
        text,
        QStringLiteral("neither skill turned out to matter as much as learning when to keep out of the way"),
        QStringLiteral("way."), QStringLiteral("We ran"), partials);
    QVERIFY2(run.marked.isEmpty(), qPrintable(run.marked));
    QVERIFY(run.position >= text.indexOf(QStringLiteral("storm")) + 5);
}

// Guided by the page, the decoder writes its next words before the reader says them: "that we
// will not" twelve words on while the reader says "interpret the will of the Congress", and keeps
// it up for two partials more before the reader's words take over. Partials as a reading's
// decoder gave them, for a voice it hears poorly.
void SpeechMatcherTest::pageGuessedAheadIsNotFollowed()
{
    const QString text = page(QStringLiteral(
        "No matter how long it may take us to overcome this premeditated invasion, the American people in "
        "their righteous might will win through to absolute victory. I believe that I interpret the will "
        "of the Congress and of the people when I assert that we will not only defend ourselves to the "
        "uttermost but will make it very certain that this form of treachery shall never again endanger "
        "us."));
    const QString read = QStringLiteral(
        "no matter how long it may take us to overcome this premeditated invasion the american people in "
        "their righteous might will win through to");
    SpeechMatcher matcher;
    MatchState state{text, 0, 0, {}};
    sayOneByOne(matcher, state, read);
    const QString guessed = QStringLiteral(" absolute the believe i believe that i that we that we will");
    const QStringList partials{" absolute",
                               " absolute the",
                               " absolute victory",
                               " absolute the believe",
                               " absolute the believe i",
                               " absolute the believe i believe",
                               " absolute the believe i believe that i",
                               " absolute the believe i believe that i the",
                               " absolute the believe i believe that i that we",
                               " absolute the believe i believe that i that we will",
                               " absolute the believe i believe that i that we that we will",
                               guessed + " not",
                               guessed + " of",
                               guessed + " not on",
                               guessed + " congress",
                               guessed + " not on with",
                               guessed + " not on with of the",
                               guessed + " not on with of the people",
                               guessed + " not on with of the people when"};
    QVERIFY(staysWithin(matcher, state, read, partials, text.indexOf(QStringLiteral("when I")) + 4));
    const QString reached =
        guessed + QStringLiteral(" not on with of the people when i assert that we will not only");
    matcher.processSpokenText(state, read + reached);
    matcher.processSpokenText(state, read + reached + QStringLiteral(" defend"));
    QCOMPARE(state.recognizedCharCount, text.indexOf(QStringLiteral("defend")) + 6);
}

// Ad-lib partial results as the decoder gave them, after a page read as far as `read`: none takes the
// position to `limit`, and once the reader resumes with `resumed`, the position follows to the end of
// `reached`.
void SpeechMatcherTest::adlibIsNotFollowed_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("read");
    QTest::addColumn<QStringList>("partials");
    QTest::addColumn<QString>("limit");
    QTest::addColumn<QString>("resumed");
    QTest::addColumn<QString>("reached");

    // It tells what the page says further on, in other words: the decoder hears page phrases of it
    // ("and in autumn", "out of the door") with the words between them not said.
    const QString queen =
        QStringLiteral(" on all when to people autumn dry when to with the old does weight own the queen");
    const QString bees = queen + QStringLiteral(" and in autumn");
    QTest::newRow("what follows, told again")
        << page(QStringLiteral(
               "Bees are not as fierce as people think. A worker that stings you will die, so she only does "
               "it when she believes the hive is in danger. Most of the time she is far too busy. In the "
               "height of summer a single colony can hold fifty thousand workers, and almost all of them are "
               "female. The drones do no foraging at all. They wait for a chance to mate with a young queen, "
               "and in autumn the workers push them out of the door. The queen is the mother of the whole "
               "colony. On a good day she lays more eggs than her own weight. She does not rule, though. The "
               "workers decide when to build new comb, when to raise another queen, and when half of them "
               "should leave with the old one in a swarm."))
        << QStringLiteral(
               "bees are not as fierce as people think a worker that stings you will die so she only "
               "does it when she believes the hive is in danger most of the time she is far too busy")
        << QStringList{queen,
                       queen + QStringLiteral(" and"),
                       queen + QStringLiteral(" and in"),
                       queen + QStringLiteral(" and in the"),
                       bees,
                       bees + QStringLiteral(" the"),
                       bees + QStringLiteral(" the cloth"),
                       bees + QStringLiteral(" the cloth out a"),
                       bees + QStringLiteral(" the cloth out of the"),
                       bees + QStringLiteral(" the cloth out of the door"),
                       bees + QStringLiteral(" the cloth out of the door the")}
        << QStringLiteral("of summer") << QStringLiteral("in the height of summer a single colony can hold")
        << QStringLiteral("can hold");

    // Three of its words stand on the page two words on ("the owner says that the shop sold" before
    // "In 2024 the shop sold"): they follow other words said, not the page's.
    const QString owner = QStringLiteral(" and the owner says that the the shop");
    const QString sold = owner + QStringLiteral(" sold that for bread");
    QTest::newRow("the next lines named")
        << page(QStringLiteral(
               "The bakery on the corner sells bread for $3 a loaf and cakes for $12 a cake. On the 14th of "
               "May it opened a second shop, and the second shop sells the same bread for $2 a loaf. Since "
               "2019 the owner has hired 6 bakers, and 4 of those bakers start work at 5 every morning. A "
               "coffee costs 90 cents at the counter and 90 cents at the window. She says that the first 100 "
               "customers each week get a free roll, and the last 10 customers get whatever is left. In 2024 "
               "the shop sold 52000 loaves, and this year it hopes to sell 60000 loaves. That is about 160 "
               "loaves a day, every day, for 365 days."))
        << QStringLiteral(
               "the bakery on the corner sells bread for 2 a 3 a loaf and cakes for 12 a cake on the "
               "14th on the opened a second shop and the second shop sells the same bread for 2 a "
               "loaf since 2019 the owner has hired 6 bakers and 4 of those bakers start work at 5 "
               "every morning a coffee costs 90 cents at the counter and 90 cents at the window she "
               "says that the first 100 customers each week get a free roll and the last 10 "
               "customers get whatever is left")
        << QStringList{QStringLiteral(" in"),
                       QStringLiteral(" and"),
                       QStringLiteral(" and the owner"),
                       QStringLiteral(" and the owner has"),
                       QStringLiteral(" and the owner says that the"),
                       owner,
                       owner + QStringLiteral(" sold"),
                       owner + QStringLiteral(" sold that"),
                       owner + QStringLiteral(" sold that for 3 a"),
                       sold,
                       sold + QStringLiteral(" owner week those"),
                       sold + QStringLiteral(" owner week those customers the")}
        << QStringLiteral(" the shop")
        << QStringLiteral("in 2024 the shop sold 52000 loaves and this year it hopes")
        << QStringLiteral("it hopes");

    // The alignments, which match loosely, drift through its page-like words; the page's words it
    // ends on ("all us begin anew" before "So let us begin anew") are not the reader's place because
    // the alignments have passed them.
    const QString nations =
        QStringLiteral(" and what us explore the fear to the let both serious we what and the world will do "
                       "what we can do for nations and for all us");
    QStringList drifted;
    for (const QString& more :
         {QString(), QStringLiteral(" and"), QStringLiteral(" and the"), QStringLiteral(" begin"),
          QStringLiteral(" begin anew"), QStringLiteral(" begin anew fellow"),
          QStringLiteral(" begin anew fellow we"), QStringLiteral(" begin anew fellow we world its")})
        drifted.append(nations + more);
    QTest::newRow("alignments drifting with it")
        << page(QStringLiteral(
               "Let every nation know, whether it wishes us well or ill, that we shall pay any price, bear "
               "any "
               "burden, meet any hardship, support any friend, oppose any foe, in order to assure the "
               "survival and the success of liberty. This much we pledge, and more.\n\nSo let us begin anew, "
               "remembering on both sides that civility is not a sign of weakness, and sincerity is always "
               "subject to proof. Let us never negotiate out of fear. But let us never fear to negotiate."))
        << QStringLiteral(
               "let every nation know whether it wishes us well or ill that we shall pay any price "
               "bear any burden meet any hardship support any friend oppose any foe in order to "
               "assure the survival and the success of liberty this much we pledge and more")
        << drifted << QStringLiteral(" So let")
        << QStringLiteral("so let us begin anew remembering on both sides") << QStringLiteral("both sides");

    // Its words are heard as the page's last sentence, with that sentence's "table" left out ("the
    // dinner may need a bigger and" for "... a bigger table and"): the word after the one left out
    // ends a sentence's next phrase on the page's "and" alone.
    const QString bigger = QStringLiteral(" and my mother and the dinner year the dinner may need a bigger");
    QStringList heardAsLastLine;
    for (const QString& more :
         {QStringLiteral(" and"), QStringLiteral(" and my"), QStringLiteral(" and my mother"),
          QStringLiteral(" and my mother and the dinner"),
          QStringLiteral(" and my mother and the dinner year"),
          QStringLiteral(" and my mother and the dinner year the"),
          QStringLiteral(" and my mother and the dinner you're getting a"),
          QStringLiteral(" and my mother and the dinner year the dinner may"),
          QStringLiteral(" and my mother and the dinner year the dinner may need"),
          QStringLiteral(" and my mother and the dinner year the dinner may need a"),
          QStringLiteral(" and my mother and the dinner year the dinner may need 3"), bigger,
          bigger + QStringLiteral(" and"), bigger + QStringLiteral(" and my"),
          bigger + QStringLiteral(" and my brother"),
          bigger + QStringLiteral(" and my brother and my sister")})
        heardAsLastLine.append(more);
    QTest::newRow("heard as a phrase further on")
        << page(QStringLiteral(
               "When my brother married Ana in 2016, our father told her, you're not just getting a wife. "
               "You're getting our whole family, all 23 of us. He meant it, too. On the 3rd of July every "
               "year we hold a dinner for 40 people, and every year the dinner costs about $600. My mother "
               "cooks for 3 days before the dinner, and my sister bakes 12 pies. The 12 pies are gone in 20 "
               "minutes. By 2030 there may be 50 of us, and the dinner may need a bigger table and a bigger "
               "kitchen."))
        << QStringLiteral(
               "when my brother married ana in 2016 our father told that you're not just getting a wife "
               "you're getting our whole family all 23 of us he meant it too on the 3rd of july every "
               "year we hold a dinner for 40 people and every year the dinner costs about ana 600")
        << heardAsLastLine << QStringLiteral(" for 3 days")
        << QStringLiteral("my mother cooks for 3 days before the dinner and my sister bakes 12 pies")
        << QStringLiteral("12 pies.");
}

void SpeechMatcherTest::adlibIsNotFollowed()
{
    QFETCH(QString, text);
    QFETCH(QString, read);
    QFETCH(QStringList, partials);
    QFETCH(QString, limit);
    QFETCH(QString, resumed);
    QFETCH(QString, reached);
    SpeechMatcher matcher;
    MatchState state{text, 0, 0, {}};
    sayOneByOne(matcher, state, read);
    QVERIFY(staysWithin(matcher, state, read, partials, text.indexOf(limit)));
    sayOneByOne(matcher, state, resumed, read + partials.last());
    QCOMPARE(state.recognizedCharCount, text.indexOf(reached) + reached.size());
}

void SpeechMatcherTest::misheardWordsOneForOne_data()
{
    QTest::addColumn<QString>("misheard"); // heard for "after Japanese air squadrons had"
    QTest::addColumn<bool>("atOnce");
    QTest::newRow("one for one") << QStringLiteral("lost of obvious will win") << true;
    QTest::newRow("one word more") << QStringLiteral("lost of obvious will win of") << true;
    QTest::newRow("one word fewer") << QStringLiteral("lost of obvious will") << true;
    // Too few for the words passed, as after a skip; too many, as in an ad-lib.
    QTest::newRow("two words fewer") << QStringLiteral("lost of obvious") << false;
    QTest::newRow("two words more") << QStringLiteral("lost of obvious will win of the") << false;
}

// A voice the decoder hears poorly but that was followed well so far: the words of a phrase it
// mishears stand for the page's one for one, so a rare phrase right after them, at its only place
// a few words on, is the reader's. Words as the decoder heard them in a reading.
void SpeechMatcherTest::misheardWordsOneForOne()
{
    QFETCH(QString, misheard);
    QFETCH(bool, atOnce);
    const QString text = page(QStringLiteral(
        "Mr. Vice President, Mr. Speaker, Members of the Senate, and of the House of Representatives: "
        "Yesterday, December 7th, 1941, a date which will live in infamy, the United States of America was "
        "suddenly and deliberately attacked by naval and air forces of the Empire of Japan. The United "
        "States was at peace with that nation and, at the solicitation of Japan, was still in conversation "
        "with its Government and its Emperor looking toward the maintenance of peace in the Pacific. "
        "Indeed, one hour after Japanese air squadrons had commenced bombing in the American island of "
        "Oahu, the Japanese Ambassador to the United States and his colleague delivered to our Secretary "
        "of State a formal reply to a recent American message."));
    const QString read = QStringLiteral(
        "the vice president mr speaker members of the senate and of the house of representatives "
        "yesterday december 7th 1941 a date which will live in infamy the united states of america was "
        "suddenly and deliberately sought might naval on the false infamy empire of japan the united "
        "states was at peace with that nation and at the solicitation of japan was still in "
        "conversation with its government and its emperor looking toward the maintenance of peace in "
        "the pacific indeed one hour");
    SpeechMatcher matcher;
    MatchState state{text, 0, 0, {}};
    sayOneByOne(matcher, state, read);
    QCOMPARE(state.recognizedCharCount, text.indexOf(QStringLiteral(" after")));
    sayOneByOne(matcher, state, misheard + QStringLiteral(" commenced bombing in"), read);
    const qint64 heard = text.indexOf(QStringLiteral(" the American"));
    if (atOnce)
        QCOMPARE(state.recognizedCharCount, heard);
    else
        QVERIFY2(state.recognizedCharCount < heard, qPrintable(QString::number(state.recognizedCharCount)));
}

void SpeechMatcherTest::goingBackHoldsThePosition_data()
{
    // Word numbers of distinctWords() said one after another; "-" is a word the decoder made up.
    QTest::addColumn<QStringList>("said");
    QTest::addColumn<int>("readTo"); // the furthest word the reader has said
    QStringList reread;
    for (int i = 0; i <= 30; ++i)
        reread.append(QString::number(i));
    for (int i = 12; i <= 26; ++i) {
        reread.append(QString::number(i));
        if (i % 4 == 2 && i > 14)
            reread.append(QStringLiteral("-"));
    }
    QTest::newRow("a paragraph read again with misheard words") << reread << 30;
}

// A reader who goes back over a paragraph is not followed back, but the position does not creep on
// into words not yet read either.
void SpeechMatcherTest::goingBackHoldsThePosition()
{
    QFETCH(QStringList, said);
    QFETCH(int, readTo);
    const QStringList& words = distinctWords();
    const QString text = words.join(' ');
    const QVector<qint64> offsets = wordOffsets(words);
    SpeechMatcher matcher;
    MatchState state{text, 0, 0, {}};
    QStringList spoken;
    for (const QString& n : said) {
        spoken.append(n == QLatin1String("-") ? QStringLiteral("yes") : words[n.toInt()]);
        matcher.processSpokenText(state, spoken.join(' '));
        QVERIFY2(
            state.recognizedCharCount <= offsets[readTo + 1] + words[readTo + 1].size(),
            qPrintable(QStringLiteral("%1 after %2").arg(state.recognizedCharCount).arg(spoken.join(' '))));
    }
    QVERIFY(state.recognizedCharCount >= offsets[readTo]);
}

QTEST_GUILESS_MAIN(SpeechMatcherTest)
#include "tst_speechmatcher.moc"
