/*
 * Checks the onboarding walkthrough as a widget: its steps, the two callbacks for finishing and
 * skipping, its behaviour in a modal dialog, and how rows, header and progress marks look as the
 * step changes. Animations are switched off for the whole run, so most tests look at end states.
 * The one test about the order of arrival switches them on, steps their time by hand through its
 * own animation driver and switches them off again.
 */
#include "orvale/window/Motion.h"
#include "orvale/window/OnboardingHeader.h"
#include "orvale/window/OnboardingProgress.h"
#include "orvale/window/OnboardingStepRow.h"
#include "orvale/window/OnboardingView.h"
#include "support/StateWaits.h"

#include <QAbstractAnimation>
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

// The animations' clock in the test's hands: they move only when it is stepped.
class SteppedAnimationClock : public QAnimationDriver {
public:
    SteppedAnimationClock() { install(); }
    ~SteppedAnimationClock() override { uninstall(); }
    // Counted from the latest start(), as Qt expects of a driver, while m_now itself never goes
    // back.
    qint64 elapsed() const override { return m_now - m_startedAt; }
    void step(int ms)
    {
        // The time has to move before advance(), because Qt asks elapsed() from in there to decide
        // how far the animations go.
        m_now += ms;
        advance();
    }

protected:
    void start() override
    {
        // Set before the base class starts running, so that a new run begins with an elapsed time
        // of 0 whatever was stepped before.
        m_startedAt = m_now;
        QAnimationDriver::start();
    }

private:
    qint64 m_now = 0;
    qint64 m_startedAt = 0;
};

