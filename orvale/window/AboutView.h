#pragma once

#include <QDialog>

class QLabel;
class QAbstractButton;
class QScrollArea;

// The about sheet: icon, name and version, a sentence about the program, a link to its web
// page, credits and OK. Holds no state; OK dismisses it.
class AboutView : public QDialog {
    Q_OBJECT
public:
    // `iconPath` names the application icon among the resources; without it the sheet
    // shows no icon.
    explicit AboutView(QWidget* parent = nullptr, const QString& iconPath = defaultIconPath());

    static QString defaultIconPath();
    // "Version " and the application's version, "1.0" when it has none.
    static QString versionText();
    static QString websiteAddress();

    QLabel* iconLabel() const { return m_icon; }
    QLabel* nameLabel() const { return m_name; }
    QLabel* versionLabel() const { return m_version; }
    QAbstractButton* websiteButton() const { return m_website; }
    QAbstractButton* okButton() const { return m_ok; }
    // Holds the content at its full size; it scrolls where the screen has less room.
    QScrollArea* scrollArea() const { return m_scroll; }

    void dismiss() { accept(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLabel* m_icon = nullptr;
    QLabel* m_name = nullptr;
    QLabel* m_version = nullptr;
    QAbstractButton* m_website = nullptr;
    QAbstractButton* m_ok = nullptr;
    QScrollArea* m_scroll = nullptr;
};
