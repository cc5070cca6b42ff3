#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// The text rules every surface and the recogniser share: trimming, word splitting,
// and counts in user-perceived characters (extended grapheme clusters).

// Removes white space and line breaks from both ends, one code point at a time.
QString trimText(const QString& text);
bool isBlank(const QString& text);

QStringList splitTextIntoWords(const QString& text);

// Number of extended grapheme clusters.
qint64 graphemeCount(QStringView text);
// The first `count` grapheme clusters of a text.
QString leadingGraphemes(const QString& text, qint64 count);

// Characters of the words joined by single spaces; 0 without words.
qint64 totalCharCount(const QStringList& words);
// Offset of every word: the sum of length plus one of the words before it.
QVector<qint64> wordOffsets(const QStringList& words);

bool canonicallyEqual(const QString& a, const QString& b);
bool canonicallyEqual(const QStringList& a, const QStringList& b);

// Character classes on the first code point of a grapheme cluster.
char32_t firstCodePoint(QStringView cluster);
bool isLetterCluster(QStringView cluster);
bool isNumberCluster(QStringView cluster);
bool isWhiteSpaceCluster(QStringView cluster);
bool isSplitCodePoint(char32_t cp);

// The grapheme clusters of a text, in order.
QStringList graphemeClusters(const QString& text);

// A word that is a bracketed stage direction or holds no letter or number.
bool isCueWord(const QString& word);
