#pragma once

#include "orvale/core/NotchSettings.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QToolButton;

// What the Remote and Director pages show below their switch while it is on: the QR code and
// the address with a copy button, or why the server is not running, then the "Advanced" group
// with the port field and the Restart button. The page owns the server and the host.
class ServerControls : public QWidget {
    Q_OBJECT
public:
    struct Hooks {
        // Both listeners are up.
        std::function<bool()> isRunning;
        // Why a listener is missing; empty when the server does not say.
        std::function<QString()> lastError;
        // What the copy button and the QR code carry for the shown address.
        std::function<QString(const QString& shownAddress)> sharedAddress;
        // The Restart button.
        std::function<void()> restart;
    };
    struct Options {
        NotchSettings::Key portKey = NotchSettings::Key::browserServerPort;
        // Leads the notice shown while the server is not running.
        QString notRunningTitle;
        // A line between the address and the "Advanced" group; none when empty.
        QString note;
    };

    ServerControls(NotchSettings& settings, Options options, Hooks hooks, QWidget* parent = nullptr);

    // This machine's address on the network; "localhost" without one.
    void setHost(const std::optional<QString>& host);
    QString host() const { return m_host; }

    // "http://" host ":" port, without anything secret.
    QString address() const;
    int port() const;

    // A port text is taken only as ASCII digits with at most one leading "+", from 1024 to 65534.
    static std::optional<int> acceptedPort(const QString& text);
    // Stores an accepted port; anything else is ignored without a word.
    void setPort(const QString& text);

    bool isAdvancedOpen() const;
    void setAdvancedOpen(bool open);

    // Builds the address, the QR code, the notice and the ports note again.
    void sync();

    QLabel* qrLabel() const { return m_qr; }
    QWidget* addressBox() const { return m_addressBox; }
    QLabel* addressLabel() const { return m_address; }
    QAbstractButton* copyButton() const { return m_copy; }
    QWidget* notRunningNotice() const { return m_notice; }
    QLabel* notRunningLabel() const { return m_noticeText; }
    QToolButton* advancedButton() const { return m_advancedButton; }
    QWidget* advancedContent() const { return m_advancedContent; }
    QLineEdit* portField() const { return m_portField; }
    QPushButton* restartButton() const { return m_restart; }
    QLabel* portsNote() const { return m_portsNote; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The constructor's steps: the address with its copy button, the "Advanced" group and its
    // port row, and the reactions to them.
    QWidget* buildAddressBox();
    QWidget* buildAdvanced();
    QLayout* buildPortBlock();
    void connectControls();
    void syncPortField();
    void copyAddress();

    NotchSettings& m_settings;
    Options m_options;
    Hooks m_hooks;
    QString m_host = QStringLiteral("localhost");
    bool m_advancedOpen = false;

    QLabel* m_qr = nullptr;
    QWidget* m_addressBox = nullptr;
    QLabel* m_address = nullptr;
    QAbstractButton* m_copy = nullptr;
    QWidget* m_notice = nullptr;
    QLabel* m_noticeText = nullptr;
    QWidget* m_noteRow = nullptr;
    QLabel* m_noteText = nullptr;
    QToolButton* m_advancedButton = nullptr;
    QWidget* m_advancedContent = nullptr;
    QLineEdit* m_portField = nullptr;
    QPushButton* m_restart = nullptr;
    QWidget* m_portsRow = nullptr;
    QLabel* m_portsNote = nullptr;
};
