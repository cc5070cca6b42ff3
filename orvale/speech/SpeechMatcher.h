#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

// The reading position's state that the matcher reads and moves.
struct MatchState {
    QString sourceText;
    qint64 matchStartOffset = 0;
    qint64 recognizedCharCount = 0;
    QVector<qint64> recentMatchPositions;
};

// Which alignment rules to use. `resynchronising` adds the tail anchor that lets the position
// follow a reader once the two alignments have lost step, starts the alignments again from where
// it placed the reader, and takes back a jump that the following words show to be wrong;
// `original` is kept for comparison in the tracking benchmark.
enum class MatcherRules { original, resynchronising };

// Turns the whole transcription of a recognition task into a reading position: two alignments
// against the text after matchStartOffset, combined, guarded against unconfirmed jumps, forward
// only but for taking back a wrong jump. Every count is in user-perceived characters.
class SpeechMatcher {
public:
    explicit SpeechMatcher(MatcherRules rules = MatcherRules::resynchronising) : m_rules(rules) {}

    // The new position for one transcription; updates state.recentMatchPositions.
    qint64 processSpokenText(MatchState& state, const QString& spoken);

    qint64 charLevelMatch(const MatchState& state, const QString& spoken);
    qint64 wordLevelMatch(const MatchState& state, const QString& spoken);
    // Offset just after the source word where the newest spoken words line up with the text,
    // searched a little way ahead of the position; 0 when they line up nowhere.
    qint64 tailAnchorMatch(const MatchState& state, const QString& spoken);

    // The two alignments combined: their mean when they lie within combineWindow, else the smaller.
    static qint64 combine(qint64 charResult, qint64 wordResult);
    // Moves forward to target unless it lies more than jumpGuard ahead without a recent candidate
    // within confirmWindow of it; every forward target is kept among the recent candidates.
    static qint64 takeCandidate(MatchState& state, qint64 target, qint64 window = confirmWindow);

