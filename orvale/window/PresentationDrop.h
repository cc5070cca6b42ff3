#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <optional>

class QuilloraService;
class QWidget;

// The road of a file dropped on the editor pane: a PowerPoint presentation becomes the document,
// one page per slide with speaker notes; a Keynote file is refused with advice; anything else is
// refused as unsupported. Refusals and failed imports are reported through alertRequested.
class PresentationDrop : public QObject {
    Q_OBJECT
public:
    enum class DroppedFileKind { none, keynote, presentation, unsupported };

    // `window` parents the unsaved-changes question; it is held weakly.
    PresentationDrop(QuilloraService& service, QWidget* window, QObject* parent = nullptr);

    static DroppedFileKind sortDroppedFile(const std::optional<QUrl>& url);

    // The drop action: true when the drop is taken. Only the first item is used; the rest of the
    // work runs on the next turn, so that the drag exchange ends before any question or alert.
    bool performDrop(const QList<QUrl>& urls);

signals:
    void alertRequested(const QString& title, const QString& message);

private:
    void handleDroppedFile(const std::optional<QUrl>& url);
    void showKeynoteRefusal();
    void showUnsupportedFile();
    void beginPresentationImport(const QUrl& url);
    void failPresentationImport(const QString& description);

    QuilloraService& m_service;
    QPointer<QWidget> m_window;
};
