/*
 * Checks how the rows of the page list animate when a page is chosen, added or deleted: how
 * strongly a row is highlighted, how opaque it is and which old title still fades out. The fixture
 * makes such changes through the real widgets and then sets the animation's clock by hand, so the
 * values in between don't depend on the speed of the machine. The service holds the new pages at
 * once; PageRowMotion holds only the look that follows. Tests that run the animation to its end
 * also check that nothing of it is left.
 */
#include "WindowFixture.h"

#include "orvale/app/ScriptModel.h"
#include "orvale/display/overlay/Easing.h"
#include "orvale/window/Motion.h"
#include "orvale/window/PageListModel.h"
#include "orvale/window/PageRowMotion.h"
#include "orvale/window/PageSidebar.h"
#include "orvale/window/ToolbarLabelButton.h"

#include <QAction>
#include <QListView>
#include <QPushButton>
#include <QTest>

namespace {

// A shown window on the pages A, B, C.
struct MotionFixture : WindowFixture {
    explicit MotionFixture(qint64 current = 0)
    {
        // The pages and the index come from the service and not from a click in the list, so they
        // start no animation and a test begins with settled rows.
        service.setPages({QStringLiteral("Alpha"), QStringLiteral("Bravo"), QStringLiteral("Charlie")});
        service.setCurrentPageIndex(current);
        // The fixed size also makes the pictures of two fixtures comparable pixel by pixel.
        window->resize(700, 400);
        window->show();
        sidebar = window->sidebar();
        motion = sidebar->motion();
    }

    void choose(int row)
    {
        // visualRect() is in viewport coordinates, so the click has to go to the viewport and not
        // to the list itself.
        QListView* list = sidebar->list();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(row, 0)).center());
    }
    // Relies on the deletion being the first context action of a row.
    void remove(int row) { sidebar->contextActions(row).first()->trigger(); }
    QImage rows() const { return sidebar->list()->viewport()->grab().toImage(); }

    // Drives the running animation to `ms` from its start, as the event loop would.
    void at(int ms) { motion->animation().setCurrentTime(ms); }
    // At its full duration Qt stops the animation by itself, which verifySettled() needs.
    void finish() { at(motion->animation().duration()); }

    // Borrowed from the window and not deleted here.
    PageSidebar* sidebar = nullptr;
    PageRowMotion* motion = nullptr;
};

double eased(double progress)
{
    // Takes progress as a share of the duration: 30 ms of 150 is 0.2. Going through the same curve
    // keeps its numbers out of the tests.
    return Easing::easeInOut().valueForProgress(progress);
}

// Every row as the list is, with nothing left over from an animation.
void verifySettled(const PageRowMotion& motion, const ScriptModel& script)
{
    // A failed check returns from this helper only; the calling test is marked as failed but runs
    // on.
    QVERIFY(!motion.isAnimating());
    QVERIFY(motion.leaving().isEmpty());
    for (int row = 0; row < script.pageCount(); ++row) {
        QCOMPARE(motion.selection(row), row == script.currentPageIndex() ? 1.0 : 0.0);
        QCOMPARE(motion.opacity(row), 1.0);
        QVERIFY(!motion.previousTitle(row));
    }
}

} // namespace

