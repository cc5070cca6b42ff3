#include "orvale/core/NotchSettings.h"

#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class NotchSettingsTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void emptyStoreReadsDefaults();
    void readRules_data();
    void readRules();
    void assignmentWritesThroughAndNotifiesOnlyOnChange();
    void outOfRangeAssignmentStaysForTheRun();
    void everySettingRoundTripsThroughANewProcessView();
    void directorSwitchRunsOnEveryAssignment();
    void writeDefaultPutsBackTheTableDefault_data();
    void writeDefaultPutsBackTheTableDefault();

private:
    std::unique_ptr<NotchSettings> open();
    void writeIni(const QByteArray& text);

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
};

void NotchSettingsTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_path = m_dir->filePath(QStringLiteral("orvale.conf"));
}

std::unique_ptr<NotchSettings> NotchSettingsTest::open()
{
    return std::make_unique<NotchSettings>(std::make_unique<QSettingsBackend>(m_path));
}

void NotchSettingsTest::writeIni(const QByteArray& text)
{
    QFile file(m_path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[General]\n" + text + "\n");
}

void NotchSettingsTest::emptyStoreReadsDefaults()
{
    auto settings = open();
    QCOMPARE(settings->notchWidth(), 340.0);
    QCOMPARE(settings->textAreaHeight(), 150.0);
    QCOMPARE(settings->speechLocale(), NotchSettings::currentLocaleIdentifier());
    QVERIFY(settings->speechLocale() != QLatin1String("C"));
    QCOMPARE(settings->fontSizePreset(), FontSizePreset::lg);
    QCOMPARE(settings->fontFamilyPreset(), FontFamilyPreset::sans);
    QCOMPARE(settings->fontColorPreset(), FontColorPreset::white);
    QCOMPARE(settings->cueColorPreset(), FontColorPreset::white);
    QCOMPARE(settings->cueBrightness(), CueBrightness::dim);
    QCOMPARE(settings->overlayMode(), OverlayMode::pinned);
    QCOMPARE(settings->notchDisplayMode(), NotchDisplayMode::followMouse);
    QCOMPARE(settings->pinnedScreenID(), 0u);
    QCOMPARE(settings->floatingGlassEffect(), false);
    QCOMPARE(settings->glassOpacity(), 0.15);
    QCOMPARE(settings->overlayTransparency(), false);
    QCOMPARE(settings->overlayTransparencyOpacity(), 0.85);
    QCOMPARE(settings->followCursorWhenUndocked(), false);
    QCOMPARE(settings->externalDisplayMode(), ExternalDisplayMode::off);
    QCOMPARE(settings->externalScreenID(), 0u);
    QCOMPARE(settings->mirrorAxis(), MirrorAxis::horizontal);
    QCOMPARE(settings->listeningMode(), ListeningMode::wordTracking);
    QCOMPARE(settings->scrollSpeed(), 3.0);
    QCOMPARE(settings->hideFromScreenShare(), true);
    QCOMPARE(settings->showElapsedTime(), true);
    QCOMPARE(settings->selectedMicUID(), QString());
    QCOMPARE(settings->autoNextPage(), false);
    QCOMPARE(settings->autoNextPageDelay(), qint64(3));
    QCOMPARE(settings->fullscreenScreenID(), 0u);
    QCOMPARE(settings->browserServerEnabled(), false);
    QCOMPARE(settings->browserServerPort(), quint16(7373));
    QCOMPARE(settings->directorModeEnabled(), false);
    QCOMPARE(settings->directorServerPort(), quint16(7575));
    // Reading writes nothing.
    QVERIFY(!QFile::exists(m_path));
}

void NotchSettingsTest::readRules_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<NotchSettings::Key>("key");
    QTest::addColumn<QVariant>("expected");
    using K = NotchSettings::Key;

    QTest::newRow("option in the wrong case") << QByteArray("overlayMode=Pinned") << K::overlayMode
                                              << QVariant("pinned");
    QTest::newRow("unknown option") << QByteArray("overlayMode=docked") << K::overlayMode << QVariant("pinned");
    QTest::newRow("unknown size") << QByteArray("fontSizePreset=md") << K::fontSizePreset << QVariant("lg");
    QTest::newRow("known option") << QByteArray("listeningMode=classic") << K::listeningMode
                                  << QVariant("classic");
    QTest::newRow("zero opacity") << QByteArray("glassOpacity=0") << K::glassOpacity << QVariant(0.15);
    QTest::newRow("negative width") << QByteArray("notchWidth=-4") << K::notchWidth << QVariant(340.0);
    QTest::newRow("width not a number") << QByteArray("notchWidth=wide") << K::notchWidth << QVariant(340.0);
    QTest::newRow("fractional width") << QByteArray("notchWidth=412.5") << K::notchWidth << QVariant(412.5);
    QTest::newRow("delay zero") << QByteArray("autoNextPageDelay=0") << K::autoNextPageDelay
                                << QVariant(qint64(3));
    QTest::newRow("delay negative") << QByteArray("autoNextPageDelay=-5") << K::autoNextPageDelay
                                    << QVariant(qint64(3));
    QTest::newRow("delay ten") << QByteArray("autoNextPageDelay=10") << K::autoNextPageDelay
                               << QVariant(qint64(10));
    QTest::newRow("port zero") << QByteArray("browserServerPort=0") << K::browserServerPort
                               << QVariant(qint64(7373));
    QTest::newRow("port too large") << QByteArray("browserServerPort=70000") << K::browserServerPort
                                    << QVariant(qint64(7373));
    QTest::newRow("port 65535 has no websocket port")
        << QByteArray("browserServerPort=65535") << K::browserServerPort << QVariant(qint64(7373));
    QTest::newRow("port 65534 kept") << QByteArray("browserServerPort=65534") << K::browserServerPort
                                     << QVariant(qint64(65534));
    QTest::newRow("director port too large") << QByteArray("directorServerPort=99999") << K::directorServerPort
                                             << QVariant(qint64(7575));
    QTest::newRow("screen -1") << QByteArray("pinnedScreenID=-1") << K::pinnedScreenID << QVariant(qint64(0));
    QTest::newRow("screen 2^32") << QByteArray("pinnedScreenID=4294967296") << K::pinnedScreenID
                                 << QVariant(qint64(0));
    QTest::newRow("screen 2^32-1 kept") << QByteArray("pinnedScreenID=4294967295") << K::pinnedScreenID
                                        << QVariant(qint64(4294967295LL));
    QTest::newRow("boolean spelled NO") << QByteArray("hideFromScreenShare=NO") << K::hideFromScreenShare
                                        << QVariant(true);
    QTest::newRow("boolean false") << QByteArray("hideFromScreenShare=false") << K::hideFromScreenShare
                                   << QVariant(false);
    QTest::newRow("boolean as number") << QByteArray("autoNextPage=1") << K::autoNextPage << QVariant(false);
    QTest::newRow("string kept") << QByteArray("speechLocale=de_DE") << K::speechLocale << QVariant("de_DE");
    QTest::newRow("empty microphone") << QByteArray("selectedMicUID=") << K::selectedMicUID << QVariant("");
}

