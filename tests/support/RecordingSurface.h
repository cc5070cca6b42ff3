#pragma once

#include "orvale/app/PromptSurface.h"
#include "orvale/app/ReadingOverlay.h"

#include <QStringList>

#include <functional>
#include <optional>

namespace testsupport {

// What a stand-in surface was told. Each call is a line "<name>.<call> <text> next=<0|1>"
// ("<name>.end" for an end), kept here and, when given, in a journal shared with others so
// that the order across them can be checked.
struct SurfaceRecord {
    SurfaceRecord(QString name, QStringList* journal) : name(std::move(name)), journal(journal) {}
    void record(const QString& call, const PublishedPage* page = nullptr);

    QString name;
    QStringList* journal;
    QStringList calls;
    // The text of every reading begun here.
    QStringList shown;
    // The page last given; absent once the reading has ended.
    std::optional<PublishedPage> page;
};

// A surface that shows nothing and records what it was told.
class RecordingSurface : public PromptSurface, public SurfaceRecord {
public:
    explicit RecordingSurface(QString name = QStringLiteral("surface"), QStringList* journal = nullptr)
        : SurfaceRecord(std::move(name), journal)
    {
    }
    void begin(const PublishedPage& page) override;
    void turnTo(const PublishedPage& page) override;
    void revise(const PublishedPage& page) override;
    void end() override;
};

// An overlay that opens no panel and records what it was told; its listening is a flag. A
// dismissal closes it at once, where the real one waits for its teardown.
class RecordingOverlay : public ReadingOverlay, public SurfaceRecord {
public:
    explicit RecordingOverlay(QString name = QStringLiteral("overlay"), QStringList* journal = nullptr)
        : SurfaceRecord(std::move(name), journal)
    {
    }
    void begin(const PublishedPage& page) override;
    void turnTo(const PublishedPage& page) override;
    void revise(const PublishedPage& page) override;
    void end() override { record(QStringLiteral("end")); }

    void setOnClosed(std::function<void()> onClosed) override { m_onClosed = std::move(onClosed); }
    void setPageNavigator(std::function<void()> advanceToNextPage,
                          std::function<void(qint64)> goToPage) override;
    // Closes the open reading, if any; the closing callback runs for it once.
    void dismiss() override;
    bool isDismissing() const override { return dismissing; }
    bool isListening() const override { return listening; }
    void pauseListening() override;
    void resumeListening() override;

    // The page moves the service installed, as the overlay's page button would call them.
    std::function<void()> advanceToNextPage;
    std::function<void(qint64)> goToPage;
    bool listening = false;
    bool dismissing = false;
    int dismissals = 0;

private:
    std::function<void()> m_onClosed;
    bool m_open = false;
};

} // namespace testsupport
