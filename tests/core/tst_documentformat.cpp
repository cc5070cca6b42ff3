/*
 * Checks the JSON form of a document, an array of strings with one string per page. Pages sent
 * through encode and decode must come back the same, decode must bring foreign line ends to a line
 * feed, and input that is not such an array or holds forbidden characters must be refused as a
 * whole. While decode answers with an optional, read returns a variant that can carry the reason
 * as a Failure.
 */
#include "orvale/core/DocumentFormat.h"

#include <QTest>

class DocumentFormatTest : public QObject {
    Q_OBJECT
private slots:
    void roundTrip_data();
    void roundTrip();
    void read_data();
    void read();
    void refused_data();
    void refused();
    void loneSurrogateIsNamed();
};

void DocumentFormatTest::roundTrip_data()
{
    QTest::addColumn<QStringList>("pages");
    // The empty page in the middle must keep its place, and the third page has characters that
    // JSON has to escape.
    QTest::newRow("pages") << QStringList{QStringLiteral("Good evening."), QString(),
                                          QStringLiteral("a \"b\"\n\tc\\")};
    QTest::newRow("none") << QStringList{};
    QTest::newRow("unicode") << QStringList{QStringLiteral("été 日本 \U0001F600"),
                                            QStringLiteral("\u00a0\u200b")};
    // Qt's reader drops this character at the start of a string when it is written as is.
    QTest::newRow("zero-width no-break space first")
        << QStringList{QString(QChar(0xFEFF)) + QStringLiteral("Hello"), QString(QChar(0xFEFF)),
                       QStringLiteral("a") + QChar(0xFEFF)};
}

void DocumentFormatTest::roundTrip()
{
    QFETCH(QStringList, pages);
    const QByteArray bytes = DocumentFormat::encode(pages);
    const std::optional<QStringList> read = DocumentFormat::decode(bytes);
    // Checked before the value is used, as dereferencing an empty optional is undefined.
    QVERIFY(read.has_value());
    QCOMPARE(*read, pages);
}

void DocumentFormatTest::read_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("pages");
    // In the raw literals the backslashes reach the reader, so \r\n here is a JSON escape and not
    // a line end in the file.
    QTest::newRow("CR LF") << QByteArray(R"(["a\r\nb\r\n"])") << QStringList{QStringLiteral("a\nb\n")};
    QTest::newRow("CR") << QByteArray(R"(["a\rb","\r"])")
                        << QStringList{QStringLiteral("a\nb"), QStringLiteral("\n")};
    // The first CR is not followed by a line feed and counts alone, while the second forms a pair
    // with its LF: two line feeds, not three.
    QTest::newRow("CR before CR LF") << QByteArray(R"(["a\r\r\nb"])")
                                     << QStringList{QStringLiteral("a\n\nb")};
    // Here real CR, LF and tab bytes stand inside the string. Strict JSON forbids them, but decode
    // takes them.
    QTest::newRow("raw CR LF and tab")
        << QByteArray("[\"a\r\n\tb\"]") << QStringList{QStringLiteral("a\n\tb")};
    // EF BB BF is U+FEFF in UTF-8. Inside a string it is content and must survive; before the
    // array, in the next row, it is a byte order mark and is dropped.
    QTest::newRow("raw zero-width no-break space first")
        << QByteArray("[\"\xEF\xBB\xBFHello\",\"\xEF\xBB\xBF\"]")
        << QStringList{QString(QChar(0xFEFF)) + QStringLiteral("Hello"), QString(QChar(0xFEFF))};
    QTest::newRow("byte order mark before the array")
        << QByteArray("\xEF\xBB\xBF[\"a\"]") << QStringList{QStringLiteral("a")};
    // Escaped halves of a pair that belong together, and escapes that only look like one.
    QTest::newRow("escaped surrogate pair")
        << QByteArray(R"(["a\ud83d\ude00b"])") << QStringList{QStringLiteral("a\U0001F600b")};
    QTest::newRow("escaped backslash before u")
        << QByteArray(R"(["\\ud800"])") << QStringList{QStringLiteral("\\ud800")};
    QTest::newRow("escaped quote before u")
        << QByteArray(R"(["\"ud800"])") << QStringList{QStringLiteral("\"ud800")};
}

void DocumentFormatTest::read()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, pages);
    const std::optional<QStringList> read = DocumentFormat::decode(bytes);
    QVERIFY(read.has_value());
    QCOMPARE(*read, pages);
}

void DocumentFormatTest::refused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("object") << QByteArray(R"({"pages":["a"]})");
    QTest::newRow("number in array") << QByteArray(R"(["a",2])");
    QTest::newRow("nested array") << QByteArray(R"([["a"]])");
    QTest::newRow("truncated") << QByteArray(R"(["a")");
    QTest::newRow("trailing garbage") << QByteArray(R"(["a"]x)");
    QTest::newRow("string") << QByteArray(R"("a")");
    // Control characters other than tab and line ends, escaped or raw.
    QTest::newRow("NUL") << QByteArray(R"(["a\u0000b"])");
    QTest::newRow("raw start of heading") << QByteArray("[\"a\x01\"]");
    QTest::newRow("escape") << QByteArray(R"(["\u001b[2J"])");
    QTest::newRow("delete") << QByteArray(R"(["a\u007f"])");
    // U+0085 lies between 0x80 and 0x9F, the C1 controls; the good first page does not save the
    // file.
    QTest::newRow("C1 control") << QByteArray(R"(["ok","a\u0085b"])");
    // Half a surrogate pair: Qt's reader would read it as another character.
    QTest::newRow("lone high surrogate") << QByteArray(R"(["\ud800"])");
    QTest::newRow("lone low surrogate") << QByteArray(R"(["a\udc00b"])");
    QTest::newRow("high surrogate before a letter") << QByteArray(R"(["\uD800x"])");
    // The second and third escapes form a valid pair, but the first is left without a partner,
    // which is enough to refuse the file.
    QTest::newRow("two high surrogates") << QByteArray(R"(["\ud800\ud800\udc00"])");
    QTest::newRow("high surrogate at the end of a page") << QByteArray(R"(["ok","\udbff"])");
    // ED A0 80 is what U+D800 would be in UTF-8, a sequence that UTF-8 rules out.
    QTest::newRow("raw surrogate bytes") << QByteArray("[\"\xED\xA0\x80\"]");
}

void DocumentFormatTest::refused()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(!DocumentFormat::decode(bytes).has_value());
}

void DocumentFormatTest::loneSurrogateIsNamed()
{
    const auto read = DocumentFormat::read(QByteArray(R"(["\ud800"])"));
    // Checked first because std::get throws when the variant holds something else.
    QVERIFY(std::holds_alternative<DocumentFormat::Failure>(read));
    QCOMPARE(std::get<DocumentFormat::Failure>(read), DocumentFormat::Failure::loneSurrogate);
}

QTEST_APPLESS_MAIN(DocumentFormatTest)
#include "tst_documentformat.moc"
