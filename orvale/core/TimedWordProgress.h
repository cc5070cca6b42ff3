#pragma once

#include <QStringList>

#include <vector>

// The timed reading position of one page and its one mapping to character offsets, shared by
// the prompter and the viewer server. The position is a word index plus a fraction; offsets
// count the user-perceived characters of the page's words joined by single spaces.
class TimedWordProgress {
public:
    TimedWordProgress() = default;
    explicit TimedWordProgress(std::vector<qint64> lengths);

    // The page's words, measured again only when they change; the position stays (an edit of
    // the page keeps the reader's place).
    void setWords(const QStringList& words);
    const std::vector<qint64>& wordLengths() const { return m_lengths; }
    qint64 wordCount() const { return qint64(m_lengths.size()); }

    double position() const { return m_position; }
    // Limited to the page, 0 to the word count.
    void setPosition(double position);
    // Every new page starts at its beginning.
    void restart() { m_position = 0; }
    // Moves on by `wordsPerSecond` over `seconds`; never below 0.
    void advance(double wordsPerSecond, double seconds);

    // The character offset of a position, at most `totalCharCount`.
    qint64 charOffset(double position, qint64 totalCharCount) const;
    qint64 charOffset(qint64 totalCharCount) const { return charOffset(m_position, totalCharCount); }
    // The position of a character offset: the first word that reaches it, plus the share of it.
    double positionForCharOffset(qint64 charOffset) const;

private:
    void setLengths(std::vector<qint64> lengths);

    QStringList m_words;
    bool m_measured = false;
    std::vector<qint64> m_lengths;
    // m_prefix[i]: character offset of word i; one entry more than there are words.
    std::vector<qint64> m_prefix{0};
    double m_position = 0;
};