void NotchSettingsTest::readRules()
{
    QFETCH(QByteArray, ini);
    QFETCH(NotchSettings::Key, key);
    QFETCH(QVariant, expected);
    writeIni(ini);
    auto settings = open();
    QCOMPARE(settings->value(key), expected);
}

void NotchSettingsTest::assignmentWritesThroughAndNotifiesOnlyOnChange()
{
    auto settings = open();
    QSignalSpy spy(settings.get(), &NotchSettings::changed);

    settings->setFontColorPreset(FontColorPreset::yellow);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).value<NotchSettings::Key>(), NotchSettings::Key::fontColorPreset);
    QCOMPARE(QSettings(m_path, QSettings::IniFormat).value("fontColorPreset").toString(), QStringLiteral("yellow"));

    // Remove the key behind the store's back: an equal assignment still writes it again.
    {
        QSettings raw(m_path, QSettings::IniFormat);
        raw.remove("fontColorPreset");
    }
    settings->setFontColorPreset(FontColorPreset::yellow);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(QSettings(m_path, QSettings::IniFormat).value("fontColorPreset").toString(), QStringLiteral("yellow"));
}

void NotchSettingsTest::outOfRangeAssignmentStaysForTheRun()
{
    auto settings = open();
    settings->setGlassOpacity(0);
    QCOMPARE(settings->glassOpacity(), 0.0);
    settings.reset();
    QCOMPARE(open()->glassOpacity(), 0.15);
}

