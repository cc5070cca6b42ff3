// Runs with a scale factor that leaves the screen less room than the sheets would take.
#include "orvale/app/Style.h"
#include "orvale/window/AboutView.h"
#include "orvale/window/Motion.h"
#include "orvale/window/OnboardingView.h"

#include <QAbstractButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <memory>

// Builds the onboarding and about sheets one at a time on a screen too small for them, and checks
// that each shrinks to fit while its content stays full width and scrolls. The setup first proves
// the screen is short enough, then one data-driven test runs the same checks on both sheets.
class TestSmallScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        Motion::setEnabled(false);
        const QSize available = QGuiApplication::primaryScreen()->availableGeometry().size();
        // On a taller screen nothing would need to scroll; a failure here keeps the tests from
        // running at all.
        QVERIFY2(available.height() < OnboardingView::sheetHeight,
                 qPrintable(QStringLiteral("%1x%2").arg(available.width()).arg(available.height())));
    }

    void sheetFitsAndItsContentScrolls_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::newRow("onboarding") << QStringLiteral("onboarding");
        QTest::newRow("about") << QStringLiteral("about");
    }

    void sheetFitsAndItsContentScrolls()
    {
        QFETCH(QString, sheet);
        // Owns the sheet, so it is also destroyed when a failed check returns early; the raw
        // pointers below own nothing.
        std::unique_ptr<QWidget> widget;
        QScrollArea* scroll = nullptr;
        QAbstractButton* lastButton = nullptr;
        int contentWidth = 0;
        if (sheet == QLatin1String("onboarding")) {
            auto* view = new OnboardingView({}, {});
            widget.reset(view);
            scroll = view->scrollArea();
            lastButton = view->primaryButton();
            contentWidth = OnboardingView::sheetWidth;
        } else {
            auto* view = new AboutView;
            widget.reset(view);
            scroll = view->scrollArea();
            lastButton = view->okButton();
            contentWidth = 320;
        }
        widget->show();
        // Sizes and visible regions are only meaningful once the window is on screen.
        QVERIFY(QTest::qWaitForWindowExposed(widget.get()));

        const QSize available = widget->screen()->availableGeometry().size();
        QVERIFY2(widget->width() <= available.width() &&
                     widget->height() <= available.height() - Style::frameAllowance,
                 qPrintable(QStringLiteral("%1x%2 on %3x%4")
                                .arg(widget->width())
                                .arg(widget->height())
                                .arg(available.width())
                                .arg(available.height())));
        // Nothing is squeezed: the content keeps its width and the rest of it scrolls into view.
        QCOMPARE(scroll->widget()->width(), contentWidth);
        QVERIFY(scroll->widget()->height() > scroll->viewport()->height());
        // Only a width that had to be cut scrolls sideways.
        const bool widthCut =
            widget->width() < contentWidth + scroll->verticalScrollBar()->sizeHint().width();
        // The vertical bar takes room from the content: with a bar of 14, the 320 wide content
        // needs 334, so a sheet of 333 counts as cut.
        QCOMPARE(scroll->horizontalScrollBar()->maximum() > 0, widthCut);
        // Must start out of view, or the check after scrolling would prove nothing.
        QVERIFY(lastButton->visibleRegion().isEmpty());
        scroll->ensureWidgetVisible(lastButton);
        QVERIFY(!lastButton->visibleRegion().isEmpty());
    }
};

QTEST_MAIN(TestSmallScreen)
#include "tst_smallscreen.moc"
