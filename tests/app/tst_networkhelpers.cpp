/*
 * Checks the choice of a local IPv4 address, the drawing of QR codes and the copying of text to
 * the clipboard. The address choice runs on made-up interface lists and once on the machine's real
 * interfaces. The QR image is checked in two ways: point by point against a code made directly
 * with libqrencode, and by having zbarimg read the saved picture back.
 */
#include "orvale/app/NetworkAddress.h"
#include "orvale/app/Pasteboard.h"
#include "orvale/app/QrCodeImage.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <qrencode.h>
#include <sys/socket.h>

// Qt Test stores row values by their meta type, so the vector is declared as one before it serves
// as a column.
Q_DECLARE_METATYPE(std::vector<InterfaceAddress>)

class NetworkHelpersTest : public QObject {
    Q_OBJECT
private slots:
    void pickLocalIPv4_data();
    void pickLocalIPv4();
    void localAddressIsNeverLoopback();
    void qrModules();
    void qrDecodes_data();
    void qrDecodes();
    void pasteboardHoldsOnlyText();
};

namespace {

// Mind the order: the parameters end with physical, loopback, while InterfaceAddress takes
// loopback before physical. Both are bool, so the compiler would not notice a swap.
InterfaceAddress v4(const char* name, const char* address, bool physical, bool loopback = false)
{
    return {QString::fromLatin1(name), AF_INET, QString::fromLatin1(address), loopback, physical};
}

} // namespace

void NetworkHelpersTest::pickLocalIPv4_data()
{
    QTest::addColumn<std::vector<InterfaceAddress>>("addresses");
    QTest::addColumn<QString>("picked"); // empty: none
    // A physical interface wins over a virtual one, wherever it stands in the list.
    QTest::newRow("physical after virtual")
        << std::vector{v4("docker0", "10.0.0.5", false), v4("wlp2s0", "192.168.1.20", true)}
        << QStringLiteral("192.168.1.20");
    QTest::newRow("only virtual") << std::vector{v4("virbr0", "10.0.0.5", false)}
                                  << QStringLiteral("10.0.0.5");
    // Among physical interfaces the last one wins, but among virtual ones the first, as the next
    // row shows.
    QTest::newRow("two physical, the later")
        << std::vector{v4("enp3s0", "192.168.1.2", true), v4("wlan0", "192.168.1.3", true)}
        << QStringLiteral("192.168.1.3");
    QTest::newRow("two virtual, the first")
        << std::vector{v4("tun0", "10.8.0.2", false), v4("br-1", "172.18.0.1", false)}
        << QStringLiteral("10.8.0.2");
    QTest::newRow("loopback only") << std::vector{v4("lo", "127.0.0.1", false, true)} << QString();
    QTest::newRow("loopback flag beyond 127.0.0.1")
        << std::vector{v4("lo", "127.0.0.2", false, true), v4("eth0", "10.1.1.1", false)}
        << QStringLiteral("10.1.1.1");
    QTest::newRow("ipv6 only") << std::vector{InterfaceAddress{QStringLiteral("eth0"), AF_INET6,
                                                               QStringLiteral("fe80::1"), false, true}}
                               << QString();
    QTest::newRow("nothing") << std::vector<InterfaceAddress>{} << QString();
}

void NetworkHelpersTest::pickLocalIPv4()
{
    QFETCH(std::vector<InterfaceAddress>, addresses);
    QFETCH(QString, picked);
    // The leading :: is needed, as the test slot of the same name hides the free function here. No
    // address becomes an empty string, which is how the rows write "none".
    QCOMPARE(::pickLocalIPv4(addresses).value_or(QString()), picked);
}

void NetworkHelpersTest::localAddressIsNeverLoopback()
{
    const std::optional<QString> address = localIPAddress();
    // A machine without a network may have no address, and that passes. Three dots are a rough
    // check for the dotted IPv4 form.
    if (address) {
        QVERIFY(*address != QLatin1String("127.0.0.1"));
        QCOMPARE(address->count(QLatin1Char('.')), 3);
    }
}