    static constexpr qint64 combineWindow = 20;
    static constexpr qint64 jumpGuard = 15;
    static constexpr qint64 confirmWindow = 10;
    // The window the resynchronising rules confirm with: two partials a long word apart still
    // agree on where the reader is.
    static constexpr qint64 followingConfirmWindow = 20;
    static constexpr int recentPositionLimit = 3;
    static constexpr int tailAnchorWords = 3;
    static constexpr int tailAnchorWindowWords = 60;
    static constexpr int maxTailGapWords = 1;
    // A far jump by the tail anchor alone is believed once the anchored place has moved on, by at
    // most this many characters each time, with the transcriptions after it: the words after it
    // keep matching.
    static constexpr qint64 anchorExtensionLimit = 40;
    // How many times in a row it must have moved on: a phrase of the page said in an ad-lib, or
    // written by the decoder from the page before the reader says it, is rarely six words long.
    static constexpr int anchorExtensionsNeeded = 3;
    // A tail anchor this close ahead of the position is taken at once: after a few misheard words
    // the reader is rarely anywhere else, and the risk is a few words at most.
    static constexpr qint64 nearAnchorLimit = 50;
    // ... unless it passes over more than maxLeadWords page words right after words just read at
    // the position: that is a skip, or the decoder guessing the page's next words, and waits to
    // move on with the next words as a far anchor does. The position leads the reader by no more.
    static constexpr int maxLeadWords = 3;
    // ... or unless more words were said since the reader was last placed than the page has between
    // there and the anchor, by more than adLibWords: the reader said something else, and then words
    // of the page a little ahead, as an ad-lib about the next lines does ("the owner says the shop
    // sold out" before "In 2024 the shop sold"). Misheard words stand for page words one for one.
    static constexpr int adLibWords = 3;
    // After a jump, this many further spoken words may show that the reader is still behind it;
    // the anchored place behind must move on as often as a far jump's must.
    static constexpr int takeBackWatchWords = 20;
    // Where no three words line up, the newest two, exactly and in order, place the reader when
    // they lie this close ahead and one of them holds at least pairAnchorLongestWord letters and
    // numbers and occurs nowhere else on the page: pairs of short words ("and the") recur all
    // over a page and are heard in passing.
    static constexpr qint64 pairAnchorLimit = 40;
    static constexpr int pairAnchorLongestWord = 5;
    // Taken at once, a pair passes at most this many page words not heard: the decoder writes a
    // distinctive pair a few words on before a voice it hears poorly has said the words between
    // ("remember the" while the reader says "will our whole Nation"). Further, it waits to move on
    // with the next words as a far anchor does.
    static constexpr int maxPairLeadWords = 2;
    // The alignments alone may lead the newest place where the tail anchored by this many words:
    // in an ad-lib they drift from one loosely matching page word to the next.
    static constexpr int alignmentLeadWords = 2;
    // The page's last word, heard exactly as the newest word, finishes the page once the reader is
    // anchored at most this many words before the end; words shorter than this are heard in passing.
    static constexpr int lastWordReach = 4;
    // Once the newest words line up this many words or more behind the last word read, within
    // goneBackWindowWords, and not at it, the reader has gone back: the alignments stand still
    // until the newest words line up at the position or ahead of it again.
    static constexpr int goneBackWords = 3;
    static constexpr int goneBackWindowWords = 120;
    static constexpr int lastWordLetters = 4;
    // Beyond the tail anchor's window the reader is found anywhere ahead by at least farAnchorWords
    // of the newest words (of the newest farAnchorMaxWords) in order, one more each time the
    // distance grows farWordsGrowth-fold past the window; and their rarity on the page, in bits,
    // must pass the bits of the distance by farAnchorMarginBits: a phrase that chance could place
    // that far is no evidence.
    static constexpr int farAnchorWords = 4;
    static constexpr int farAnchorMaxWords = 10;
    static constexpr double farWordsGrowth = 4.0;
    static constexpr double farAnchorMarginBits = 8.0;
    // Words shorter than this stand in any sentence, an ad-lib's too ("what we can do for the"):
    // they add nothing to a phrase's rarity.
    static constexpr int rareWordLetters = 4;
    // An anchor that passes over page words not heard waits while the same words also line up
    // behind the position (the reader may be re-reading, and the next sentence begins alike), or
    // while its newest two words are among the last repeatReachWords read (the reader restarts a
    // phrase that stands again a little further on).
    static constexpr int repeatReachWords = 6;
    // Once no anchor has placed the reader for stallWords spoken words (a voice the decoder hears
    // poorly), a phrase beyond nearAnchorLimit is taken at once when every place on the page where
    // it lines up lies within nearReachWords ahead, and it is rare enough for the distance: the
    // reader is at the nearest place ("the members of the congress ... the members of the
    // congress"), or at the one where more of the newest words line up. Sooner, a phrase the
    // decoder guesses from the page a sentence on would pull the position there.
    static constexpr int nearReachWords = 25;
    static constexpr int stallWords = 8;
    // Not while the reader has just been followed word by word over heardWellWords page words: a
    // voice heard that well that stops lining up has left the page for an ad-lib, whose page-like
    // words would otherwise be taken for the phrase ahead ("the shop hopes to sell more bread").
    static constexpr int heardWellWords = 30;
    // Unless as many words were said since the reader was last placed as the page has up to the
    // phrase, give or take misheardSlackWords: the reader read them and the decoder misheard them
    // ("lost of obvious will win of" for "after Japanese air squadrons had"). An ad-lib's words
    // and a skip's do not match the page's count. Chosen on the tracking benchmark's tuning half.
    static constexpr int misheardSlackWords = 1;
    // The alignments leave the position only after a page word heard since the position last moved
    // (or the word before those; this many at most): a word not heard may be the first of a
    // stretch the reader left out.
    static constexpr int heardReachWords = 5;

private:
    struct SourceWord {
        QString text;
        QString key; // lower-cased letters and numbers
        bool skip = false;
        qint64 offset = 0; // in the remaining text
        qint64 length = 0;
    };
    // The page text after one offset, split for both alignments and the tail anchor.
    struct Remaining {
        QString source;
        qint64 offset = -1;
        QStringList clusters; // lower-cased
        QVector<bool> isWordChar;
        QVector<SourceWord> words;
        QVector<QStringList> keys;
        QVector<qsizetype> speakable;  // indices of words that are not skip words
        QVector<qint64> speakableEnds; // where each speakable word ends
        // Each key's speakable words, in order: where a phrase may lie, without a scan.
        QHash<QString, QVector<qsizetype>> occurrences;
        qint64 leadingSpaces = 0;
        qint64 total = 0; // characters of the whole text
        void prepare(const QString& text, qint64 from);
        // The first speakable word that ends after `at`; the first word that starts at or after it.
        qsizetype firstEndingAfter(qint64 at) const;
        qsizetype firstWordFrom(qint64 at) const;
    };
    struct TailWord {
        QStringList key;
        qsizetype spokenIndex = 0;
    };
    // Where the newest spoken words line up: the end and the start of the source words they
    // match (in the remaining text), and the spoken word the tail begins with; end < 0 if nowhere.
    struct Anchor {
        qint64 end = -1;
        qint64 start = 0;
        qsizetype spokenIndex = 0;
        int words = tailAnchorWords; // spoken words that line up there
    };
    // How many of a tail's newest words line up, in order, back from one page word; their rarity
    // on the page in bits; the first page word they match.
    struct TailMatch {
        int words = 0;
        double bits = 0;
        qsizetype firstMatched = 0;
    };
    // A tail word's places on the page (speakable indices), and how far back in the tail it is.
    struct Rarest {
        const QVector<qsizetype>* places = nullptr;
        qsizetype back = 0;
    };
    // Where the newest place the evidence rule follows was, and how often it moved on.
    struct AnchorTrail {
        qint64 last = -1;
        int extensions = 0;
        // continues: no page word between the last place and the anchor's first word went unheard.
        bool movesOn(qint64 target, bool continues);
    };

