/*
 * Checks how command-line arguments turn into URLs and start flags. Each row of the data function
 * is one command line with the URLs, the clipboard flag and the external flag expected from it,
 * and a single test function parses it and compares all three. The base directory is always
 * /home/me, so relative names give the same result on every machine.
 */
#include "orvale/app/LaunchArguments.h"

#include <QTest>

class LaunchArgumentsTest : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
};

void LaunchArgumentsTest::parse_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("urls");
    QTest::addColumn<bool>("readClipboard");
    QTest::addColumn<bool>("external");
    QTest::newRow("nothing") << QStringList() << QStringList() << false << false;
    QTest::newRow("url") << QStringList{QStringLiteral("orvale://read?text=Hello%20world")}
                         << QStringList{QStringLiteral("orvale://read?text=Hello%20world")} << false << true;
    // The space comes out encoded, so this link and the one above, already encoded, end up in the
    // same form.
    QTest::newRow("url with a raw space")
        << QStringList{QStringLiteral("orvale://read?text=Hello world")}
        << QStringList{QStringLiteral("orvale://read?text=Hello%20world")} << false << true;
    QTest::newRow("relative file") << QStringList{QStringLiteral("talk.orvale")}
                                   << QStringList{QStringLiteral("file:///home/me/talk.orvale")} << false
                                   << false;
    // The hash has to become %23. Left as it is, it would start the URL's fragment and cut the
    // file name short.
    QTest::newRow("file name with a space and a hash")
        << QStringList{QStringLiteral("my talk #2.orvale")}
        << QStringList{QStringLiteral("file:///home/me/my%20talk%20%232.orvale")} << false << false;
    QTest::newRow("absolute file") << QStringList{QStringLiteral("/tmp/a.orvale")}
                                   << QStringList{QStringLiteral("file:///tmp/a.orvale")} << false << false;
    QTest::newRow("file url") << QStringList{QStringLiteral("file:///tmp/b%20c.orvale")}
                              << QStringList{QStringLiteral("file:///tmp/b%20c.orvale")} << false << false;
    // "notes:" could be read as a URL scheme, yet the argument must still be taken as a file in
    // the base directory.
    QTest::newRow("relative file with a colon")
        << QStringList{QStringLiteral("notes:v2.orvale")}
        << QStringList{QStringLiteral("file:///home/me/notes:v2.orvale")} << false << false;
    // An address with its scheme and slashes passes through unchanged but does not count as
    // external.
    QTest::newRow("other url written in full")
        << QStringList{QStringLiteral("https://example.org/talk")}
        << QStringList{QStringLiteral("https://example.org/talk")} << false << false;
    // Only a link that reads something runs without the window.
    QTest::newRow("empty link") << QStringList{QStringLiteral("orvale://read?text=")}
                                << QStringList{QStringLiteral("orvale://read?text=")} << false << false;
    // Two encoded spaces decode to text with nothing to read, so the link is treated like the
    // empty one, though its URL is kept.
    QTest::newRow("link of spaces") << QStringList{QStringLiteral("orvale://read?text=%20%20")}
                                    << QStringList{QStringLiteral("orvale://read?text=%20%20")} << false
                                    << false;
    // The option only sets its flag and must not turn up among the URLs as a file of that name.
    QTest::newRow("clipboard action")
        << QStringList{QStringLiteral("--read-clipboard")} << QStringList() << true << false;
    // The unknown option is dropped, and the argument after it is still read as a file.
    QTest::newRow("unknown option ignored")
        << QStringList{QStringLiteral("--verbose"), QStringLiteral("x.orvale")}
        << QStringList{QStringLiteral("file:///home/me/x.orvale")} << false << false;
}

void LaunchArgumentsTest::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, urls);
    QFETCH(bool, readClipboard);
    QFETCH(bool, external);
    const LaunchArguments parsed = LaunchArguments::parse(arguments, QStringLiteral("/home/me"));
    // Compares the encoded strings, including their order and number, so a change in escaping
    // fails here too.
    QCOMPARE(parsed.uriStrings(), urls);
    QCOMPARE(parsed.readClipboard, readClipboard);
    QCOMPARE(parsed.hasExternalUrl(), external);
}

QTEST_GUILESS_MAIN(LaunchArgumentsTest)
#include "tst_launcharguments.moc"