void NetworkHelpersTest::qrModules()
{
    const QString text = QStringLiteral("http://192.168.1.20:7575/#0123456789abcdef");
    const QByteArray bytes = text.toUtf8();
    // Version 0 lets the library choose the size. qrCodeImage has to use the same bytes and error
    // correction level, otherwise the modules compared below would differ.
    QRcode* code = QRcode_encodeData(bytes.size(), reinterpret_cast<const unsigned char*>(bytes.constData()),
                                     0, QR_ECLEVEL_M);
    QVERIFY(code);
    const int modules = code->width;
    const std::optional<QImage> image = qrCodeImage(text);
    QVERIFY(image);
    // Each module is 10 pixels wide, with a margin of 4 modules on every side: 29 modules would
    // give 10 * (29 + 8) = 370 pixels.
    QCOMPARE(image->width(), 10 * (modules + 8));
    QCOMPARE(image->height(), image->width());
    // The quiet zone is light, and each module centre is dark exactly where the code is.
    QCOMPARE(qGray(image->pixel(5, 5)), 255);
    // Column 39 is the last one of the left margin, as the code starts at pixel 40.
    QCOMPARE(qGray(image->pixel(39, image->height() - 1)), 255);
    for (int y = 0; y < modules; ++y) {
        for (int x = 0; x < modules; ++x) {
            // Only the lowest bit of each byte tells dark from light; the others have to be masked
            // out.
            const bool dark = code->data[y * modules + x] & 1;
            // Samples the middle of the module: module 0, 0 is read at pixel 45, 45.
            QCOMPARE(qGray(image->pixel((x + 4) * 10 + 5, (y + 4) * 10 + 5)) == 0, dark);
        }
    }
    QRcode_free(code);
}

void NetworkHelpersTest::qrDecodes_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("director address")
        << QStringLiteral("http://192.168.1.20:7575/#"
                          "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08");
    // These characters take several bytes each in UTF-8, so the row fails if the text is encoded
    // in any other way.
    QTest::newRow("non-latin") << QStringLiteral("http://localhost:7373/ 日本語");
}

void NetworkHelpersTest::qrDecodes()
{
    QFETCH(QString, text);
    const QString zbarimg = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
    if (zbarimg.isEmpty())
        QSKIP("zbarimg (zbar-tools) is not installed");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("code.png"));
    QVERIFY(qrCodeImage(text)->save(path));
    QProcess process;
    // With --raw the output is the bare text without the kind of code in front.
    process.start(zbarimg, {QStringLiteral("--raw"), QStringLiteral("-q"), path});
    QVERIFY(process.waitForFinished(20000));
    QCOMPARE(process.exitCode(), 0);
    QByteArray decoded = process.readAllStandardOutput();
    // Takes off just the one line break that ends the output, so that any other difference still
    // shows.
    if (decoded.endsWith('\n'))
        decoded.chop(1);
    QCOMPARE(QString::fromUtf8(decoded), text);
}

void NetworkHelpersTest::pasteboardHoldsOnlyText()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Rich text goes on the clipboard first, so a format left over from before would show in the
    // list below. The clipboard takes ownership of the object, so it is not deleted here.
    auto* before = new QMimeData;
    before->setHtml(QStringLiteral("<b>old</b>"));
    clipboard->setMimeData(before);
    // Even an empty string has to replace the old content and leave a text entry, not an untouched
    // clipboard.
    copyToPasteboard(QString());
    const QMimeData* data = clipboard->mimeData();
    QVERIFY(data);
    QCOMPARE(data->formats(), QStringList{QStringLiteral("text/plain")});
    QCOMPARE(data->text(), QString());
    copyToPasteboard(QStringLiteral("http://10.0.0.5:7373"));
    QCOMPARE(clipboard->text(), QStringLiteral("http://10.0.0.5:7373"));
}

// The clipboard needs a GUI application object, so this test cannot use the variant without one.
QTEST_MAIN(NetworkHelpersTest)
#include "tst_networkhelpers.moc"
