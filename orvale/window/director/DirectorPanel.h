#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class NotchSettings;
class QLabel;
class QPushButton;
class QuilloraService;

// What the main window shows while director mode is on: where the director page is, as
// text and as a QR code, and whether a script is being read.
class DirectorPanel : public QWidget {
    Q_OBJECT
public:
    DirectorPanel(QuilloraService& service, NotchSettings& settings, QWidget* parent = nullptr);

    // The machine's facilities; tests hand in their own.
    struct Facilities {
        std::function<std::optional<QString>()> localIPAddress;
        std::function<std::optional<QImage>(const QString&)> qrCodeImage;
        std::function<void(const QString&)> copyToPasteboard;
    };
    void setFacilities(Facilities facilities);

    // The address shown as text, "http://IP:PORT"; none without a local IPv4 address, or
    // while director mode is on and its server failed to start.
    std::optional<QString> directorAddress() const;
    // The address that is copied and put in the QR code: the shown one with the access
    // token in its fragment, which browsers never send to the server.
    std::optional<QString> directorAccessAddress() const;

    QLabel* statusLabel() const { return m_status; }
    // Why the director server is not running while director mode is on; hidden otherwise.
    QLabel* failureLabel() const { return m_failure; }
    QLabel* addressLabel() const { return m_address; }
    QLabel* qrLabel() const { return m_qr; }
    QPushButton* copyButton() const { return m_copy; }
    QPushButton* settingsButton() const { return m_settingsButton; }

    // Rebuilds the address, the QR code and the status line.
    void refresh();

signals:
    // "Open Settings": the window presents its settings sheet.
    void openSettingsRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // A wrapped text in a centred column gets the width it prefers and the height for another;
    // the failure takes the column's width, up to its limit, and the height that width needs.
    void fitFailure();
    void updateStatus();
    bool serverFailed() const;
    void copyAddress();

    QuilloraService& m_service;
    NotchSettings& m_settings;
    Facilities m_facilities;
    QLabel* m_symbol = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_failure = nullptr;
    QLabel* m_qr = nullptr;
    QWidget* m_addressRow = nullptr;
    QLabel* m_address = nullptr;
    QPushButton* m_copy = nullptr;
    QPushButton* m_settingsButton = nullptr;
};
