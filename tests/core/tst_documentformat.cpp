#include "orvale/core/DocumentFormat.h"

#include <QTest>

class DocumentFormatTest : public QObject {
    Q_OBJECT
private slots:
    void roundTrip_data();
    void roundTrip();
    void refused_data();
    void refused();
};

void DocumentFormatTest::roundTrip_data()
{
    QTest::addColumn<QStringList>("pages");
    QTest::newRow("pages") << QStringList{QStringLiteral("Good evening."), QString(),
                                          QStringLiteral("a \"b\"\n\tc\\")};
    QTest::newRow("none") << QStringList{};
    QTest::newRow("unicode") << QStringList{QStringLiteral("été 日本 \U0001F600"), QString(QChar(0))};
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
}

void DocumentFormatTest::refused()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(!DocumentFormat::decode(bytes).has_value());
}

QTEST_APPLESS_MAIN(DocumentFormatTest)
#include "tst_documentformat.moc"
