#pragma once

#include <QMainWindow>

// The script window.
class ContentView : public QMainWindow {
    Q_OBJECT
public:
    explicit ContentView(QWidget* parent = nullptr);
};
