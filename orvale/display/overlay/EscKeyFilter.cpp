#include "orvale/display/overlay/EscKeyFilter.h"

#include <QCoreApplication>
#include <QKeyEvent>

EscKeyFilter::EscKeyFilter(std::function<void()> onEscape, QObject* parent)
    : QObject(parent), m_onEscape(std::move(onEscape))
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

EscKeyFilter::~EscKeyFilter()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool EscKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    // A key press passes the filter once per hop (window, then focus widget); consuming it
    // at the first hop makes Esc act once.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        if (m_onEscape)
            m_onEscape();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
