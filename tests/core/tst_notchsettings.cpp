/*
 * Checks the settings store from the typed accessors down to the file. NotchSettings turns stored
 * text into typed values and falls back to a default where the text is missing or out of range;
 * the QSettingsBackend it owns reads and writes the INI file and reports trouble through a notice
 * handler. The tests change settings and then open the file again or read it with QSettings, since
 * a value in memory proves nothing about the disk. The later tests put a pipe, a folder, a full
 * disk or an oversized file in the way.
 */
#include "orvale/core/NotchSettings.h"

#include "FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <memory>

// The test functions share m_dir and m_path, which init replaces, so a file written in one test or
// data row is not seen by the next.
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
    void storedTextReadsBackAsWritten_data();
    void storedTextReadsBackAsWritten();
    void onlyARegularFileIsRead_data();
    void onlyARegularFileIsRead();
    void writeThatDoesNotFitIsToldOnce();
    void fileTooLargeIsKeptAsideAndStoredAnew();
    void fileTooLargeThatCannotBeKeptAsideStaysWhole();

private:
    std::unique_ptr<NotchSettings> open();
    void writeIni(const QByteArray& text);

    // Deletes the folder and what is in it when it is replaced or destroyed.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
};

void NotchSettingsTest::init()
{
    // Qt Test calls init before each test function and each data row. Assigning the new folder
    // drops the old one.
    m_dir = std::make_unique<QTemporaryDir>();
    m_path = m_dir->filePath(QStringLiteral("orvale.conf"));
}

// Builds a new store on the same path at each call, which is how the tests play a restart of the
// program. The store owns its backend, so resetting the pointer closes both.
std::unique_ptr<NotchSettings> NotchSettingsTest::open()
{
    return std::make_unique<NotchSettings>(std::make_unique<QSettingsBackend>(m_path));
}

// Puts the text under [General], the section where QSettings keeps keys without a group. The file
// is flushed and closed when the function returns, so the caller can open a store right away. A
// failed QVERIFY leaves this helper only; the calling test goes on.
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
    // This default is worked out at run time, so it is compared with the function that supplies it
    // and not with a fixed text.
    QCOMPARE(settings->speechLocale(), NotchSettings::currentLocaleIdentifier());
    // C is the name of the neutral locale and says nothing about a language to listen for.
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
    // The column ini is one line of the file, and expected is the value once the rules are
    // applied: options stay strings, whole numbers are qint64, and a rejected entry gives the
    // setting's default.
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<NotchSettings::Key>("key");
    QTest::addColumn<QVariant>("expected");
    using K = NotchSettings::Key;

    QTest::newRow("option in the wrong case")
        << QByteArray("overlayMode=Pinned") << K::overlayMode << QVariant("pinned");
    QTest::newRow("unknown option") << QByteArray("overlayMode=docked") << K::overlayMode
                                    << QVariant("pinned");
    QTest::newRow("unknown size") << QByteArray("fontSizePreset=md") << K::fontSizePreset << QVariant("lg");
    QTest::newRow("known option") << QByteArray("listeningMode=classic") << K::listeningMode
                                  << QVariant("classic");
    // Zero is out of range for an opacity, so the default 0.15 comes back;
    // outOfRangeAssignmentStaysForTheRun relies on the same rule.
    QTest::newRow("zero opacity") << QByteArray("glassOpacity=0") << K::glassOpacity << QVariant(0.15);
    QTest::newRow("negative width") << QByteArray("notchWidth=-4") << K::notchWidth << QVariant(340.0);
    QTest::newRow("width not a number") << QByteArray("notchWidth=wide") << K::notchWidth << QVariant(340.0);
    QTest::newRow("fractional width") << QByteArray("notchWidth=412.5") << K::notchWidth << QVariant(412.5);
    // A delay must be above zero: 0 and -5 give the default of 3, while 10 is kept.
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
    // The highest port kept is 65534. As the row's name says, 65535 would leave no port for the
    // websocket, so it falls back to 7373 although it is a valid port number.
    QTest::newRow("port 65535 has no websocket port")
        << QByteArray("browserServerPort=65535") << K::browserServerPort << QVariant(qint64(7373));
    QTest::newRow("port 65534 kept") << QByteArray("browserServerPort=65534") << K::browserServerPort
                                     << QVariant(qint64(65534));
    QTest::newRow("director port too large")
        << QByteArray("directorServerPort=99999") << K::directorServerPort << QVariant(qint64(7575));
    // Screen numbers are unsigned 32-bit values. Both -1 and 4294967296 lie just outside and give
    // 0; neither may wrap round to another number, as -1 would to 4294967295.
    QTest::newRow("screen -1") << QByteArray("pinnedScreenID=-1") << K::pinnedScreenID << QVariant(qint64(0));
    QTest::newRow("screen 2^32") << QByteArray("pinnedScreenID=4294967296") << K::pinnedScreenID
                                 << QVariant(qint64(0));
    // The largest 32-bit number has to be kept. It is written as qint64 because a signed int can't
    // hold it.
    QTest::newRow("screen 2^32-1 kept")
        << QByteArray("pinnedScreenID=4294967295") << K::pinnedScreenID << QVariant(qint64(4294967295LL));
    // NO is not a spelling the store accepts, so the default true stands; likewise the 1 two rows
    // below leaves autoNextPage at its default false. A mistyped entry here therefore keeps hiding
    // from screen share switched on.
    QTest::newRow("boolean spelled NO")
        << QByteArray("hideFromScreenShare=NO") << K::hideFromScreenShare << QVariant(true);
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

    // Yellow differs from the default white, so this is a real change and must signal once, with
    // the key as the argument.
    settings->setFontColorPreset(FontColorPreset::yellow);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).value<NotchSettings::Key>(), NotchSettings::Key::fontColorPreset);
    // A separate QSettings sees the value straight after the setter, without the test closing or
    // syncing the store.
    QCOMPARE(QSettings(m_path, QSettings::IniFormat).value("fontColorPreset").toString(),
             QStringLiteral("yellow"));

    // Remove the key behind the store's back: an equal assignment still writes it again.
    {
        // The inner block matters: QSettings writes a pending removal when it is destroyed, so the
        // key is gone from the file before the next assignment.
        QSettings raw(m_path, QSettings::IniFormat);
        raw.remove("fontColorPreset");
    }
    settings->setFontColorPreset(FontColorPreset::yellow);
    // The value in memory did not change, so there is no second signal, though the file is
    // written.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(QSettings(m_path, QSettings::IniFormat).value("fontColorPreset").toString(),
             QStringLiteral("yellow"));
}

