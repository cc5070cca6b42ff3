/*
 * Answers questions about screens and the pointer from Qt's live application state, storing no
 * list between calls. screens() and mainScreenIndex() each fetch the list again, so an index is
 * only good for a list taken while the screens stay the same.
 */
#include "orvale/platform/panels/ScreenSource.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

quint32 displayID(const QString& name, const QString& manufacturer, const QString& model,
                  const QString& serialNumber)
{
    quint32 hash = 2166136261u;
    const auto feed = [&hash](const QString& field) {
        const QByteArray bytes = field.toUtf8();
        for (const char c : bytes) {
            // The cast keeps a byte above 0x7f, as in any non-ASCII UTF-8 name, from being
            // sign-extended into the upper bits of the hash.
            hash ^= quint8(c);
            hash *= 16777619u;
        }
    };
    // A separator keeps ("ab", "c") apart from ("a", "bc").
    const QString fields[] = {name, manufacturer, model, serialNumber};
    bool first = true;
    for (const QString& field : fields) {
        if (!first) {
            hash ^= 0x1fu;
            hash *= 16777619u;
        }
        // Cleared even when the field is empty, so an empty name still gets its separator before
        // the maker.
        first = false;
        feed(field);
    }
    return hash == 0 ? 1u : hash;
}

quint32 displayID(const QScreen* screen)
{
    if (!screen)
        return 0;
    return displayID(screen->name(), screen->manufacturer(), screen->model(), screen->serialNumber());
}

ScreenInfo screenInfo(const QScreen* screen)
{
    ScreenInfo info;
    if (!screen)
        return info;
    info.id = displayID(screen);
    info.frame = QRectF(screen->geometry());
    info.available = QRectF(screen->availableGeometry());
    // With neither maker nor model the join is a lone space, which trims to nothing and lets the
    // output's name stand in.
    const QString model = QStringList{screen->manufacturer(), screen->model()}.join(u' ').trimmed();
    info.name = model.isEmpty() ? screen->name() : model;
    return info;
}

ScreenSource& ScreenSource::system()
{
    static QtScreenSource source;
    return source;
}

QList<ScreenInfo> QtScreenSource::screens() const
{
    QList<ScreenInfo> list;
    const QList<QScreen*> all = QGuiApplication::screens();
    list.reserve(all.size());
    for (const QScreen* screen : all)
        list.append(screenInfo(screen));
    return list;
}

std::optional<int> QtScreenSource::mainScreenIndex() const
{
    const QList<QScreen*> all = QGuiApplication::screens();
    QScreen* main = nullptr;
    if (QWindow* focus = QGuiApplication::focusWindow())
        main = focus->screen();
    if (!main)
        main = QGuiApplication::primaryScreen();
    // With no screens at all, main is still null and indexOf gives -1, which becomes no index.
    const int index = int(all.indexOf(main));
    if (index < 0)
        return std::nullopt;
    return index;
}

QPointF QtScreenSource::pointerPosition() const
{
    return QPointF(QCursor::pos());
}
