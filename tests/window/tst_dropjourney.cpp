// A presentation dragged from another program onto the running application, through the X server's
// drag-and-drop protocol: the real binary, a window manager, and the pointer moved by xdotool.
#include "app/NotesFixtures.h"
#include "support/AppDriver.h"

#include <QFile>
#include <QProcess>
#include <QTest>

class DropJourneyTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void deckDraggedFromAnotherProgramBecomesTheDocument();
    void textDraggedFromAnotherProgram_data();
    void textDraggedFromAnotherProgram();

private:
    // Drags what the source is told to drag onto the editor; what the source heard of the drop.
    QString dragOntoEditor(const QStringList& sourceArguments);

    AppDriver m_app;
};

void DropJourneyTest::initTestCase()
{
    QString missing;
    if (!AppDriver::toolsInstalled(
            {QStringLiteral("openbox"), QStringLiteral("xdotool"), QStringLiteral("xprop")}, &missing))
        QSKIP(qPrintable(missing + QStringLiteral(" is not installed")));
    APP_VERIFY(m_app, useTestDesktop());
    APP_VERIFY(m_app, newHome());
    m_app.seedSettings({{QStringLiteral("orvale.hasSeenOnboarding"), true}});
    APP_VERIFY(m_app, start());
    APP_VERIFY(m_app, waitForMainWindow());
}

void DropJourneyTest::cleanupTestCase()
{
    m_app.stop();
}

void DropJourneyTest::deckDraggedFromAnotherProgramBecomesTheDocument()
{
    ZipWriter zip = presentationSkeleton();
    zip.addFile(QStringLiteral("ppt/notesSlides/notesSlide1.xml"),
                notesSlideXml(paragraph(QStringLiteral("Welcome everyone to the launch"))));
    zip.addFile(QStringLiteral("ppt/notesSlides/notesSlide2.xml"),
                notesSlideXml(paragraph(QStringLiteral("Here are the numbers")), QStringLiteral("2")));
    const QString deck = m_app.homeFile(QStringLiteral("Launch Talk.pptx"));
    QFile file(deck);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(zip.bytes());
    file.close();

    QCOMPARE(dragOntoEditor({deck}), QStringLiteral("taken"));
    // The untouched welcome script is an unsaved change: the drop asks before replacing it.
    APP_VERIFY(m_app, discardUnsavedChanges());
    const QStringList notes{QStringLiteral("Welcome everyone to the launch"),
                            QStringLiteral("Here are the numbers")};
    QTRY_COMPARE_WITH_TIMEOUT(m_app.probe().value(QStringLiteral("pages")).toStringList(), notes, 10000);
    QCOMPARE(m_app.probe().value(QStringLiteral("unsaved")).toBool(), false);
}

QString DropJourneyTest::dragOntoEditor(const QStringList& sourceArguments)
{
    QProcess source;
    source.setProcessEnvironment(m_app.environment());
    source.start(qEnvironmentVariable("ORVALE_BINARY_DIR") +
                     QStringLiteral("/tests/window/orvale-test-dragsource"),
                 sourceArguments);
    if (!source.waitForStarted())
        return QStringLiteral("the source did not start");
    QString found;
    if (!m_app.xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                        QStringLiteral("--name"), QStringLiteral("^orvale-drag-source$")},
                       &found))
        return QStringLiteral("the source shows no window");
    const QString sourceWindow = found.section(QLatin1Char('\n'), 0, 0);
    const QRect from = m_app.windowGeometry(sourceWindow.toULongLong());
    const QRect to = m_app.windowGeometry(m_app.windowId(QStringLiteral("mainWindowId")));
    if (to.width() <= 0)
        return QStringLiteral("the main window is not on the screen");
    const QPoint start = from.center();
    // The editor fills the right side of the window, beside the page list.
    const QPoint end(to.x() + to.width() * 2 / 3, to.y() + to.height() / 2);
    // A hand's pace: the source starts its drag once the pointer has moved on with the button
    // held, and the target answers each move over the protocol.
    m_app.xdotool({QStringLiteral("mousemove"), QString::number(start.x()), QString::number(start.y())});
    QTest::qWait(200);
    m_app.xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
    QTest::qWait(200);
    for (int step = 1; step <= 20; ++step) {
        const QPoint at = start + (end - start) * step / 20;
        m_app.xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
        QTest::qWait(50);
    }
    QTest::qWait(300);
    m_app.xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    if (!source.waitForFinished(10000))
        return QStringLiteral("the drag did not end");
    return QString::fromUtf8(source.readAllStandardOutput()).trimmed();
}

void DropJourneyTest::textDraggedFromAnotherProgram_data()
{
    QTest::addColumn<QStringList>("dragged");
    QTest::addColumn<QString>("taken");
    QTest::newRow("text") << QStringList{QStringLiteral("--text"), QStringLiteral("Dragged"),
                                         QStringLiteral("words")}
                          << QStringLiteral("Dragged words");
    // Data without any format, as from a program whose drag carries nothing readable.
    QTest::newRow("nothing") << QStringList{QStringLiteral("--nothing")} << QString();
}

void DropJourneyTest::textDraggedFromAnotherProgram()
{
    QFETCH(QStringList, dragged);
    QFETCH(QString, taken);
    const QStringList before = m_app.probe().value(QStringLiteral("pages")).toStringList();
    QVERIFY(!before.isEmpty());
    const QString answer = dragOntoEditor(dragged);
    QCOMPARE(answer, taken.isEmpty() ? QStringLiteral("refused") : QStringLiteral("taken"));
    QCOMPARE(m_app.process().state(), QProcess::Running);
    if (taken.isEmpty()) {
        QCOMPARE(m_app.probe().value(QStringLiteral("pages")).toStringList(), before);
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(
        m_app.probe().value(QStringLiteral("pages")).toStringList().join(QString()).contains(taken), 10000);
}

QTEST_GUILESS_MAIN(DropJourneyTest)
#include "tst_dropjourney.moc"
