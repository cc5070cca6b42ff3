/*
 * Checks which links and clipboard contents lead to text on the overlay. A row gives the input and
 * the text expected; handleURL and readInOrvale run against the service, and the fixture's overlay
 * records what it was asked to show. For links an empty expectation means that nothing may appear
 * and that the app does not count as launched from outside.
 */
#include "ServiceFixtures.h"

#include <QImage>
#include <QMimeData>
#include <QTest>

class UrlSchemeTest : public QObject {
    Q_OBJECT
private slots:
    void handleURL_data();
    void handleURL();
    void servicesEntry_data();
    void servicesEntry();
};

void UrlSchemeTest::handleURL_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("read"); // empty: nothing is shown
    QTest::newRow("two words") << QStringLiteral("orvale://read?text=Hello%20world")
                               << QStringLiteral("Hello world");
    QTest::newRow("path without host") << QStringLiteral("orvale:/read?text=Hi") << QStringLiteral("Hi");
    QTest::newRow("other host, read path")
        << QStringLiteral("orvale://other/read?text=Hi") << QStringLiteral("Hi");
    // A plus sign is not turned into a space, as it would be in form encoding; a space has to
    // arrive as %20.
    QTest::newRow("plus stays") << QStringLiteral("orvale://read?text=a+b") << QStringLiteral("a+b");
    QTest::newRow("first text item") << QStringLiteral("orvale://read?foo=1&text=first&text=second")
                                     << QStringLiteral("first");
    // The query is split before it is decoded: %26 becomes an ampersand inside the value and does
    // not end it, and %3D likewise becomes an equals sign.
    QTest::newRow("encoded delimiters")
        << QStringLiteral("orvale://read?text=%E6%97%A5%20x%2B%26y%3D") << QStringLiteral("日 x+&y=");
    // %0A%20 is a line feed and a space; both go, as does the space at the end.
    QTest::newRow("trimmed") << QStringLiteral("orvale://read?text=%0A%20Hi%20") << QStringLiteral("Hi");
    QTest::newRow("markup is text") << QStringLiteral("orvale://read?text=%3Cb%3Ex%3C/b%3E")
                                    << QStringLiteral("<b>x</b>");
    QTest::newRow("empty value") << QStringLiteral("orvale://read?text=") << QString();
    QTest::newRow("blank value") << QStringLiteral("orvale://read?text=%20%20") << QString();
    QTest::newRow("item without value") << QStringLiteral("orvale://read?text") << QString();
    QTest::newRow("other host") << QStringLiteral("orvale://show?text=Hi") << QString();
    QTest::newRow("no query") << QStringLiteral("orvale://read") << QString();
    QTest::newRow("other scheme") << QStringLiteral("https://read?text=x") << QString();
    QTest::newRow("file url") << QStringLiteral("file:///read?text=x") << QString();
    QTest::newRow("no scheme") << QStringLiteral("read?text=x") << QString();
}

void UrlSchemeTest::handleURL()
{
    QFETCH(QString, url);
    QFETCH(QString, read);
    ServiceFixture f;
    f.service->handleURL(QUrl(url));
    // Comparing the whole list also catches a text that is shown twice.
    QCOMPARE(f.overlay->shown, read.isEmpty() ? QStringList() : QStringList{read});
    QCOMPARE(f.service->launchedExternally(), !read.isEmpty());
    if (!read.isEmpty())
        QCOMPARE(f.overlay->page->words, splitTextIntoWords(read));
}

void UrlSchemeTest::servicesEntry_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("text") << QStringLiteral("text") << QString()
                          << QStringList{QStringLiteral("From the clipboard")};
    // Blank text is still text: it gives no error, yet there is nothing to show, unlike the two
    // rows below.
    QTest::newRow("blank text") << QStringLiteral("blank") << QString() << QStringList();
    QTest::newRow("image only") << QStringLiteral("image") << QStringLiteral("No text found on pasteboard")
                                << QStringList();
    QTest::newRow("nothing") << QStringLiteral("none") << QStringLiteral("No text found on pasteboard")
                             << QStringList();
}

void UrlSchemeTest::servicesEntry()
{
    QFETCH(QString, kind);
    QFETCH(QString, error);
    QFETCH(QStringList, shown);
    ServiceFixture f;
    QMimeData data;
    if (kind == QLatin1String("text"))
        data.setText(QStringLiteral("  From the clipboard\n"));
    else if (kind == QLatin1String("blank"))
        data.setText(QStringLiteral(" "));
    else if (kind == QLatin1String("image"))
        data.setImageData(QImage(4, 4, QImage::Format_RGB32));
    // A null pointer stands for a pasteboard with nothing to offer; readInOrvale must answer it as
    // it does data without text.
    const std::optional<QString> answer =
        f.service->readInOrvale(kind == QLatin1String("none") ? nullptr : &data);
    // No answer means no error, and value_or folds it into the empty string that the rows use.
    QCOMPARE(answer.value_or(QString()), error);
    QCOMPARE(f.overlay->shown, shown);
}

QTEST_MAIN(UrlSchemeTest)
#include "tst_urlscheme.moc"
