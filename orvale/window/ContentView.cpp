#include "orvale/window/ContentView.h"

ContentView::ContentView(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("orvale"));
    resize(900, 600);
}