void NotchSettingsTest::outOfRangeAssignmentStaysForTheRun()
{
    auto settings = open();
    // The setter takes the value as it is, while the range rule applies on reading: 0 lasts until
    // the store is closed, and the next one reads 0.15.
    settings->setGlassOpacity(0);
    QCOMPARE(settings->glassOpacity(), 0.0);
    settings.reset();
    QCOMPARE(open()->glassOpacity(), 0.15);
}

void NotchSettingsTest::everySettingRoundTripsThroughANewProcessView()
{
    {
        auto settings = open();
        // Apart from the locale, which depends on the system, these values differ from the
        // defaults, so a setting that was not stored would show. The screen number and the port
        // are the largest ones that the read rules keep.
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
    // Director mode is off by default, so the first two assignments change nothing and yet run the
    // switch; the third turns the mode on and makes three calls.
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
    // One stored text per setting, in the order of NotchSettings::Key, as the loop pairs entry k
    // with Key(k). A new or moved key needs its entry at the same place here. The text must pass
    // the read rules and differ from the default, or its row fails.
    const QList<QByteArray> others = {"480",    "300",      "de_DE",        "xs",   "mono", "pink",    "blue",
                                      "bright", "floating", "fixedDisplay", "7",    "true", "0.5",     "true",
                                      "0.3",    "true",     "mirror",       "9",    "both", "classic", "6.5",
                                      "false",  "false",    "usb",          "true", "5",    "8",       "true",
                                      "9000",   "true",     "9100"};
    // Stops before the loop when the list and the enum differ in length, so at(k) stays within
    // bounds.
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
    // Taken from a store that has no file yet, which gives the default without repeating the table
    // here.
    const QVariant fallback = open()->value(key);
    writeIni(NotchSettings::keyName(key).toLatin1() + '=' + stored);
    auto settings = open();
    // Makes sure the stored text was accepted. Had it been rejected, the default would already be
    // in place and writeDefault would have nothing to prove.
    QVERIFY(settings->value(key) != fallback);
    QSignalSpy changes(settings.get(), &NotchSettings::changed);
    settings->writeDefault(key);
    QCOMPARE(settings->value(key), fallback);
    // Going back to the default is a change of value and signals once.
    QCOMPARE(changes.count(), 1);
    // Written through: the next run reads the default from the file itself (read from a copy,
    // as QSettings keeps what it read of a path while its size and time look unchanged).
    const QString copy = m_dir->filePath(QStringLiteral("copy.conf"));
    QVERIFY(QFile::copy(m_path, copy));
    NotchSettings reread(std::make_unique<QSettingsBackend>(copy));
    QCOMPARE(reread.value(key), fallback);
}

void NotchSettingsTest::storedTextReadsBackAsWritten_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << QStringLiteral("alsa_input.usb-mic");
    QTest::newRow("empty") << QString();
    // In an INI file read by QSettings a bare comma makes a list and a bare semicolon starts a
    // comment, so text with them has to be quoted.
    QTest::newRow("commas and equals") << QStringLiteral("a,b=c;d");
    // Blanks at the ends would be trimmed on reading if they were written without quotes.
    QTest::newRow("spaces at both ends") << QStringLiteral("  mic  ");
    // The last part is plain text, a backslash and three characters. Written without escaping the
    // backslash, it would read back as the letter A.
    QTest::newRow("quotes and backslashes") << QStringLiteral("\"q\" \\ \\x41");
    // QSettings marks typed values with a leading @, so text that begins with the sign has to be
    // told apart from such a value. By its convention a doubled sign means a literal one.
    QTest::newRow("typed-value marks") << QStringLiteral("@Variant(abc)");
    // Already doubled on input: both signs must come back, not one.
    QTest::newRow("at sign") << QStringLiteral("@@x");
    // The literal is split because C++ would otherwise read \x011f as one escape. The file holds
    // the same trap: a hex escape for the control character must not swallow the characters 1f
    // that follow it.
    QTest::newRow("line ends and controls") << QStringLiteral("a\nb\r\tc\x01"
                                                              "1f\x7f");
    QTest::newRow("non-Latin") << QStringLiteral("日本語 \U0001F600 ü");
    QTest::newRow("looks like a list") << QStringLiteral("x, y");
}

