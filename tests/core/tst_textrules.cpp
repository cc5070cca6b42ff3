/*
 * Fixes the rules for cutting a script into words, counting its characters, trimming it, spotting
 * cue words and comparing text. Characters here are user-perceived ones, not UTF-16 units, so an
 * emoji sequence or a letter with its accent counts once. Word offsets and totals are expected to
 * describe the words joined by single spaces. The Unicode rows mark the borders of each rule, and
 * a change to one rule can move the offsets that other code derives from these words.
 */
#include "orvale/core/TextRules.h"

#include <QTest>

// No slot stores anything in the object, so tests and rows can be added or run alone without
// affecting the others.
class TextRulesTest : public QObject {
    Q_OBJECT
private slots:
    void split_data();
    void split();
    void counts_data();
    void counts();
    void trimming_data();
    void trimming();
    void cues_data();
    void cues();
    void canonicalEquality();
};

void TextRulesTest::split_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("words");

    // Runs of white space, also at the ends, yield no empty words.
    QTest::newRow("two spaces and a line feed") << "Hello  world\n" << QStringList{"Hello", "world"};
    QTest::newRow("japanese one word per character")
        << QString::fromUtf8("日本語です")
        << QStringList{QString::fromUtf8("日"), QString::fromUtf8("本"), QString::fromUtf8("語"),
                       QString::fromUtf8("で"), QString::fromUtf8("す")};
    QTest::newRow("cjk run inside a latin word")
        << QString::fromUtf8("abc漢字def")
        << QStringList{"abc", QString::fromUtf8("漢"), QString::fromUtf8("字"), "def"};
    // Each complete Hangul syllable is a word of its own, like the Han characters above. The jamo
    // and half-width katakana rows further down show that this does not extend to those ranges,
    // which stay joined.
    QTest::newRow("hangul then latin")
        << QString::fromUtf8("한국어 text")
        << QStringList{QString::fromUtf8("한"), QString::fromUtf8("국"), QString::fromUtf8("어"), "text"};
    QTest::newRow("bracketed cue stays one word")
        << "wait [pause] go" << QStringList{"wait", "[pause]", "go"};
    QTest::newRow("blank text") << " \t\n\r\n " << QStringList{};
    QTest::newRow("empty text") << "" << QStringList{};
    QTest::newRow("ideographic space separates") << QString::fromUtf8("a\u3000b") << QStringList{"a", "b"};
    QTest::newRow("no-break space separates") << QString::fromUtf8("a\u00a0b") << QStringList{"a", "b"};
    QTest::newRow("line and paragraph separators")
        << QString::fromUtf8("a\u2028b\u2029c") << QStringList{"a", "b", "c"};
    QTest::newRow("ideographic full stop stays attached")
        << QString::fromUtf8("word\u3002") << QStringList{QString::fromUtf8("word\u3002")};
    QTest::newRow("half-width katakana is one word")
        << QString::fromUtf8("\uff76\uff80\uff76\uff85")
        << QStringList{QString::fromUtf8("\uff76\uff80\uff76\uff85")};
    QTest::newRow("hangul jamo is one word")
        << QString::fromUtf8("\u1100\u1161\u11a8") << QStringList{QString::fromUtf8("\u1100\u1161\u11a8")};
    // This character takes two UTF-16 units, so splitting by QChar would tear the surrogate pair
    // apart.
    QTest::newRow("extension b above the bmp")
        << QString::fromUtf8("x\U00020B9Fy") << QStringList{"x", QString::fromUtf8("\U00020B9F"), "y"};
    QTest::newRow("crlf is one break") << "a\r\nb" << QStringList{"a", "b"};
    QTest::newRow("zero-width space is not white space")
        << QString::fromUtf8("a\u200bb") << QStringList{QString::fromUtf8("a\u200bb")};
    // The space and the mark after it form one character that counts as white space, so the mark
    // disappears with the space and does not stick to the b.
    QTest::newRow("space with a combining mark is dropped whole")
        << QString::fromUtf8("a \u0301b") << QStringList{"a", "b"};
    QTest::newRow("emoji with modifier stays whole")
        << QString::fromUtf8("hi \U0001F44B\U0001F3FD there")
        << QStringList{"hi", QString::fromUtf8("\U0001F44B\U0001F3FD"), "there"};
}

void TextRulesTest::split()
{
    QFETCH(QString, text);
    QFETCH(QStringList, words);
    QCOMPARE(splitTextIntoWords(text), words);
}