    // The alignments from `from` in r's text; the result counts from there.
    qint64 charMatch(const Remaining& r, qint64 from, const QString& spoken) const;
    qint64 wordMatch(const Remaining& r, qint64 from, const QString& spoken) const;
    static qint64 takeCandidate(MatchState& state, qint64 target, qint64 window, qint64 total);
    // The newest `count` spoken words that hold letters or numbers; none when there are fewer.
    static QVector<TailWord> newestWords(const QStringList& spokenWords, int count);
    Anchor findAnchor(const QVector<TailWord>& tail, qsizetype fromEnd, qsizetype toEnd) const;
    Anchor anchorAhead(const QVector<TailWord>& tail, qint64 here) const;
    Anchor pairAhead(const QStringList& spokenWords, qint64 here) const;
    Anchor farAhead(const QStringList& spokenWords, qint64 here) const;
    static QVector<TailWord> newestUpTo(const QStringList& spokenWords, int count);
    const QVector<qsizetype>* occurrencesOf(const QStringList& key) const;
    double rarityBits(const QStringList& key) const;
    TailMatch matchBackFrom(const QVector<TailWord>& tail, qsizetype e) const;
    static bool farEnough(const TailMatch& match, double ahead);
    Rarest rarestOf(const QVector<TailWord>& tail) const;
    Anchor anchorOf(const TailMatch& match, qsizetype e, qsizetype spokenIndex) const;
    bool goneBack(const QVector<TailWord>& tail, qint64 here) const;
    bool followsWordsJustRead(const Anchor& anchor, const QStringList& spokenWords, qint64 here) const;
    bool beginsWithWordJustRead(const Anchor& anchor, const QStringList& spokenWords, qint64 here) const;
    Anchor anchorBehind(const QVector<TailWord>& tail, qint64 from, qint64 to) const;
    bool continuesTrail(const AnchorTrail& trail, const Anchor& anchor) const;
    void startTask(const MatchState& state);
    qint64 alignmentTarget(const MatchState& state, const QStringList& spokenWords);
    Anchor placeAhead(const QVector<TailWord>& tail, const QStringList& spokenWords, qint64 here) const;
    bool takesAnchor(const Anchor& ahead, const QVector<TailWord>& tail, const QStringList& spokenWords,
                     qint64 here);
    qint64 takeBack(MatchState& state, const QVector<TailWord>& tail, qsizetype spokenCount);
    qint64 limitAlignment(qint64 target, qint64 here, const QStringList& spokenWords) const;
    qint64 beforeShortSentenceStart(qint64 pos) const;
    qint64 lastWordHeard(qint64 target, qint64 here, const QStringList& spokenWords) const;
    bool movesOnAhead(const Anchor& ahead, const QVector<TailWord>& tail);
    bool endsOnPair(const Anchor& anchor, const QVector<TailWord>& tail) const;
    // How many page words the anchor passes over unheard: before its first word, and between its words.
    qsizetype wordsPassedUnheard(const Anchor& anchor, qint64 here) const;
    struct SinceAnchored {
        qsizetype pageWords = 0; // from the last placed word to the anchor's first
        qsizetype said = 0;      // spoken words before the anchor's first since then
    };
    SinceAnchored sinceAnchored(const Anchor& anchor) const;
    // Whether more words were said since the reader was last placed than the page has between
    // there and the anchor, by more than adLibWords.
    bool saidOtherWordsBefore(const Anchor& anchor) const;
    // Whether as many words were said since the reader was last placed as the page has up to the
    // anchor, give or take misheardSlackWords.
    bool misheardOneForOne(const Anchor& anchor) const;
    // Whether an anchor ahead of the position is evidence the alignments do not already hold.
    bool leadsAlignments(const Anchor& ahead, qint64 target, qint64 here) const;
    bool heardBehind(const QVector<TailWord>& tail, const Anchor& anchor, qint64 here) const;
    bool pairJustRead(const QStringList& first, const QStringList& second, qsizetype justRead,
                      qsizetype last) const;
    bool takesOnlyNearPlace(const Anchor& ahead, const QVector<TailWord>& tail,
                            const QStringList& spokenWords, qint64 here) const;
    bool onlyNearPlace(const Anchor& anchor, const QVector<TailWord>& tail, qint64 here) const;
    Anchor bestNearPlace(const Anchor& nearest, const QVector<TailWord>& tail, const QStringList& spokenWords,
                         qint64 here) const;
    void rebase(const MatchState& state, const Anchor& anchor);
    // Remembers a move of more than jumpGuard as the newest jump, for taking it back.
    void noteJump(qint64 from, qint64 to, qsizetype spokenCount);
    qint64 moveTo(MatchState& state, qint64 pos, qsizetype spokenCount);
    // The offset after the given number of speakable words that end beyond `from`.
    qint64 afterWords(qint64 from, int count) const;
    // How many speakable words end beyond `from`.
    qsizetype wordsAfter(qint64 from) const;
    void anchoredAt(qint64 position, qsizetype spokenCount);
    void linedUpBehind(qint64 end, qint64 here, qsizetype spokenCount);
    // Whether the newest spoken word is the page's last word.
    bool endsOnLastWord(const QStringList& spokenWords) const;

