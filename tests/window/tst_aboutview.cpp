/*
 * Checks the about sheet: its version line, its icon, the focus marks of its buttons, how it
 * closes and which address it opens. Each test builds its own sheet, with a parent window where
 * closing or activation matters. The application version and the URL handler belong to the whole
 * process: the first stays as the last row set it, the second is removed again by its test.
 */
#include "orvale/window/AboutView.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QMainWindow>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

// Catches the addresses the sheet asks the desktop to open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // QDesktopServices calls this by its name through the meta-object, so it has to stay a slot
    // called "open".
    void open(const QUrl& url) { urls.append(url); }
};

class TestAboutView : public QObject {
    Q_OBJECT

private slots:
    void versionText_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("text");
        QTest::newRow("application version") << QStringLiteral("0.1.0") << QStringLiteral("Version 0.1.0");
        // An application without a version falls back to 1.0 instead of showing a bare "Version".
        QTest::newRow("no version") << QString() << QStringLiteral("Version 1.0");
    }

    void versionText()
    {
        QFETCH(QString, version);
        QFETCH(QString, text);
        QCoreApplication::setApplicationVersion(version);
        AboutView sheet;
        QCOMPARE(sheet.versionLabel()->text(), text);
    }

    // Whatever Tab reaches marks itself in the desktop's focus colour: the link and OK.
    void everyTabStopShowsAFocusRing()
    {
        QMainWindow window;
        window.resize(600, 500);
        window.show();
        AboutView sheet(&window);
        sheet.open();
        // A widget holds the keyboard focus only in an active window, so hasFocus() below would
        // fail without this wait.
        QVERIFY(QTest::qWaitForWindowActive(&sheet));
        const QColor ring = sheet.palette().color(QPalette::Highlight);
        QStringList shown;
        for (QAbstractButton* button : sheet.findChildren<QAbstractButton*>()) {
            if (!(button->focusPolicy() & Qt::TabFocus) || !button->isVisible())
                continue;
            button->setFocus(Qt::TabFocusReason);
            QVERIFY(button->hasFocus());
            const QImage shot = button->grab().toImage();
            int marked = 0;
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x) {
                    const QColor c = shot.pixelColor(x, y);
                    // Adds 1 when the three channel differences sum to less than 60. For a ring of
                    // (48, 140, 198) the pixel (60, 150, 210) differs by 12 + 10 + 12 = 34 and
                    // counts, which allows for smoothed edges.
                    marked += qAbs(c.red() - ring.red()) + qAbs(c.green() - ring.green()) +
                                  qAbs(c.blue() - ring.blue()) <
                              60;
                }
            // One full line across the button is the least that passes. A ring round all four
            // sides has more, while a few stray pixels fall short.
            QVERIFY2(marked >= shot.width(),
                     qPrintable(QStringLiteral("\"%1\" shows no ring").arg(button->text())));
            shown.append(button->text());
        }
        // Without this the test would pass when Tab reached no button at all, as the loop would
        // check nothing.
        QVERIFY2(shown.contains(QStringLiteral("Website")), qPrintable(shown.join(QStringLiteral(", "))));
    }

    void iconOnlyWhenItExists()
    {
        AboutView withoutIcon(nullptr, QStringLiteral(":/no/such/icon.png"));
        QVERIFY(!withoutIcon.iconLabel());
        auto* layout = qobject_cast<QVBoxLayout*>(withoutIcon.scrollArea()->widget()->layout());
        // The name must be the very first item, so a missing icon leaves no gap above it.
        QCOMPARE(layout->itemAt(0)->layout()->itemAt(0)->widget(), withoutIcon.nameLabel());

        QTemporaryDir dir;
        // Twice the size at which the label has to show it, so the check of 80 by 80 proves that
        // the image is scaled.
        QImage image(160, 160, QImage::Format_ARGB32);
        image.fill(Qt::red);
        const QString path = dir.filePath(QStringLiteral("AppIcon.png"));
        QVERIFY(image.save(path));
        AboutView withIcon(nullptr, path);
        QVERIFY(withIcon.iconLabel());
        QCOMPARE(withIcon.iconLabel()->size(), QSize(80, 80));
        QCOMPARE(withIcon.width(), 320);
    }

    void okClosesTheSheetOnly()
    {
        QMainWindow window;
        window.show();
        // The window owns the sheet and deletes it when the test ends.
        auto* sheet = new AboutView(&window);
        QSignalSpy finished(sheet, &QDialog::finished);
        sheet->open();
        QTRY_VERIFY(sheet->isVisible());
        sheet->okButton()->click();
        QCOMPARE(finished.count(), 1);
        QVERIFY(!sheet->isVisible());
        QVERIFY(window.isVisible());
    }

    void returnPressesOk()
    {
        AboutView sheet;
        QSignalSpy accepted(&sheet, &QDialog::accepted);
        sheet.show();
        // The key goes to the sheet and not to the button, so it is the dialog that has to pass
        // Return on to OK.
        QTest::keyClick(&sheet, Qt::Key_Return);
        QCOMPARE(accepted.count(), 1);
    }

    void websiteOpensTheProductPage()
    {
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
        AboutView sheet;
        sheet.websiteButton()->click();
        // Removed before the comparison, because a failing QCOMPARE leaves the function and would
        // leave a destroyed catcher registered.
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QCOMPARE(catcher.urls, QList<QUrl>{QUrl(AboutView::websiteAddress())});
    }
};

QTEST_MAIN(TestAboutView)
#include "tst_aboutview.moc"
