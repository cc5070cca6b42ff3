/*
 * Drives the service through a script of three pages with an empty one in the middle, with a
 * pinned overlay on the first screen and a teleprompter on the second. The test plays the reader
 * by setting the recogniser's character count: the end of a page stops listening, the countdown
 * moves both displays to the next page with text, and the end of the last page closes them. main
 * has to write the screen configuration and set the platform variable before QApplication is
 * created, because Qt reads them while starting.
 */
#include "OverlayFixtures.h"

#include "orvale/app/QuilloraService.h"
#include "orvale/display/ExternalDisplayController.h"
#include "orvale/display/NotchOverlayController.h"
#include "orvale/platform/panels/PanelWindow.h"
#include "orvale/remote/BrowserServer.h"
#include "orvale/remote/DirectorServer.h"

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

// A whole reading on two screens: the offscreen platform is started with a configuration of
// two screens (see main), and a recogniser on fakes whose read count the test drives.
class TestOverlaySession : public QObject {
    Q_OBJECT

private slots:
    // Runs first, in declaration order, and shows whether the screen configuration took effect;
    // the next test indexes the second screen.
    void twoScreensAreConfigured()
    {
        QCOMPARE(QGuiApplication::screens().size(), 2);
        QCOMPARE(QGuiApplication::screens().at(1)->geometry(), QRect(1280, 0, 1024, 768));
    }

    void aReadingRunsToItsEndOnTwoScreens()
    {
        SettingsFixture s;
        NotchSettings& settings = s.settings;
        const QList<QScreen*> screens = QGuiApplication::screens();
        settings.setNotchDisplayMode(NotchDisplayMode::fixedDisplay);
        settings.setPinnedScreenID(displayID(screens.at(0)));
        settings.setExternalDisplayMode(ExternalDisplayMode::teleprompter);
        settings.setListeningMode(ListeningMode::wordTracking);
        settings.setAutoNextPage(true);
        settings.setAutoNextPageDelay(1);

        RecognizerFakes fakes;
        QuilloraService::Parts parts;
        parts.overlayController = std::make_unique<NotchOverlayController>(
            settings, std::make_unique<SpeechRecognizer>(settings, fakes.parts()));
        // The controller lives on the heap, so moving its unique_ptr into the service leaves this
        // address valid.
        SpeechRecognizer* recognizer = &parts.overlayController->speechRecognizer();
        QuilloraService service(settings, std::move(parts));
        int ended = 0;
        service.onOverlayDismissed = [&ended] { ++ended; };
        NotchOverlayController& overlay = service.overlayController();
        ExternalDisplayController& external = service.externalDisplayController();

        service.script().setPages({QStringLiteral("one two three"), QString(), QStringLiteral("four five")});
        service.script().setCurrentPageIndex(0);
        service.readCurrentPage();

        auto* panel = qobject_cast<PanelWindow*>(overlay.panel());
        QVERIFY(panel);
        QCOMPARE(panel->kind(), PanelKind::pinned);
        QVERIFY(screens.at(0)->geometry().contains(panel->geometry()));
        QCOMPARE(panel->geometry().top(), 0);
        QCOMPARE(panel->geometry().center().x(), screens.at(0)->geometry().center().x());
        QVERIFY(external.panel());
        QCOMPARE(external.panel()->geometry(), screens.at(1)->geometry());
        QTRY_VERIFY(recognizer->isListening());
        // The generation is 1 for the first page and must be 2 for the third, so a stray restart
        // in between would show in the later check.
        QCOMPARE(recognizer->sessionGeneration(), 1);
        QCOMPARE(recognizer->sourceText(), QStringLiteral("one two three"));

        // The reader reaches the end of the first page: the countdown runs, the page advances
        // past the blank one, and both surfaces show the third page.
        QTest::qWait(50);
        // 3 + 1 + 3 + 1 + 5 = 13 characters, the length of the first page with its spaces.
        recognizer->setRecognizedCharCount(13);
        QTRY_VERIFY(!recognizer->isListening());
        QVERIFY(!fakes.isCapturing());
        // From index 0 straight to 2; 3000 ms leaves room for the delay of 1 set above.
        QTRY_COMPARE_WITH_TIMEOUT(service.script().currentPageIndex(), 2, 3000);
        QCOMPARE(overlay.overlayContent().words(),
                 QStringList({QStringLiteral("four"), QStringLiteral("five")}));
        QCOMPARE(external.overlayContent().words(), overlay.overlayContent().words());
        // Turning the page keeps the same panel; it is not closed and opened again.
        QCOMPARE(overlay.panel(), panel);
        QTRY_COMPARE(recognizer->sessionGeneration(), 2);
        QCOMPARE(recognizer->sourceText(), QStringLiteral("four five"));
        QCOMPARE(recognizer->recognizedCharCount(), 0);

        // The last page in word tracking: the overlay closes by itself and the reading ends.
        QTest::qWait(50);
        // 4 + 1 + 4 = 9 characters, the whole of the last page.
        recognizer->setRecognizedCharCount(9);
        // The panel may already be gone between two polls, so either sign of the dismissal counts.
        QTRY_VERIFY_WITH_TIMEOUT(recognizer->shouldDismiss() || !overlay.panel(), 3000);
        QTRY_VERIFY_WITH_TIMEOUT(!overlay.panel(), 3000);
        QCOMPARE(ended, 1);
        QVERIFY(!external.panel());
    }
};

int main(int argc, char** argv)
{
    // Declared before the application, so the directory and its file last until the application is
    // destroyed.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("screens.json"));
    QFile config(path);
    if (!config.open(QIODevice::WriteOnly))
        return 1;
    config.write(R"({"screens": [
        {"name": "Main", "x": 0, "y": 0, "width": 1280, "height": 800, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
        {"name": "Side", "x": 1280, "y": 0, "width": 1024, "height": 768, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}
    ]})");
    // Closing flushes the buffered text; otherwise Qt could read an incomplete file.
    config.close();
    // The part after the colon hands the offscreen plugin the path of the configuration.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + path.toUtf8());
    QApplication app(argc, argv);
    TestOverlaySession test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_overlaysession.moc"
