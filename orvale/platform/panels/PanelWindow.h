#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

// The kinds of overlay panel. Every panel is a frameless, stay-on-top window that
// bypasses the window manager (override-redirect on X11), so it sits at an exact place on
// every workspace above full-screen windows.
enum class PanelKind { pinned, floating, followingPointer, stopButton, fullScreen, externalDisplay };

// One overlay panel hosting one view that fills it. The pinned, floating and full-screen
// panels take the keyboard on a click so that Esc reaches the application; the
// pointer-following panel and the stop button never do. A session's panel takes it once
// when the prompter opens (takeKeyboard), since the main window that had it is hidden.
class PanelWindow : public QWidget {
    Q_OBJECT
public:
    explicit PanelWindow(PanelKind kind, QWidget* parent = nullptr);
    ~PanelWindow() override;

    PanelKind kind() const { return m_kind; }
    // Takes ownership of the view and makes it fill the panel.
    void setContent(QWidget* view);
    QWidget* content() const { return m_content; }

    // Show and raise without taking focus.
    void bringToFront();
    // From then on raised again whenever another program's window comes above it (a reading's
    // panels: the prompter stays above every window, full-screen ones included).
    void keepAboveOthers();
    // The keyboard goes to this panel, now or as soon as it is mapped (the pointer-following
    // panel, which takes no input, refuses it).
    void takeKeyboard();
    // Hides the panel and schedules its deletion: a panel is never shown again.
    void orderOutAndDelete();

    // Whether translucent parts really show what lies behind the panel.
    bool isTranslucent() const { return m_translucent; }
    // The floating panel's own move and edge resize.
    void setMovableByBackground(bool movable) { m_movable = movable; }
    bool takesFocusOnClick() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    enum class Drag { none, move, resizeRight, resizeBottom, resizeCorner };
    Drag dragAt(const QPointF& local) const;
    void focusWhenExposed();
    void keyboardMoved(QWindow* focus);

    PanelKind m_kind;
    QPointer<QWidget> m_content;
    bool m_translucent = false;
    bool m_movable = false;
    bool m_wantsKeyboard = false;
    QElapsedTimer m_keyboardTaken;
    Drag m_drag = Drag::none;
    QPointF m_dragStartGlobal;
    QRect m_dragStartGeometry;
};
