/*
 * Drives a complete main window on its own settings and service, a new WindowFixture for each test
 * that needs one, and checks what reaches the script, the sidebar, the editor and the overlay.
 * Showing the window for the first time has effects of its own, such as the welcome text or hiding
 * after an outside launch, so it matters whether pages are set before or after show(). A reading
 * opens an overlay panel that closes only later, so tests that start one wait for the panel to go
 * before the fixture is destroyed.
 */
#include "WindowFixture.h"

#include "orvale/app/Style.h"
#include "orvale/core/AppSignals.h"
#include "orvale/window/CircleButton.h"
#include "orvale/window/DropOverlay.h"
#include "orvale/window/EditorPane.h"
#include "orvale/window/EditorPlaceholder.h"
#include "orvale/window/HighlightingTextEditor.h"
#include "orvale/window/Motion.h"
#include "orvale/window/PageListModel.h"
#include "orvale/window/PageSidebar.h"
#include "orvale/window/ToolbarLabelButton.h"
#include "orvale/window/director/DirectorPanel.h"

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QListView>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSplitter>
#include <QStackedWidget>
#include <QTest>

using Pages = QStringList;
using ReadSet = QSet<qint64>;

class TestContentView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Tests read values such as the pressed button's scale right after the event, which needs
        // changes to apply at once. The locale is fixed so that names and texts do not vary with
        // the machine.
        Motion::setEnabled(false);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    // The welcome script, worded for this desktop.
    void defaultTextHasItsFiveParagraphs()
    {
        const QString text = ContentView::defaultText();
        QCOMPARE(text.split(QStringLiteral("\n\n")).size(), 5);
        QVERIFY(!text.endsWith(u'\n'));
        QVERIFY(text.contains(QStringLiteral("you'll see")));
        QVERIFY(!text.contains(QStringLiteral("MacBook")));
        // Counted in UTF-8 bytes, so even a changed quote mark shows: a curly apostrophe takes
        // three bytes where the straight one takes one. An edit of the welcome text has to update
        // this number.
        QCOMPARE(text.toUtf8().size(), 691);
    }

    void welcomeRule_data()
    {
        QTest::addColumn<Pages>("pages");
        QTest::addColumn<bool>("welcomed");
        // Only a single page that is truly empty is replaced. Spaces count as the user's text, and
        // a second page means that the document has been worked on.
        QTest::newRow("one empty page") << Pages{QString()} << true;
        QTest::newRow("one page of spaces") << Pages{QStringLiteral("  ")} << false;
        QTest::newRow("two empty pages") << Pages{QString(), QString()} << false;
        QTest::newRow("one page with text") << Pages{QStringLiteral("Hello")} << false;
    }

    void welcomeRule()
    {
        QFETCH(Pages, pages);
        QFETCH(bool, welcomed);
        WindowFixture f;
        f.service.script().setPages(pages);
        // Pages and saved pages start out equal, so an unsaved change found below can come only
        // from the welcome text.
        f.service.script().setSavedPages(pages);
        f.window->show();
        if (welcomed) {
            QCOMPARE(f.service.script().pages(), Pages{ContentView::defaultText()});
            // The welcome script counts as an unsaved change: closing or opening a file asks.
            QVERIFY(f.service.script().hasUnsavedChanges());
            QCOMPARE(f.service.script().savedPages(), Pages{QString()});
            QCOMPARE(f.window->editorPane()->editor()->text(), ContentView::defaultText());
        } else {
            QCOMPARE(f.service.script().pages(), pages);
        }
    }

    void startMovesToTheFirstPageWithText()
    {
        WindowFixture f;
        // Index 0 holds only white space and index 1 nothing, so the start has to pass over both
        // and land on index 2.
        f.service.script().setPages(
            {QStringLiteral(" \n"), QString(), QStringLiteral("Third page"), QStringLiteral("Four")});
        f.service.script().setReadPages({3});
        f.window->show();
        f.window->startReading();
        QCOMPARE(f.service.script().currentPageIndex(), 2);
        // The old mark on page 3 is gone and the page now being read is marked: a start begins a
        // new set instead of adding to the last one.
        QCOMPARE(f.service.script().readPages(), ReadSet{2});
        QVERIFY(f.window->isRunning());
        QVERIFY(f.service.overlayController().panel());
        QVERIFY(f.service.onOverlayDismissed);
        QCOMPARE(f.window->editorPane()->playButton()->symbol(), QStringLiteral("stop.fill"));
        // The dismissal takes its time, and the panel must be gone before the fixture tears down
        // the service behind it.
        f.service.overlayController().dismiss();
        QTRY_VERIFY(!f.service.overlayController().panel());
    }

    void startWithoutTextDoesNothing()
    {
        WindowFixture f;
        f.window->show();
        f.service.script().setPages({QStringLiteral("  "), QStringLiteral("\n\t")});
        f.service.script().setCurrentPageIndex(1);
        f.window->startReading();
        // A refused start may leave nothing behind: no running state, no panel, no dismissal
        // callback, no move away from page 1 and no flag of an outside launch.
        QVERIFY(!f.window->isRunning());
        QVERIFY(!f.service.overlayController().panel());
        QVERIFY(!f.service.onOverlayDismissed);
        QCOMPARE(f.service.script().currentPageIndex(), 1);
        QVERIFY(!f.service.launchedExternally());
    }

    // Stop ends the reading at once; the window comes back when the overlay is gone and stays.
    void stopBringsTheWindowBack()
    {
        WindowFixture f;
        f.service.script().setPages({QStringLiteral("Read me")});
        f.window->show();
        // The window has to be really on screen first, so that its disappearance below is an
        // effect of the reading.
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        f.window->toggleReading();
        QVERIFY(f.window->isRunning());
        // The service's request to hide is delivered through a queued connection, so the window is
        // still visible when toggleReading() returns.
        QTRY_VERIFY(!f.window->isVisible());

        f.window->toggleReading();
        QVERIFY(!f.window->isRunning());
        QVERIFY(f.service.script().readPages().isEmpty());
        // Directly after Stop the window has not been called back yet. That happens once, when the
        // overlay has finished closing.
        QCOMPARE(f.activations, 0);
        QTRY_COMPARE(f.activations, 1);
        QVERIFY(!f.service.overlayController().panel());
        QVERIFY(f.window->isVisible());
        // The flag is still set, which is the very state in which a first show hides the window.
        // The wait below gives such a hide the time to happen.
        QVERIFY(f.service.launchedExternally());
        // The return is not a first appearance: nothing orders the window out again.
        QTest::qWait(50);
        QVERIFY(f.window->isVisible());
        QVERIFY(!f.window->isRunning());
    }

    void firstShowAfterAnOutsideReadingOrdersOut()
    {
        WindowFixture f;
        f.service.setLaunchedExternally(true);
        f.window->show();
        // The window does come up and is hidden only from the event loop, which is why the next
        // line has to wait. The second show is no longer a first appearance and must last.
        QVERIFY(f.window->isVisible());
        QTRY_VERIFY(!f.window->isVisible());
        f.window->show();
        QTest::qWait(20);
        QVERIFY(f.window->isVisible());
    }

    void windowKeptHiddenByALinkLaunchStaysUpWhenShown()
    {
        // A launch from a link appears the window without showing it; a document opened
        // later shows it for the first time, and that show must stick.
        WindowFixture f;
        f.service.setLaunchedExternally(true);
        // Runs the appearance without a show and so uses it up. The welcome text on the next line
        // proves that it ran.
        QVERIFY(QMetaObject::invokeMethod(f.window.get(), "handleAppear"));
        QCOMPARE(f.service.script().pages(), Pages{ContentView::defaultText()});
        // Both waits let queued work run: first anything left over from the appearance, then a
        // hide that the show might wrongly have queued.
        QTest::qWait(20);
        f.window->show();
        QTest::qWait(20);
        QVERIFY(f.window->isVisible());
    }

    void shownWhileTheOverlayIsOpenRuns()
    {
        WindowFixture f;
        f.service.script().setPages({QStringLiteral("Outside reading")});
        // The service starts this reading by itself. The window learns of it only when shown, from
        // the panel that is already open.
        f.service.readCurrentPage();
        QVERIFY(f.service.overlayController().panel());
        f.window->show();
        QVERIFY(f.window->isRunning());
        f.service.overlayController().dismiss();
        QTRY_VERIFY(!f.service.overlayController().panel());
        // No Start of this window began the reading, yet its end shows Start again at once.
        QVERIFY(!f.window->isRunning());
        // Becoming active makes the window look at its state again, which must not bring the ended
        // reading back.
        f.window->handleAppBecameActive();
        QVERIFY(!f.window->isRunning());
    }

    void menuRequestsOpenTheirSheets_data()
    {
        QTest::addColumn<bool>("directorMode");
        // The sheets belong to the window and not to either content, so both layouts have to open
        // them.
        QTest::newRow("split view") << false;
        QTest::newRow("director mode") << true;
    }

    void menuRequestsOpenTheirSheets()
    {
        QFETCH(bool, directorMode);
        WindowFixture f;
        f.settings.setDirectorModeEnabled(directorMode);
        f.window->show();
        // Sent through the signal object shared by the whole process, so the window has to be
        // listening to it without being called directly.
        emit AppSignals::instance().openAboutRequested();
        QVERIFY(f.window->showAbout());
        QVERIFY(f.window->aboutSheet());
        QTRY_VERIFY(f.window->aboutSheet()->isVisible());
        QCOMPARE(f.window->aboutSheet()->parentWidget(), f.window.get());
        QCOMPARE(f.window->aboutSheet()->windowModality(), Qt::WindowModal);
        f.window->aboutSheet()->okButton()->click();
        QVERIFY(!f.window->showAbout());

        emit AppSignals::instance().openSettingsRequested();
        QVERIFY(f.window->showSettings());
        // The sheet itself may not exist yet, so the null check is part of the condition that is
        // tried again.
        QTRY_VERIFY(f.window->settingsSheet() && f.window->settingsSheet()->isVisible());
        f.window->settingsSheet()->reject();
        QVERIFY(!f.window->showSettings());
        f.settings.setDirectorModeEnabled(false);
    }

    void directorModeSwapsTheContent()
    {
        WindowFixture f;
        f.window->show();
        QCOMPARE(f.window->content()->currentWidget(), f.window->splitView());
        f.settings.setDirectorModeEnabled(true);
        QCOMPARE(f.window->content()->currentWidget(), static_cast<QWidget*>(f.window->directorPanel()));
        f.window->directorPanel()->settingsButton()->click();
        QVERIFY(f.window->showSettings());
        f.window->setShowSettings(false);
        QVERIFY(f.window->addPageButton()->isVisible());
        // The toolbar's button stays in use in director mode and adds to the same script, which
        // therefore has two pages.
        f.window->addPageButton()->click();
        QCOMPARE(f.service.script().pages().size(), 2);
        f.settings.setDirectorModeEnabled(false);
        QCOMPARE(f.window->content()->currentWidget(), f.window->splitView());
    }

    void hiddenWindowTakesItsSheetsAlong()
    {
        WindowFixture f;
        f.window->show();
        f.window->setShowAbout(true);
        QTRY_VERIFY(f.window->aboutSheet()->isVisible());
        // Only the window is hidden. The request for the sheet stays set, so the next show brings
        // the sheet back without another call.
        f.window->hide();
        QVERIFY(!f.window->aboutSheet()->isVisible());
        f.window->show();
        QVERIFY(f.window->aboutSheet()->isVisible());
    }

    void pageTitle_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("title");
        // A title is the first five words joined by single spaces, cut to 30 characters plus an
        // ellipsis when longer. A page without any word is called "Empty".
        QTest::newRow("empty") << QString() << QStringLiteral("Empty");
        QTest::newRow("white space and line breaks")
            << QStringLiteral(" \n\t\r\n ") << QStringLiteral("Empty");
        QTest::newRow("six words") << QStringLiteral("one two three four five six")
                                   << QStringLiteral("one two three four five");
        QTest::newRow("leading breaks and tabs")
            << QStringLiteral("\n\n\tHello   there\nfriend") << QStringLiteral("Hello there friend");
        // 10 + 1 + 10 + 1 + 8 makes exactly 30 characters, which is still whole. One letter more
        // in the next row loses its last character to the ellipsis.
        QTest::newRow("join of exactly 30") << QStringLiteral("abcdefghij abcdefghij abcdefgh")
                                            << QStringLiteral("abcdefghij abcdefghij abcdefgh");
        QTest::newRow("join of 31") << QStringLiteral("abcdefghij abcdefghij abcdefghi")
                                    << QStringLiteral("abcdefghij abcdefghij abcdefgh…");
        // The family emoji is three emoji joined into one visible character, so the sum is 1 + 1 +
        // 10 + 1 + 10 + 1 + 6 = 30. Counted in QChar units it would be 8 instead of 1, and the
        // title would be cut.
        QTest::newRow("emoji sequence counts once")
            << QStringLiteral("👩‍👩‍👧 abcdefghij abcdefghij abcdef")
            << QStringLiteral("👩‍👩‍👧 abcdefghij abcdefghij abcdef");
        QTest::newRow("words without spaces stay whole")
            << QStringLiteral("日本語の 台本") << QStringLiteral("日本語の 台本");
        QTest::newRow("non-breaking space separates")
            << QStringLiteral("one\u00a0two") << QStringLiteral("one two");
    }

    void pageTitle()
    {
        QFETCH(QString, page);
        QFETCH(QString, title);
        QCOMPARE(ContentView::pageTitle(page), title);
    }

    void deleteAndAdd_data()
    {
        QTest::addColumn<Pages>("pages");
        QTest::addColumn<qint64>("current");
        QTest::addColumn<qint64>("deleted");
        QTest::addColumn<Pages>("expectedPages");
        QTest::addColumn<qint64>("expectedCurrent");
        const Pages abc{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
        // C is current at index 2. With A gone it sits at index 1, so the index has to drop by one
        // to stay on the same page.
        QTest::newRow("before the current page")
            << abc << qint64(2) << qint64(0) << Pages{QStringLiteral("B"), QStringLiteral("C")} << qint64(1);
        // The index stays at 1 and now means C, the page that moved up into the gap.
        QTest::newRow("the current page")
            << abc << qint64(1) << qint64(1) << Pages{QStringLiteral("A"), QStringLiteral("C")} << qint64(1);
        // Nothing follows the last page, so the selection steps back to B.
        QTest::newRow("the current last page")
            << abc << qint64(2) << qint64(2) << Pages{QStringLiteral("A"), QStringLiteral("B")} << qint64(1);
        QTest::newRow("after the current page")
            << abc << qint64(0) << qint64(2) << Pages{QStringLiteral("A"), QStringLiteral("B")} << qint64(0);
        // A document keeps at least one page, so this deletion does nothing. An index outside the
        // list is ignored in the same way.
        QTest::newRow("the only page") << Pages{QStringLiteral("A")} << qint64(0) << qint64(0)
                                       << Pages{QStringLiteral("A")} << qint64(0);
        QTest::newRow("outside the pages") << abc << qint64(0) << qint64(5) << abc << qint64(0);
    }

    void deleteAndAdd()
    {
        QFETCH(Pages, pages);
        QFETCH(qint64, current);
        QFETCH(qint64, deleted);
        QFETCH(Pages, expectedPages);
        QFETCH(qint64, expectedCurrent);
        WindowFixture f;
        f.service.script().setPages(pages);
        f.service.script().setCurrentPageIndex(current);
        f.service.script().setReadPages({1});
        f.window->deletePage(deleted);
        QCOMPARE(f.service.script().pages(), expectedPages);
        QCOMPARE(f.service.script().currentPageIndex(), expectedCurrent);
        // Read marks stay on their index.
        QCOMPARE(f.service.script().readPages(), ReadSet{1});

        f.window->addPage();
        QCOMPARE(f.service.script().pages().size(), expectedPages.size() + 1);
        QCOMPARE(f.service.script().pages().last(), QString());
        // A new page goes to the end and becomes current, so its index equals the old count: with
        // two pages left after the deletion, it is 2.
        QCOMPARE(f.service.script().currentPageIndex(), expectedPages.size());
        const QModelIndex row = f.window->sidebar()->model()->index(int(expectedPages.size()));
        QCOMPARE(row.data(PageListModel::TitleRole).toString(), QStringLiteral("Empty"));
        // The sidebar has to follow a change made in the script, not only one made by clicking a
        // row.
        QVERIFY(f.window->sidebar()->list()->selectionModel()->isSelected(row));
    }

    void contextMenuOffersDeleteFromTwoPages()
    {
        WindowFixture f;
        PageSidebar* sidebar = f.window->sidebar();
        // With a single page there is nothing that may be deleted, so the menu has no entries at
        // all.
        QVERIFY(sidebar->contextActions(0).isEmpty());
        f.window->addPage();
        const QList<QAction*> actions = sidebar->contextActions(0);
        QCOMPARE(actions.size(), 1);
        QCOMPARE(actions.first()->text(), QStringLiteral("Delete Page"));
        actions.first()->trigger();
        QCOMPARE(f.service.script().pages().size(), 1);
    }

    void sidebarKeepsARowSelected()
    {
        WindowFixture f;
        f.service.script().setPages({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
        f.service.script().setCurrentPageIndex(1);
        f.window->show();
        QListView* list = f.window->sidebar()->list();
        // Clearing the selection, as a click on the empty part of a list can, must not leave the
        // script without a visible current page. The row is selected again and the page does not
        // change.
        list->selectionModel()->clearSelection();
        QVERIFY(list->selectionModel()->isSelected(f.window->sidebar()->model()->index(1)));
        QCOMPARE(f.service.script().currentPageIndex(), 1);

        // It is the selection that chooses the page. The editor's text shows that the choice went
        // through the script and on to the editor.
        list->selectionModel()->select(f.window->sidebar()->model()->index(2),
                                       QItemSelectionModel::ClearAndSelect);
        QCOMPARE(f.service.script().currentPageIndex(), 2);
        QCOMPARE(f.window->editorPane()->editor()->text(), QStringLiteral("C"));
    }

    // Typing updates the row in place; the list is not rebuilt.
    void typingKeepsTheRows()
    {
        WindowFixture f;
        f.service.script().setPages({QStringLiteral("First"), QStringLiteral("Second")});
        f.window->show();
        // The spies are made after the pages are set, so the changes of the setup itself are not
        // counted.
        QSignalSpy resets(f.window->sidebar()->model(), &QAbstractItemModel::modelReset);
        QSignalSpy changes(f.window->sidebar()->model(), &QAbstractItemModel::dataChanged);
        HighlightingTextEditor* editor = f.window->editorPane()->editor();
        editor->setFocus();
        // Places the caret behind "First", so the typed text is appended and gives "First page".
        editor->moveCursor(QTextCursor::End);
        QTest::keyClicks(editor, QStringLiteral(" page"));
        QCOMPARE(f.service.script().pages().first(), QStringLiteral("First page"));
        QCOMPARE(resets.count(), 0);
        QVERIFY(changes.count() > 0);
        QCOMPARE(f.window->sidebar()->model()->index(0).data(PageListModel::TitleRole).toString(),
                 QStringLiteral("First page"));

        // Adding and deleting a page insert and remove one row; the list is never rebuilt.
        QSignalSpy inserted(f.window->sidebar()->model(), &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(f.window->sidebar()->model(), &QAbstractItemModel::rowsRemoved);
        f.window->addPage();
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(f.window->sidebar()->model()->rowCount(), 3);
        QVERIFY(f.window->sidebar()->list()->selectionModel()->isSelected(
            f.window->sidebar()->model()->index(2)));
        // The added page was current at index 2. Removing the first one shifts it to index 1,
        // which is the row expected to be selected below.
        f.window->deletePage(0);
        QCOMPARE(removed.count(), 1);
        QCOMPARE(f.window->sidebar()->model()->index(0).data(PageListModel::TitleRole).toString(),
                 QStringLiteral("Second"));
        QVERIFY(f.window->sidebar()->list()->selectionModel()->isSelected(
            f.window->sidebar()->model()->index(1)));
        // The same spy has been counting since before the typing, so this covers the typing, the
        // insertion and the removal.
        QCOMPARE(resets.count(), 0);
    }

    void documentTitle_data()
    {
        QTest::addColumn<QUrl>("file");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("dot");
        const QUrl talk = QUrl::fromLocalFile(QStringLiteral("/home/user/Talk.orvale"));
        QTest::newRow("untitled") << QUrl() << false << QStringLiteral("Untitled") << false;
        // A document without a file never shows the mark, even with changes, as the third column's
        // name already says that it is not saved.
        QTest::newRow("untitled with changes") << QUrl() << true << QStringLiteral("Untitled") << false;
        QTest::newRow("saved file") << talk << false << QStringLiteral("Talk") << false;
        QTest::newRow("file with changes") << talk << true << QStringLiteral("Talk") << true;
        QTest::newRow("only the last extension goes")
            << QUrl::fromLocalFile(QStringLiteral("/tmp/Talk.v2.orvale")) << false
            << QStringLiteral("Talk.v2") << false;
    }

    void documentTitle()
    {
        QFETCH(QUrl, file);
        QFETCH(bool, changed);
        QFETCH(QString, name);
        QFETCH(bool, dot);
        WindowFixture f;
        f.service.script().setPages({QStringLiteral("A")});
        // Saved and present pages are the same at first, so only the edit below can make the
        // document differ.
        f.service.script().setSavedPages({QStringLiteral("A")});
        f.service.script().setCurrentFileURL(file);
        if (changed)
            f.window->setPageText(QStringLiteral("A changed"));
        QCOMPARE(f.window->documentButton()->text(), name);
        QCOMPARE(f.window->documentButton()->isDotVisible(), dot);
        // The window's title carries the same name and mark.
        QCOMPARE(f.window->windowTitle(), name + QStringLiteral("[*] \u2014 orvale"));
        QCOMPARE(f.window->isWindowModified(), dot);
        // Going back to the saved text clears the mark, so it comes from comparing with the saved
        // pages and not from a flag that any edit sets for good.
        f.window->setPageText(QStringLiteral("A"));
        QVERIFY(!f.window->documentButton()->isDotVisible());
        QVERIFY(!f.window->isWindowModified());
    }

    void listeningBadge_data()
    {
        QTest::addColumn<ListeningMode>("mode");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("text");
        // With a country the badge reads "German (Germany)", with a language alone just "French".
        // An identifier that names no known language is shown as it is.
        QTest::newRow("word tracking in German")
            << ListeningMode::wordTracking << QStringLiteral("de-DE") << QStringLiteral("text.word.spacing")
            << QStringLiteral("German (Germany)");
        QTest::newRow("word tracking, language only")
            << ListeningMode::wordTracking << QStringLiteral("fr") << QStringLiteral("text.word.spacing")
            << QStringLiteral("French");
        QTest::newRow("unknown identifier") << ListeningMode::wordTracking << QStringLiteral("xx-YY")
                                            << QStringLiteral("text.word.spacing") << QStringLiteral("xx-YY");
        // The speech language is set to German here too, to prove that the badge ignores it
        // outside word tracking.
        QTest::newRow("classic") << ListeningMode::classic << QStringLiteral("de-DE")
                                 << QStringLiteral("arrow.down.circle") << QStringLiteral("Classic");
        QTest::newRow("voice-activated")
            << ListeningMode::silencePaused << QStringLiteral("de-DE") << QStringLiteral("waveform.circle")
            << QStringLiteral("Voice-Activated");
    }

    void listeningBadge()
    {
        QFETCH(ListeningMode, mode);
        QFETCH(QString, locale);
        QFETCH(QString, symbol);
        QFETCH(QString, text);
        WindowFixture f;
        f.settings.setSpeechLocale(locale);
        f.settings.setListeningMode(mode);
        QCOMPARE(f.window->listeningModeButton()->symbol(), symbol);
        QCOMPARE(f.window->listeningModeButton()->text(), text);
    }

    void badgeOpensTheSettings()
    {
        WindowFixture f;
        f.window->show();
        QTest::mouseClick(f.window->listeningModeButton(), Qt::LeftButton);
        QVERIFY(f.window->showSettings());
        QTRY_VERIFY(f.window->settingsSheet() && f.window->settingsSheet()->isVisible());
    }

    void buttonRules_data()
    {
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("text");
        QTest::addColumn<bool>("dropping");
        QTest::addColumn<bool>("placeholder");
        QTest::addColumn<bool>("playEnabled");
        QTest::addColumn<bool>("micEnabled");
        QTest::addColumn<bool>("dropBox");
        QTest::newRow("blank document") << false << false << false << true << false << true << false;
        QTest::newRow("script text") << false << true << false << false << true << true << false;
        // While reading, the play button stays enabled even though a reading is under way, because
        // it is then the way to stop. The microphone is the one that is blocked.
        QTest::newRow("reading") << true << true << false << false << true << false << false;
        // The drop box takes the place of the placeholder, so the two are never expected together.
        QTest::newRow("file dragged over a blank document")
            << false << false << true << false << false << true << true;
    }

    void buttonRules()
    {
        QFETCH(bool, running);
        QFETCH(bool, text);
        QFETCH(bool, dropping);
        QFETCH(bool, placeholder);
        QFETCH(bool, playEnabled);
        QFETCH(bool, micEnabled);
        QFETCH(bool, dropBox);
        WindowFixture f;
        // The blank case uses a space and a second page, since a single empty page would be filled
        // with the welcome text on show and would no longer be blank.
        f.service.script().setPages({text ? QStringLiteral("Script") : QStringLiteral(" "), QString()});
        f.window->show();
        if (running)
            f.window->startReading();
        f.window->setDroppingPresentation(dropping);
        EditorPane* pane = f.window->editorPane();
        // The placeholder's own state and its real visibility are checked separately, so one
        // cannot drift from the other.
        QCOMPARE(pane->placeholder()->isShown(), placeholder);
        QCOMPARE(pane->placeholder()->isVisible(), placeholder);
        QCOMPARE(pane->playButton()->isEnabled(), playEnabled);
        QCOMPARE(pane->playButton()->drawnOpacity(), playEnabled ? 1.0 : 0.4);
        QCOMPARE(pane->micButton()->isEnabled(), micEnabled);
        QCOMPARE(pane->dropOverlay()->isVisible(), dropBox);
        // Only a started reading has an overlay to close, and it has to be closed before the
        // fixture goes.
        if (running) {
            f.window->toggleReading();
            QTRY_VERIFY(!f.service.overlayController().panel());
        }
    }

    void typingTheFirstCharacterEnablesPlay()
    {
        WindowFixture f;
        // Two spaces keep the welcome text away and still count as no text for the play button.
        f.service.script().setPages({QStringLiteral("  ")});
        f.window->show();
        CircleButton* play = f.window->editorPane()->playButton();
        QVERIFY(!play->isEnabled());
        QTest::keyClicks(f.window->editorPane()->editor(), QStringLiteral("H"));
        QVERIFY(play->isEnabled());
        QVERIFY(!f.window->editorPane()->placeholder()->isShown());
    }

    void circleTakesPressesOnlyInside()
    {
        WindowFixture f;
        f.service.script().setPages({QStringLiteral("Script")});
        f.window->show();
        CircleButton* play = f.window->editorPane()->playButton();
        QSignalSpy clicks(play, &QAbstractButton::clicked);
        // Two pixels in from the corner of the square round the circle is inside the widget but
        // outside the circle, so the press must not count.
        QTest::mouseClick(play, Qt::LeftButton, {},
                          QPoint(CircleButton::margin + 2, CircleButton::margin + 2));
        QCOMPARE(clicks.count(), 0);
        QTest::mousePress(play, Qt::LeftButton, {}, play->rect().center());
        // The scale changes while the button is held. The click itself comes only with the
        // release.
        QCOMPARE(play->currentScale(), 0.98);
        QTest::mouseRelease(play, Qt::LeftButton, {}, play->rect().center());
        QCOMPARE(clicks.count(), 1);
        QVERIFY(f.window->isRunning());
        f.window->toggleReading();
        QTRY_VERIFY(!f.service.overlayController().panel());
    }

    void clickOnThePlaceholderReachesTheEditor()
    {
        WindowFixture f;
        f.service.script().setPages({QStringLiteral(" "), QString()});
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        EditorPane* pane = f.window->editorPane();
        QVERIFY(pane->placeholder()->isVisible());
        const QPoint centre = pane->mapTo(f.window.get(), pane->rect().center());
        // Sent to the window and not to a widget, so Qt looks for the target under the point as
        // with a real click. The placeholder lies there and has to let it through.
        QTest::mouseClick(f.window->windowHandle(), Qt::LeftButton, {}, centre);
        QVERIFY(pane->editor()->hasFocus());
    }

    // Typing goes into the script: at the start, after adding a page and after choosing one.
    // Buttons that only act leave the focus where it was; Ctrl+Tab moves out of the editor.
    void keyboardStaysWithTheScript()
    {
        WindowFixture f;
        f.service.script().setPages({QStringLiteral("First"), QStringLiteral("Second")});
        f.window->show();
        f.window->activateWindow();
        // QApplication::focusWidget() is null while none of the program's windows is active, so
        // the checks below need this wait.
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        HighlightingTextEditor* editor = f.window->editorPane()->editor();
        QCOMPARE(QApplication::focusWidget(), editor);

        // The new page is third, at index 2. The click has to leave the focus in the editor so
        // that typing can go on at once.
        QTest::mouseClick(f.window->sidebar()->addPageButton(), Qt::LeftButton);
        QCOMPARE(f.service.script().currentPageIndex(), 2);
        QCOMPARE(QApplication::focusWidget(), editor);
        QTest::mouseClick(f.window->addPageButton(), Qt::LeftButton);
        QCOMPARE(f.service.script().currentPageIndex(), 3);
        QCOMPARE(QApplication::focusWidget(), editor);

        QListView* list = f.window->sidebar()->list();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(1, 0)).center());
        QCOMPARE(f.service.script().currentPageIndex(), 1);
        QCOMPARE(QApplication::focusWidget(), editor);
        // Sent to the window, so it arrives wherever the focus really is. The caret of the chosen
        // page stands at its start, which gives "xSecond".
        QTest::keyClick(f.window->windowHandle(), Qt::Key_X);
        QCOMPARE(f.service.script().pages().at(1), QStringLiteral("xSecond"));

        // Tab types a tab; Ctrl+Tab goes on to the next control and Shift+Tab comes back.
        QTest::keyClick(editor, Qt::Key_Tab);
        QCOMPARE(f.service.script().pages().at(1), QStringLiteral("x\tSecond"));
        QTest::keyClick(editor, Qt::Key_Tab, Qt::ControlModifier);
        QWidget* next = QApplication::focusWidget();
        QVERIFY(next != editor);
        // The focus has to land on a button, not merely leave the editor, so that the keyboard can
        // reach the controls.
        QVERIFY(qobject_cast<QAbstractButton*>(next));
        QTest::keyClick(next, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), editor);
    }

    void eachPageKeepsItsUndoHistory()
    {
        WindowFixture f;
        f.service.script().setPages({QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")});
        f.window->show();
        HighlightingTextEditor* editor = f.window->editorPane()->editor();
        // Inserts at the end of the current page through a cursor. This goes onto the undo stack
        // like typing but needs neither focus nor an active window.
        auto type = [editor](const QString& text) {
            QTextCursor cursor = editor->textCursor();
            cursor.movePosition(QTextCursor::End);
            cursor.insertText(text);
        };
        type(QStringLiteral(" more"));
        f.window->choosePage(1);
        type(QStringLiteral("x"));
        f.window->choosePage(0);
        // The latest edit was the "x" on the second page, yet undo here takes back " more" on the
        // first. One history shared by all pages would have removed the "x".
        editor->undo();
        QCOMPARE(f.service.script().pages(),
                 (Pages{QStringLiteral("One"), QStringLiteral("Twox"), QStringLiteral("Three")}));

        // A page removed before another: the history moves along with its page.
        f.window->choosePage(2);
        type(QStringLiteral("!"));
        f.window->deletePage(0);
        // The page with "Three!" moved from index 2 to 1, and the undo below has to find its
        // history there.
        QCOMPARE(f.service.script().currentPageIndex(), 1);
        editor->undo();
        QCOMPARE(f.service.script().pages(), (Pages{QStringLiteral("Twox"), QStringLiteral("Three")}));
        f.window->choosePage(0);
        // This page was at index 1 when it was edited and is now at 0. Its "x" can still be
        // undone, although another page was shown and one was deleted in between.
        editor->undo();
        QCOMPARE(f.service.script().pages(), (Pages{QStringLiteral("Two"), QStringLiteral("Three")}));

        // Another document brings no history with it.
        f.service.script().setPages({QStringLiteral("Opened")});
        f.service.script().setCurrentPageIndex(0);
        QCOMPARE(editor->text(), QStringLiteral("Opened"));
        // With a history left over, undo would put text of the earlier document into the one just
        // opened.
        QVERIFY(!editor->document()->isUndoAvailable());
    }
    void toolbarButtonsKeepTheirPlaceWhateverTheBadgeSays()
    {
        WindowFixture f;
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        const auto places = [&f] {
            // A changed label only posts a request for a new layout. Delivering it here makes the
            // positions those of the new text.
            QCoreApplication::sendPostedEvents();
            QList<int> xs;
            // The casts give the three different button classes one common type, which the list in
            // the loop needs.
            for (QWidget* button : {static_cast<QWidget*>(f.window->documentButton()),
                                    static_cast<QWidget*>(f.window->addPageButton()),
                                    static_cast<QWidget*>(f.window->listeningModeButton())})
                xs.append(button->mapTo(f.window.get(), QPoint()).x());
            return xs;
        };
        // The loop ends with this same mode, so coming back to it is compared with the first
        // positions too.
        f.settings.setListeningMode(ListeningMode::wordTracking);
        const QList<int> first = places();
        QSet<QString> texts;
        for (ListeningMode mode :
             {ListeningMode::classic, ListeningMode::silencePaused, ListeningMode::wordTracking}) {
            f.settings.setListeningMode(mode);
            texts.insert(f.window->listeningModeButton()->text());
            QCOMPARE(places(), first);
        }
        // Three different texts prove that the badge really changed. Without this, equal positions
        // would say nothing.
        QCOMPARE(texts.size(), 3);
    }

    void fittedSize_data()
    {
        QTest::addColumn<QSize>("wanted");
        QTest::addColumn<QSize>("available");
        QTest::addColumn<QSize>("fitted");
        // The wanted size is limited to the available width less 10 and the available height less
        // 40, each side by itself.
        QTest::newRow("room to spare") << QSize(900, 600) << QSize(1920, 1040) << QSize(900, 600);
        // 960 - 10 = 950 leaves the width of 900 alone, while 510 - 40 = 470 cuts the height.
        QTest::newRow("200 % on 1920x1080") << QSize(900, 600) << QSize(960, 510) << QSize(900, 470);
        QTest::newRow("narrow") << QSize(900, 600) << QSize(800, 600) << QSize(790, 560);
        // An empty available size means that there is nothing to fit into, so the wanted size
        // comes back unchanged instead of turning negative.
        QTest::newRow("no screen") << QSize(900, 600) << QSize() << QSize(900, 600);
    }

    void fittedSize()
    {
        QFETCH(QSize, wanted);
        QFETCH(QSize, available);
        QFETCH(QSize, fitted);
        QCOMPARE(Style::fittedSize(wanted, available), fitted);
    }

    void firstWindowFitsTheScreen()
    {
        WindowFixture f;
        const QSize available = f.window->screen()->availableGeometry().size();
        // The height has to be strictly less than what is available, while the width may fill it.
        // The message gives the actual size when the check fails.
        QVERIFY2(f.window->width() <= available.width() && f.window->height() < available.height(),
                 qPrintable(QStringLiteral("%1x%2").arg(f.window->width()).arg(f.window->height())));
    }
};

QTEST_MAIN(TestContentView)
#include "tst_contentview.moc"
