// A stand-in for a presentation program in the presenter journeys: a window of another program
// that goes full screen when asked (--fullscreen) and prints its X window id once it is on the
// screen, then the name of every key it receives, one a line.
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QWidget>
#include <QWindow>

#include <cstdio>

namespace {

class SlidesWindow : public QWidget {
public:
    SlidesWindow()
    {
        setWindowTitle(QStringLiteral("orvale-test-slides"));
        QPalette dark = palette();
        dark.setColor(QPalette::Window, QColor(20, 40, 90));
        setPalette(dark);
        setAutoFillBackground(true);
        resize(480, 320);
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        QWidget::showEvent(event);
        if (m_told)
            return;
        m_told = true;
        std::printf("window %llu\n", static_cast<unsigned long long>(winId()));
        std::fflush(stdout);
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        std::printf("key %s\n", qPrintable(QKeySequence(event->key()).toString()));
        std::fflush(stdout);
    }

private:
    bool m_told = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    SlidesWindow slides;
    if (app.arguments().contains(QStringLiteral("--fullscreen")))
        slides.showFullScreen();
    else
        slides.show();
    return app.exec();
}