void NotchSettingsTest::storedTextReadsBackAsWritten()
{
    QFETCH(QString, text);
    {
        // The block destroys the writing store before the second one opens, so the values read
        // below can't come from its memory.
        QSettingsBackend store(m_path);
        store.write(QStringLiteral("selectedMicUID"), text);
        store.write(QStringLiteral("orvale.hasSeenOnboarding"), true);
        store.write(QStringLiteral("notchWidth"), 420.25);
        store.write(QStringLiteral("pinnedScreenID"), QVariant::fromValue(qint64(4294967295LL)));
    }
    const QSettingsBackend store(m_path);
    // An entry may be absent, so read returns an optional; the word missing keeps a lost entry
    // apart from the row with an empty text.
    QCOMPARE(store.read(QStringLiteral("selectedMicUID")).value_or(QStringLiteral("missing")),
             QVariant(text));
    // The backend hands back plain text whatever type was written: the boolean, the fraction and
    // the large whole number all return as strings. Turning them into typed values is up to the
    // caller.
    QCOMPARE(store.read(QStringLiteral("orvale.hasSeenOnboarding")), QVariant(QStringLiteral("true")));
    QCOMPARE(store.read(QStringLiteral("notchWidth")), QVariant(QStringLiteral("420.25")));
    QCOMPARE(store.read(QStringLiteral("pinnedScreenID")), QVariant(QStringLiteral("4294967295")));
    // Qt's own reader agrees.
    QCOMPARE(QSettings(m_path, QSettings::IniFormat).value(QStringLiteral("selectedMicUID")), QVariant(text));
}

void NotchSettingsTest::onlyARegularFileIsRead_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("named pipe") << QStringLiteral("fifo");
    QTest::newRow("folder") << QStringLiteral("folder");
    QTest::newRow("link to a named pipe") << QStringLiteral("link");
}