void NotchSettingsTest::everySettingRoundTripsThroughANewProcessView()
{
    {
        auto settings = open();
        settings->setNotchWidth(420.5);
        settings->setSpeechLocale(QStringLiteral("fr_FR"));
        settings->setFontFamilyPreset(FontFamilyPreset::dyslexia);
        settings->setMirrorAxis(MirrorAxis::both);
        settings->setPinnedScreenID(4294967295u);
        settings->setHideFromScreenShare(false);
        settings->setSelectedMicUID(QStringLiteral("alsa_input.usb-mic"));
        settings->setAutoNextPageDelay(12);
        settings->setDirectorServerPort(65534);
    }
    // A fresh QSettings on the file sees only strings, as a new process does.
    auto settings = open();
    QCOMPARE(settings->notchWidth(), 420.5);
    QCOMPARE(settings->speechLocale(), QStringLiteral("fr_FR"));
    QCOMPARE(settings->fontFamilyPreset(), FontFamilyPreset::dyslexia);
    QCOMPARE(settings->mirrorAxis(), MirrorAxis::both);
    QCOMPARE(settings->pinnedScreenID(), 4294967295u);
    QCOMPARE(settings->hideFromScreenShare(), false);
    QCOMPARE(settings->selectedMicUID(), QStringLiteral("alsa_input.usb-mic"));
    QCOMPARE(settings->autoNextPageDelay(), qint64(12));
    QCOMPARE(settings->directorServerPort(), quint16(65534));
}

void NotchSettingsTest::directorSwitchRunsOnEveryAssignment()
{
    auto settings = open();
    int calls = 0;
    settings->setDirectorModeSwitch([&] { ++calls; });
    settings->setDirectorModeEnabled(false);
    settings->setDirectorModeEnabled(false);
    settings->setDirectorModeEnabled(true);
    QCOMPARE(calls, 3);
    QVERIFY(QSettings(m_path, QSettings::IniFormat).value("directorModeEnabled").toBool());
}

void NotchSettingsTest::writeDefaultPutsBackTheTableDefault_data()
{
    QTest::addColumn<NotchSettings::Key>("key");
    QTest::addColumn<QByteArray>("stored");
    const QList<QByteArray> others = {"480",    "300",      "de_DE",        "xs",   "mono", "pink",    "blue",
                                      "bright", "floating", "fixedDisplay", "7",    "true", "0.5",     "true",
                                      "0.3",    "true",     "mirror",       "9",    "both", "classic", "6.5",
                                      "false",  "false",    "usb",          "true", "5",    "8",       "true",
                                      "9000",   "true",     "9100"};
    QCOMPARE(others.size(), qsizetype(NotchSettings::keyCount));
    for (int k = 0; k < NotchSettings::keyCount; ++k) {
        const auto key = NotchSettings::Key(k);
        QTest::newRow(qPrintable(NotchSettings::keyName(key))) << key << others.at(k);
    }
}

void NotchSettingsTest::writeDefaultPutsBackTheTableDefault()
{
    QFETCH(NotchSettings::Key, key);
    QFETCH(QByteArray, stored);
    const QVariant fallback = open()->value(key);
    writeIni(NotchSettings::keyName(key).toLatin1() + '=' + stored);
    auto settings = open();
    QVERIFY(settings->value(key) != fallback);
    QSignalSpy changes(settings.get(), &NotchSettings::changed);
    settings->writeDefault(key);
    QCOMPARE(settings->value(key), fallback);
    QCOMPARE(changes.count(), 1);
    // Written through: the next run reads the default from the file itself.
    QVERIFY(QSettings(m_path, QSettings::IniFormat).contains(NotchSettings::keyName(key)));
    QCOMPARE(open()->value(key), fallback);
}

QTEST_GUILESS_MAIN(NotchSettingsTest)
#include "tst_notchsettings.moc"