class TestOnboardingView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { Motion::setEnabled(false); }

    void stepsAreTheThreeOfTheWalkthrough()
    {
        // Both callbacks are left empty, which is enough for tests that neither finish nor skip.
        OnboardingView view({}, {});
        QCOMPARE(view.steps().size(), 3);
        QCOMPARE(view.steps().at(0).symbol, QStringLiteral("doc.text"));
        QCOMPARE(view.steps().at(1).title, QStringLiteral("Pick how it listens"));
        QCOMPARE(view.steps().at(2).detail,
                 QStringLiteral("Your script moves as you talk, right under the top edge of your screen."));
        QVERIFY(view.steps().at(0).id != view.steps().at(1).id);
        QCOMPARE(view.size(), QSize(460, 540));
    }

    void returnAdvancesThenFinishesOnce()
    {
        int finished = 0;
        int skipped = 0;
        OnboardingView view([&] { ++finished; }, [&] { ++skipped; });
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCOMPARE(view.primaryButton()->text(), QStringLiteral("Next"));
        QTest::keyClick(&view, Qt::Key_Return);
        QCOMPARE(view.step(), 1);
        QTest::keyClick(&view, Qt::Key_Return);
        QCOMPARE(view.step(), 2);
        QCOMPARE(view.primaryButton()->text(), QStringLiteral("Get started"));
        // On the last step Return finishes instead of advancing, so the step stays at 2 and the
        // skip callback is not touched.
        QTest::keyClick(&view, Qt::Key_Return);
        QCOMPARE(finished, 1);
        QCOMPARE(view.step(), 2);
        QCOMPARE(skipped, 0);
    }

    void skipOnEveryStep_data()
    {
        QTest::addColumn<int>("nexts");
        QTest::newRow("first step") << 0;
        QTest::newRow("second step") << 1;
        QTest::newRow("last step") << 2;
    }

    void skipOnEveryStep()
    {
        QFETCH(int, nexts);
        int finished = 0;
        int skipped = 0;
        OnboardingView view([&] { ++finished; }, [&] { ++skipped; });
        // Two presses reach the last step without finishing, as only a third would, so the finish
        // callback has to stay at 0 in each row.
        for (int i = 0; i < nexts; ++i)
            view.primaryButton()->click();
        QCOMPARE(view.step(), nexts);
        view.skipButton()->click();
        QCOMPARE(skipped, 1);
        QCOMPARE(finished, 0);
    }

    // The presenter wraps the view in a sheet: Return still presses the primary button, and
    // Esc closes the sheet without either callback.
    void insideASheet()
    {
        QWidget parent;
        parent.resize(600, 600);
        parent.show();
        int finished = 0;
        int skipped = 0;
        // The dialog has a parent but lives on the stack. Declared after the parent, it is
        // destroyed first and leaves the parent's list of children before that list is deleted.
        QDialog sheet(&parent);
        sheet.setWindowModality(Qt::WindowModal);
        auto* layout = new QVBoxLayout(&sheet);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* view = new OnboardingView([&] { ++finished; }, [&] { ++skipped; }, &sheet);
        layout->addWidget(view);
        QSignalSpy rejected(&sheet, &QDialog::rejected);
        sheet.open();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        // The keys below go to whichever widget has the focus, and that is settled only some time
        // after the window shows.
        QTRY_VERIFY(view->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(view->step(), 1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(rejected.count(), 1);
        QCOMPARE(finished, 0);
        QCOMPARE(skipped, 0);
    }

    // Every stop that Tab reaches marks itself in the desktop's focus colour.
    void everyTabStopShowsAFocusRing()
    {
        QWidget parent;
        parent.resize(600, 600);
        parent.show();
        QDialog sheet(&parent);
        sheet.setWindowModality(Qt::WindowModal);
        auto* layout = new QVBoxLayout(&sheet);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* view = new OnboardingView({}, {}, &sheet);
        layout->addWidget(view);
        sheet.open();
        // Being visible is not enough here: Tab moves the focus, and the ring is looked for on the
        // focused widget, so the window has to be active.
        QVERIFY(QTest::qWaitForWindowActive(&sheet));
        QTRY_VERIFY(view->hasFocus());
        const QColor ring = sheet.palette().color(QPalette::Highlight);
        QStringList stops;
        for (int stop = 1; stop <= 4; ++stop) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* focused = QApplication::focusWidget();
            QVERIFY(focused);
            stops.append(QString::fromLatin1(focused->metaObject()->className()));
            const QImage shot = focused->grab().toImage();
            int marked = 0;
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x) {
                    const QColor c = shot.pixelColor(x, y);
                    // The three channel differences are added up: 20 + 20 + 19 = 59 still counts
                    // as the ring's colour, 60 does not. The margin lets softened edges count.
                    marked += qAbs(c.red() - ring.red()) + qAbs(c.green() - ring.green()) +
                                  qAbs(c.blue() - ring.blue()) <
                              60;
                }
            // As many matching pixels as the widget is wide, which a line one pixel thick along
            // its full width would already reach.
            QVERIFY2(marked >= shot.width(), qPrintable(QStringLiteral("stop %1 (%2) shows no ring")
                                                            .arg(stop)
                                                            .arg(stops.join(QStringLiteral(", ")))));
        }
    }

    void emphasisFollowsTheStep()
    {
        OnboardingView view({}, {});
        QVERIFY(!view.appeared());
        // Until the view shows, rows and header are wholly transparent, so that there is something
        // to fade in.
        QCOMPARE(view.stepRow(0)->rowOpacity(), 0.0);
        QCOMPARE(view.header()->entrance(), 0.0);
        view.show();
        QVERIFY(view.appeared());
        // The last row is the one to wait for, since the rows arrive in order and the earlier ones
        // are then in place.
        QTRY_COMPARE(view.stepRow(2)->rowOpacity(), 0.5);
        QCOMPARE(view.stepRow(0)->rowOpacity(), 1.0);
        QCOMPARE(view.stepRow(1)->rowOpacity(), 0.5);
        QCOMPARE(view.stepRow(0)->rowScale(), 1.0);
        QCOMPARE(view.stepRow(1)->rowScale(), 0.98);
        QCOMPARE(view.stepRow(0)->rowOffset(), 0.0);
        // The mark of the current step is 22 wide and the others 7, and the two widths trade
        // places after the click below.
        QCOMPARE(view.progress()->capsuleWidth(0), 22.0);
        QCOMPARE(view.progress()->capsuleWidth(1), 7.0);
        QCOMPARE(view.progress()->capsuleWidth(2), 7.0);
        QCOMPARE(view.header()->entrance(), 1.0);

        view.primaryButton()->click();
        QTRY_COMPARE(view.stepRow(1)->rowOpacity(), 1.0);
        QCOMPARE(view.stepRow(0)->rowOpacity(), 0.5);
        QCOMPARE(view.progress()->capsuleWidth(1), 22.0);
        QCOMPARE(view.progress()->capsuleWidth(0), 7.0);
    }

    void rowsArriveOneAfterAnother()
    {
        Motion::setEnabled(true);
        // Declared before the view, so the driver is installed when the first animation starts and
        // removed only after the view is gone.
        SteppedAnimationClock clock;
        OnboardingView view({}, {});
        // Short of the last row's delay, counted from before the view shows, by the event loop's
        // timers (they fire in the order they fall due, however late the loop runs): the first
        // row is on its way, the last has not begun.
        double first = -1;
        // Both start at -1, which no opacity has, so a timer that never ran cannot pass for a row
        // at 0.
        double last = -1;
        QEventLoop between;
        QTimer::singleShot(200, Qt::PreciseTimer, &between, [&] {
            // Delivers what is still queued before time moves, so that work posted by the timers
            // is done when the animations are stepped.
            QCoreApplication::sendPostedEvents();
            clock.step(100);
            first = view.stepRow(0)->rowOpacity();
            last = view.stepRow(2)->rowOpacity();
            between.quit();
        });
        view.show();
        between.exec();
        QVERIFY(first > 0.0);
        QCOMPARE(last, 0.0);
        // Past the last row's delay, it arrives as well.
        testsupport::waitPastTimers(300);
        // 100 steps of 16 ms are 1600 ms of animation time, passed at once without waiting for it.
        for (int i = 0; i < 100; ++i) {
            QCoreApplication::sendPostedEvents();
            clock.step(16);
        }
        // The last row comes to rest at 0.5 and not at 1, because the view is still on its first
        // step.
        QCOMPARE(view.stepRow(2)->rowOpacity(), 0.5);
        Motion::setEnabled(false);
    }

    void fallbackSymbolWithoutAnIcon()
    {
        // The icon belongs to the whole application, so it is cleared before the view is built,
        // and the header then has to draw its symbol instead.
        QGuiApplication::setWindowIcon(QIcon());
        OnboardingView view({}, {});
        QVERIFY(view.header()->showsFallbackSymbol());
    }
};

QTEST_MAIN(TestOnboardingView)
#include "tst_onboardingview.moc"