void NotchSettingsTest::onlyARegularFileIsRead()
{
    QFETCH(QString, kind);
    // The system calls mkfifo and open take the path in the file system's encoding, not as a
    // QString.
    const QByteArray native = QFile::encodeName(m_path);
    if (kind == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(native.constData(), 0600), 0);
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(m_path));
    } else if (kind == QLatin1String("link")) {
        // Never a device: should the file be written over, nothing outside the test is touched.
        const QString pipe = m_dir->filePath(QStringLiteral("pipe"));
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        QVERIFY(QFile::link(pipe, m_path));
    }
    const QFileInfo before(m_path);
    // Reading must not wait for a writer; should it wait, one is let in so the test can end.
    auto opening =
        std::async(std::launch::async, [this] { return std::make_unique<QSettingsBackend>(m_path); });
    // Opening a pipe for reading normally blocks until someone opens it for writing, hence the
    // second thread and the limit of ten seconds. Returning without letting a writer in would hang
    // as well, for the future's destructor also waits for the thread. O_NONBLOCK makes the open
    // fail at once when nobody is reading.
    if (opening.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ::close(::open(native.constData(), O_WRONLY | O_NONBLOCK));
        opening.wait();
        QFAIL("reading the settings waited for a writer");
    }
    auto settings = std::make_unique<NotchSettings>(opening.get());
    // Nothing usable stands at the path, so the default width applies.
    QCOMPARE(settings->notchWidth(), 340.0);

    // A change holds for the run; the thing in the file's place is left as it is.
    settings->setNotchWidth(410);
    QStringList told;
    settings->backend().setNoticeHandler([&](const SettingsBackend::Notice& notice) {
        // In a lambda a failed QCOMPARE returns from the lambda alone. The notice is then not
        // appended, so the count below goes wrong too.
        QCOMPARE(notice.kind, SettingsBackend::Notice::Kind::notStored);
        told.append(notice.description);
    });
    // The earlier change to 410 had no handler to hear of it; after this one exactly one notice
    // must have been told.
    settings->setNotchWidth(420);
    QCOMPARE(settings->notchWidth(), 420.0);
    QCOMPARE(told.size(), 1);
    QVERIFY(!told[0].isEmpty());
    const QFileInfo after(m_path);
    QCOMPARE(after.isSymLink(), before.isSymLink());
    QCOMPARE(after.isDir(), before.isDir());
    QCOMPARE(after.isFile(), before.isFile());
    QCOMPARE(after.size(), before.size());
}