    MatcherRules m_rules;
    Remaining m_task; // from matchStartOffset
    QString m_taskSource;
    qint64 m_taskOffset = -1;
    // The alignments run from baseOffset with the spoken words after the first baseSpokenWords,
    // so that once the tail anchor has placed the reader they follow from there.
    qint64 m_baseOffset = 0;
    qsizetype m_baseSpokenWords = 0;
    qint64 m_lastAnchored = 0;               // where the tail last lined up, for the alignments' lead
    qsizetype m_lastAnchoredSpokenWords = 0; // how many words had been spoken then
    AnchorTrail m_ahead;
    AnchorTrail m_behind;
    // The newest jump: from and to, and how many words had been spoken then; from < 0 if none.
    qint64 m_jumpFrom = -1;
    qint64 m_jumpTo = -1;
    qsizetype m_jumpSpokenWords = 0;
    bool m_goneBack = false;
    // This partial's anchor ahead waits for words that place it: the alignments wait with it.
    bool m_holding = false;
    // An anchor ahead waits because other words were said before it: the alignments wait until
    // the newest words line up again.
    bool m_inAdLib = false;
    // How many words had been spoken when the position last moved.
    qsizetype m_movedSpokenWords = 0;
    // Page words the anchors have passed a few at a time since they last moved further.
    qsizetype m_followedWords = 0;
};

QString normalizedForMatching(const QString& text);
bool isFuzzyWordMatch(const QString& a, const QString& b);
int levenshteinDistance(const QString& a, const QString& b);
QString textAfterOffset(qint64 offset, const QString& text);
// The letters and numbers of a word, in order.
QString matchKey(const QString& word);