class TestPageListMotion : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test and each data row. The switch is global and one test turns it off, so
    // no test may rely on what the last one left.
    void init() { Motion::setEnabled(true); }

    void eachChangeAnimatesForItsTime_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("ms");
        QTest::newRow("choosing a row") << QStringLiteral("choose") << 150;
        QTest::newRow("Add Page") << QStringLiteral("add") << 200;
        QTest::newRow("toolbar Page") << QStringLiteral("toolbar") << 200;
        QTest::newRow("Delete Page") << QStringLiteral("delete") << 200;
    }

    void eachChangeAnimatesForItsTime()
    {
        QFETCH(QString, change);
        QFETCH(int, ms);
        MotionFixture f;
        if (change == QLatin1String("choose"))
            f.choose(2);
        else if (change == QLatin1String("add"))
            f.sidebar->addPageButton()->click();
        else if (change == QLatin1String("toolbar"))
            f.window->addPageButton()->click();
        else
            f.remove(0);
        QVERIFY(f.motion->isAnimating());
        // The duration is read from the animation, so the test doesn't have to wait for it.
        QCOMPARE(f.motion->animation().duration(), ms);
        QCOMPARE(f.motion->animation().easingCurve(), Easing::easeInOut());
    }

    void changesOutsideTheListShowAtOnce()
    {
        MotionFixture f;
        // A reading that moves on, or a document opened, is no choice in the list.
        f.service.setCurrentPageIndex(2);
        // No finish() comes before these checks: the rows must be settled straight after the
        // service call.
        QVERIFY(!f.motion->isAnimating());
        verifySettled(*f.motion, f.service.script());
        f.service.setPages({QStringLiteral("One"), QStringLiteral("Two")});
        f.service.setCurrentPageIndex(0);
        verifySettled(*f.motion, f.service.script());
    }

    void choosingPassesTheHighlightOver()
    {
        MotionFixture f;
        f.choose(2);
        // The page changes at once; only its look follows.
        QCOMPARE(f.service.currentPageIndex(), 2);
        // Pins the clock to the start, since real time may have passed since the click.
        f.at(0);
        QCOMPARE(f.motion->selection(0), 1.0);
        QCOMPARE(f.motion->selection(2), 0.0);
        // 75 of 150 ms is progress 0.5. The old row loses what the new one gains, so the two add
        // up to 1.
        f.at(75);
        QVERIFY(qFuzzyCompare(f.motion->selection(2), eased(0.5)));
        QVERIFY(qFuzzyCompare(f.motion->selection(0), 1 - eased(0.5)));
        // Row 1 lies between the two but stays dark: the highlight fades across and doesn't travel
        // over the list.
        QCOMPARE(f.motion->selection(1), 0.0);
        // Going back in time must give the value for that time, 30 / 150 = 0.2, so the look
        // depends on the clock alone and isn't summed up step by step.
        f.at(30);
        QVERIFY(qFuzzyCompare(f.motion->selection(2), eased(0.2)));
        f.finish();
        verifySettled(*f.motion, f.service.script());
    }

    void anAddedPageFadesInAndTakesTheHighlight()
    {
        MotionFixture f;
        f.sidebar->addPageButton()->click();
        // The new page is appended as row 3 and is current before any fading has been shown.
        QCOMPARE(f.service.pages().size(), 4);
        QCOMPARE(f.service.currentPageIndex(), 3);
        f.at(0);
        QCOMPARE(f.motion->opacity(3), 0.0);
        QCOMPARE(f.motion->selection(0), 1.0);
        // 100 of 200 ms is progress 0.5; the new row's opacity and highlight grow on the same
        // curve.
        f.at(100);
        QVERIFY(qFuzzyCompare(f.motion->opacity(3), eased(0.5)));
        QVERIFY(qFuzzyCompare(f.motion->selection(3), eased(0.5)));
        QVERIFY(qFuzzyCompare(f.motion->selection(0), 1 - eased(0.5)));
        QCOMPARE(f.motion->opacity(0), 1.0);
        f.finish();
        verifySettled(*f.motion, f.service.script());
    }

    void aDeletionMovesTheTitlesUpWhileTheLastRowGoes_data()
    {
        QTest::addColumn<qint64>("current");
        QTest::addColumn<int>("removed");
        QTest::addColumn<QStringList>("movedFrom");
        QTest::addColumn<int>("leavingSelection");
        // Charlie moves up into row 1 and fades over the old title Bravo. Row 0 keeps Alpha, so it
        // has no old title, and row 2 wasn't current, so it leaves without highlight.
        QTest::newRow("current removed") << qint64(1) << 1 << QStringList{{}, QStringLiteral("Bravo")} << 0;
        // Both remaining rows change: row 0 from Alpha to Bravo, row 1 from Bravo to Charlie. Row
        // 2 was current, so it leaves highlighted.
        QTest::newRow("before the current")
            << qint64(2) << 0 << QStringList{QStringLiteral("Alpha"), QStringLiteral("Bravo")} << 1;
        QTest::newRow("the last, current") << qint64(2) << 2 << QStringList{{}, {}} << 1;
    }

    void aDeletionMovesTheTitlesUpWhileTheLastRowGoes()
    {
        QFETCH(qint64, current);
        QFETCH(int, removed);
        QFETCH(QStringList, movedFrom);
        QFETCH(int, leavingSelection);
        MotionFixture f(current);
        f.remove(removed);
        f.at(0);
        // Whichever page is deleted, the list gets shorter at its end, so the leaving row is row 2
        // with the title Charlie in all three cases.
        const QList<PageRowMotion::Leaving> leaving = f.motion->leaving();
        QCOMPARE(leaving.size(), 1);
        QCOMPARE(leaving.first().row, 2);
        QCOMPARE(leaving.first().title, QStringLiteral("Charlie"));
        QCOMPARE(leaving.first().opacity, 1.0);
        QCOMPARE(leaving.first().selection, double(leavingSelection));
        for (int row = 0; row < 2; ++row) {
            const auto previous = f.motion->previousTitle(row);
            // A row without a previous title counts as an empty string here, to match {} in the
            // data.
            QCOMPARE(previous ? previous->title : QString(), movedFrom.at(row));
        }
        f.at(100);
        QVERIFY(qFuzzyCompare(f.motion->leaving().first().opacity, 1 - eased(0.5)));
        // Deleting the last row moves no title into its place, so there the weight isn't checked.
        if (const auto previous = f.motion->previousTitle(removed))
            QVERIFY(qFuzzyCompare(previous->weight, 1 - eased(0.5)));
        f.finish();
        verifySettled(*f.motion, f.service.script());
    }

    void aPageAddedWhereARowLeavesTurnsItRound()
    {
        MotionFixture f(2);
        f.remove(0);
        f.at(100);
        // Half way out, the old row 2 still shows 1 - eased(0.5). The page added next gets row 2
        // as well and must start from this value, not from 0.
        const double shown = f.motion->leaving().first().opacity;
        f.sidebar->addPageButton()->click();
        f.at(0);
        // One row in that place, fading back in from where the leaving one was.
        QVERIFY(f.motion->leaving().isEmpty());
        QVERIFY(qFuzzyCompare(f.motion->opacity(2), shown));
        f.finish();
        verifySettled(*f.motion, f.service.script());
        // The added page has no text yet, hence the empty string.
        QCOMPARE(f.service.pages(),
                 (QStringList{QStringLiteral("Bravo"), QStringLiteral("Charlie"), QString()}));
    }

    // A deletion while an added page still fades in: the list ends as it is, nothing lost,
    // and looks as it does without motion.
    void aQuickSecondChangeEndsAsWithoutMotion_data()
    {
        QTest::addColumn<QString>("second");
        QTest::newRow("delete the added page") << QStringLiteral("delete added");
        QTest::newRow("delete the first page") << QStringLiteral("delete first");
        QTest::newRow("add again") << QStringLiteral("add");
        QTest::newRow("choose a row") << QStringLiteral("choose");
    }

    void aQuickSecondChangeEndsAsWithoutMotion()
    {
        QFETCH(QString, second);
        // Returns how much the first row was still highlighted when the second change came.
        const auto run = [&second](MotionFixture& f, bool midway) {
            // The added page is row 3; its own text gives it a title that can be told apart in the
            // picture.
            f.sidebar->addPageButton()->click();
            f.service.script().setPageText(3, QStringLiteral("Delta"));
            if (midway)
                f.at(90);
            // Read before the second change, because that change has to start from this value.
            const double firstRow = f.motion->selection(0);
            if (second == QLatin1String("delete added"))
                f.remove(3);
            else if (second == QLatin1String("delete first"))
                f.remove(0);
            else if (second == QLatin1String("add"))
                f.sidebar->addPageButton()->click();
            else
                f.choose(1);
            return firstRow;
        };

        // The reference comes first: the same two changes without motion, with the rows grabbed at
        // once.
        Motion::setEnabled(false);
        MotionFixture still;
        run(still, false);
        const QStringList pages = still.service.pages();
        const qint64 current = still.service.currentPageIndex();
        const QImage expected = still.rows();

        Motion::setEnabled(true);
        MotionFixture f;
        const double firstRow = run(f, true);
        // 90 of 200 ms is progress 0.45. A highlight of exactly 0 or 1 would not show whether the
        // second animation carries on or starts afresh.
        QVERIFY(firstRow > 0 && firstRow < 1);
        QVERIFY(f.motion->isAnimating());
        // The second change goes on from what the first one shows.
        f.at(0);
        // This goes by row and not by page: once the first page is deleted, row 0 holds Bravo but
        // keeps the highlight that Alpha had there.
        QVERIFY(qFuzzyCompare(f.motion->selection(0), firstRow));
        QCOMPARE(f.service.pages(), pages);
        QCOMPARE(f.service.currentPageIndex(), current);
        f.finish();
        verifySettled(*f.motion, f.service.script());
        QCOMPARE(f.rows(), expected);
    }
};

QTEST_MAIN(TestPageListMotion)
#include "tst_pagelistmotion.moc"