void TextRulesTest::counts_data()
{
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<QVector<qint64>>("offsets");

    // Three words of 3, 3 and 5 characters plus two joining spaces make 13; the words start at 0,
    // 3 + 1 = 4 and 4 + 3 + 1 = 8. The qint64 casts are needed because a row value must have
    // exactly its column's type.
    QTest::newRow("one two three") << QStringList{"one", "two", "three"} << qint64(13)
                                   << QVector<qint64>{0, 4, 8};
    QTest::newRow("no words") << QStringList{} << qint64(0) << QVector<qint64>{};
    // The e and its accent are one character, so the first word has 4, the second starts at 5 and
    // the total is 4 + 1 + 2 = 7.
    QTest::newRow("combining mark after accented e counts once")
        << QStringList{QString::fromUtf8("cafe\u0301"), "ok"} << qint64(7) << QVector<qint64>{0, 5};
    QTest::newRow("family emoji is one character")
        << QStringList{QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467"), "a"} << qint64(3)
        << QVector<qint64>{0, 2};
    // A word that begins with a combining mark joins the space before it into one character.
    QTest::newRow("word beginning with a combining mark")
        << QStringList{"a", QString::fromUtf8("\u0301b")} << qint64(3) << QVector<qint64>{0, 2};
}

void TextRulesTest::counts()
{
    QFETCH(QStringList, words);
    QFETCH(qint64, total);
    QFETCH(QVector<qint64>, offsets);
    QCOMPARE(totalCharCount(words), total);
    QCOMPARE(wordOffsets(words), offsets);
}

void TextRulesTest::trimming_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("trimmed");

    QTest::newRow("spaces and line breaks") << " \n\tHello world \r\n"
                                            << "Hello world";
    // Covers ideographic space, next line, no-break space and line separator, which trimming by
    // ASCII white space alone would leave in place.
    QTest::newRow("unicode white space at the ends")
        << QString::fromUtf8("\u3000\u0085\u00a0 x \u2028") << "x";
    QTest::newRow("zero-width space is kept") << QString::fromUtf8("x\u200b") << QString::fromUtf8("x\u200b");
    QTest::newRow("only white space") << QString::fromUtf8(" \u2029\u000b ") << "";
}

void TextRulesTest::trimming()
{
    QFETCH(QString, text);
    QFETCH(QString, trimmed);
    QCOMPARE(trimText(text), trimmed);
    // Ties the two functions together: a text is blank exactly when trimming leaves nothing. Only
    // the last row takes the true side.
    QCOMPARE(isBlank(text), trimmed.isEmpty());
}

void TextRulesTest::cues_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("cue");
    // A cue is either a word bracketed at both ends or one made of punctuation alone. An opening
    // bracket without its partner is not enough, and digits count as spoken text.
    QTest::newRow("bracketed direction") << "[pause]" << true;
    QTest::newRow("punctuation only") << QString::fromUtf8("—") << true;
    QTest::newRow("plain word") << "hello" << false;
    QTest::newRow("half a bracketed phrase") << "[slow" << false;
    QTest::newRow("number") << "42" << false;
    QTest::newRow("cjk character") << QString::fromUtf8("漢") << false;
}

void TextRulesTest::cues()
{
    QFETCH(QString, word);
    QFETCH(bool, cue);
    QCOMPARE(isCueWord(word), cue);
}

void TextRulesTest::canonicalEquality()
{
    // The same word with a precomposed é and with e plus a combining accent must be equal, though
    // the strings differ in length and code units.
    QVERIFY(canonicallyEqual(QString::fromUtf8("caf\u00e9"), QString::fromUtf8("cafe\u0301")));
    QVERIFY(!canonicallyEqual(QString::fromUtf8("cafe"), QString::fromUtf8("caf\u00e9")));
    // Compatibility forms are not canonical equivalents.
    QVERIFY(!canonicallyEqual(QString::fromUtf8("\ufb01"), QStringLiteral("fi")));
    QVERIFY(canonicallyEqual(QStringList{QString::fromUtf8("\u00c5")},
                             QStringList{QString::fromUtf8("A\u030a")}));
    // Lists of different length differ even when the extra entry is empty, so a missing word is
    // not treated as an empty one.
    QVERIFY(!canonicallyEqual(QStringList{"a"}, QStringList{"a", ""}));
}

// These are pure text rules, so a core application object without any GUI is enough.
QTEST_GUILESS_MAIN(TextRulesTest)
#include "tst_textrules.moc"