void NotchSettingsTest::writeThatDoesNotFitIsToldOnce()
{
    writeIni("notchWidth=500");
    // The bytes are read inside a lambda so that the QFile is closed before the store opens.
    const QByteArray before = [&] {
        QFile file(m_path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    auto settings = open();
    QStringList told;
    settings->backend().setNoticeHandler([&](const SettingsBackend::Notice& notice) {
        QCOMPARE(notice.kind, SettingsBackend::Notice::Kind::notStored);
        told.append(notice.description);
    });
    {
        // A limit of 0 lets no byte be written, so neither setter below can store its value. The
        // limit ends with the block.
        FileSizeLimit full(0);
        QVERIFY(full.active());
        settings->setFontColorPreset(FontColorPreset::yellow);
        settings->setScrollSpeed(4.5);
    }
    // Two failed writes, one notice: a failure that follows another is not told again.
    QCOMPARE(told.size(), 1);
    QVERIFY(!told[0].isEmpty());
    // The setting counts for the running program even though it is not on disk.
    QCOMPARE(settings->fontColorPreset(), FontColorPreset::yellow);
    QFile file(m_path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The old file must be the same byte for byte, and the listing after it shows that no
    // half-written file was left beside it.
    QCOMPARE(file.readAll(), before);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{QStringLiteral("orvale.conf")});

    // Room again: the next write stores the earlier changes too, and nothing more is told.
    settings->setCueBrightness(CueBrightness::bright);
    QCOMPARE(told.size(), 1);
    // Closing and reopening shows what the file holds: the width of 500 from the start, the two
    // changes that failed at first and the one that got through.
    settings.reset();
    settings = open();
    QCOMPARE(settings->notchWidth(), 500.0);
    QCOMPARE(settings->fontColorPreset(), FontColorPreset::yellow);
    QCOMPARE(settings->scrollSpeed(), 4.5);
    QCOMPARE(settings->cueBrightness(), CueBrightness::bright);
}

void NotchSettingsTest::fileTooLargeIsKeptAsideAndStoredAnew()
{
    writeIni("notchWidth=500");
    // Grows the file to one byte past the limit. Its first lines still say 500, so the width of
    // 340 below shows that the content was passed over as a whole.
    QVERIFY(QFile(m_path).resize(QSettingsBackend::maxFileBytes + 1));
    auto settings = open();
    // Not read: larger than any settings.
    QCOMPARE(settings->notchWidth(), 340.0);
    QList<SettingsBackend::Notice> told;
    settings->backend().setNoticeHandler([&](const SettingsBackend::Notice& notice) { told.append(notice); });
    // Finding the oversized file tells nobody yet; the notice comes once something has to be
    // stored.
    QVERIFY(told.isEmpty());

    settings->setNotchWidth(410);
    // Goes straight to the backend as the second write. It lands in the new file beside the width
    // and brings no further notice.
    settings->backend().write(QStringLiteral("orvale.hasSeenOnboarding"), true);
    QCOMPARE(told.size(), 1);
    QCOMPARE(told[0].kind, SettingsBackend::Notice::Kind::setAside);
    QVERIFY2(told[0].description.contains(QStringLiteral("larger than 1 MB")),
             qPrintable(told[0].description));
    QVERIFY2(told[0].description.contains(QStringLiteral("orvale.conf.bak")),
             qPrintable(told[0].description));
    // The old file is kept whole beside the new one.
    QCOMPARE(QFileInfo(m_path + QStringLiteral(".bak")).size(), QSettingsBackend::maxFileBytes + 1);
    // The new file holds the fresh entries and none of the bulk that was set aside.
    QVERIFY(QFileInfo(m_path).size() < 4096);

    // The next start remembers.
    settings.reset();
    settings = open();
    QCOMPARE(settings->notchWidth(), 410.0);
    QVERIFY(readStoredFlag(settings->backend(), QStringLiteral("orvale.hasSeenOnboarding")));
    // The new store needs a handler of its own. It appends to the same list, so a count still at 1
    // means that this run had nothing to tell.
    settings->backend().setNoticeHandler([&](const SettingsBackend::Notice& notice) { told.append(notice); });
    settings->setNotchWidth(420);
    QCOMPARE(told.size(), 1);
}

// Where the old file cannot be moved aside (a folder holds the name), nothing is stored over it:
// the failure is told once, with its reason, and the file stays as it was.
void NotchSettingsTest::fileTooLargeThatCannotBeKeptAsideStaysWhole()
{
    writeIni("notchWidth=500");
    QVERIFY(QFile(m_path).resize(QSettingsBackend::maxFileBytes + 1));
    // Makes a folder under the backup's name with another inside it, so it can be neither replaced
    // by a file nor removed as an empty folder.
    QVERIFY(QDir().mkpath(m_path + QStringLiteral(".bak/inside")));
    auto settings = open();
    QList<SettingsBackend::Notice> told;
    settings->backend().setNoticeHandler([&](const SettingsBackend::Notice& notice) { told.append(notice); });

    settings->setNotchWidth(410);
    settings->setScrollSpeed(4.5);
    // Both changes meet the same obstacle, but it is told a single time.
    QCOMPARE(told.size(), 1);
    QCOMPARE(told[0].kind, SettingsBackend::Notice::Kind::notStored);
    QVERIFY2(told[0].description.contains(QStringLiteral("can't be kept aside")),
             qPrintable(told[0].description));
    // A newly stored file would be far smaller, so the unchanged size shows that the old one was
    // not replaced.
    QCOMPARE(QFileInfo(m_path).size(), QSettingsBackend::maxFileBytes + 1);
    QVERIFY(QFileInfo(m_path + QStringLiteral(".bak/inside")).isDir());
    // The changes last while the program runs.
    QCOMPARE(settings->notchWidth(), 410.0);
}

QTEST_GUILESS_MAIN(NotchSettingsTest)
#include "tst_notchsettings.moc"
