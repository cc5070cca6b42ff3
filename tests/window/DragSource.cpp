// A stand-in for a file manager in the drop journey: a small window that starts a drag of the files
// named on its command line as soon as a mouse button is pressed on it, and exits when the drag ends.
// With --text it drags the text that follows instead, and with --nothing data without any format.
#include <QApplication>
#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

#include <cstdio>
#include <functional>

namespace {

class DragSource : public QLabel {
public:
    explicit DragSource(std::function<void(QMimeData&)> fill) : m_fill(std::move(fill))
    {
        setWindowTitle(QStringLiteral("orvale-drag-source"));
        setText(QStringLiteral("drag me"));
        setAlignment(Qt::AlignCenter);
        resize(160, 120);
    }

protected:
    void mousePressEvent(QMouseEvent*) override
    {
        auto* data = new QMimeData;
        m_fill(*data);
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        const Qt::DropAction action = drag->exec(Qt::CopyAction);
        std::printf("%s\n", action == Qt::CopyAction ? "taken" : "refused");
        std::fflush(stdout);
        QApplication::quit();
    }

private:
    std::function<void(QMimeData&)> m_fill;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    std::function<void(QMimeData&)> fill;
    if (arguments.value(0) == QLatin1String("--text")) {
        fill = [text = arguments.mid(1).join(QLatin1Char(' '))](QMimeData& data) { data.setText(text); };
    } else if (arguments.value(0) == QLatin1String("--nothing")) {
        fill = [](QMimeData&) {};
    } else {
        QList<QUrl> urls;
        for (const QString& path : arguments)
            urls.append(QUrl::fromLocalFile(path));
        fill = [urls](QMimeData& data) { data.setUrls(urls); };
    }
    DragSource source(fill);
    source.move(0, 0);
    source.show();
    return app.exec();
}
