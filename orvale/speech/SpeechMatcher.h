#pragma once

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
// follow a reader once the two alignments have lost step; `original` is kept for comparison in the
// tracking benchmark.
enum class MatcherRules { original, resynchronising };

// Turns the whole transcription of a recognition task into a reading position: two alignments
// against the text after matchStartOffset, combined, guarded against unconfirmed jumps, forward
// only. Every count is in user-perceived characters.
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
    static qint64 takeCandidate(MatchState& state, qint64 target);

    static constexpr qint64 combineWindow = 20;
    static constexpr qint64 jumpGuard = 15;
    static constexpr qint64 confirmWindow = 10;
    static constexpr int recentPositionLimit = 3;
    static constexpr int tailAnchorWords = 3;
    static constexpr int tailAnchorWindowWords = 60;
    static constexpr int maxTailGapWords = 1;
    // A far jump by the tail anchor alone is believed once the anchored place has moved on, by at
    // most this many characters each time, with the transcriptions after it: the words after it
    // keep matching.
    static constexpr qint64 anchorExtensionLimit = 40;
    // How many times in a row it must have moved on: a phrase of the page said in an ad-lib is
    // rarely five words long.
    static constexpr int anchorExtensionsNeeded = 2;

private:
    struct SourceWord {
        QString text;
        QString key; // lower-cased letters and numbers
        bool skip = false;
        qint64 offset = 0; // in the remaining text
        qint64 length = 0;
    };
    void prepare(const MatchState& state);

    MatcherRules m_rules;
    // Where the tail anchor last pointed ahead of the alignments, for the evidence rule.
    qint64 m_lastAnchorAhead = -1;
    int m_anchorExtensions = 0;
    QString m_cachedSource;
    qint64 m_cachedOffset = -1;
    QStringList m_sourceClusters; // lower-cased remaining text
    QVector<bool> m_sourceIsWordChar;
    QVector<SourceWord> m_words;
    QVector<QStringList> m_keyClusters;
    qint64 m_leadingSpaces = 0;
};

QString normalizedForMatching(const QString& text);
bool isFuzzyWordMatch(const QString& a, const QString& b);
int levenshteinDistance(const QString& a, const QString& b);
QString textAfterOffset(qint64 offset, const QString& text);
// The letters and numbers of a word, in order.
QString matchKey(const QString& word);
