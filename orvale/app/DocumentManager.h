#pragma once

#include "orvale/core/DocumentCaps.h"

#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>

class Prompts;
class QWidget;
class ScriptModel;

// The document operations over the user's script: save, save as, open, import of speaker
// notes and the unsaved-changes question that guards everything replacing the pages. Alerts
// and panels go through the prompts and are parented to the widget handed in. Main thread only.
class DocumentManager : public QObject {
    Q_OBJECT
public:
    explicit DocumentManager(ScriptModel& script, QObject* parent = nullptr);
    ~DocumentManager() override;

    // The questions and alerts; dialogs unless tests hand in their own.
    void setPrompts(std::shared_ptr<Prompts> prompts);
    Prompts& prompts();

    // Where saved and opened documents are recorded as recent; the desktop's list unless
    // tests hand in their own.
    void setRecentDocuments(std::function<void(const QString& path)> record);

    // True once the pages are written; a failure has shown its alert.
    bool saveFile(const QUrl& location, QWidget* parent = nullptr);
    void saveFileAs(QWidget* parent = nullptr);
    void openDocument(QWidget* parent = nullptr);
    // Asks nothing: callers that must guard unsaved changes ask first.
    void openFile(const QUrl& location, QWidget* parent = nullptr);
    // Reads the speaker notes off the main thread and replaces the pages with them.
    // A failure is shown in an alert, or handed to `onFailure` when the caller shows it itself.
    void importPresentation(const QUrl& location, QWidget* parent = nullptr,
                            std::function<void(const QString& description)> onFailure = {});
    // True when the caller may go on replacing the pages.
    bool confirmUnsavedChanges(QWidget* parent = nullptr);

    // The name a document is saved under: it always ends in ".orvale", in any case of letters,
    // so that the Open panel and the file manager know it.
    static QString withDocumentExtension(const QString& path);
    // Where the Open and Save panels start: the current document's folder, else the user's
    // documents folder (the home folder when there is none).
    QString panelFolder() const;

    // Documents past the caps are refused, larger ones rather than read whole.
    static constexpr qint64 maxDocumentBytes = DocumentCaps::maxDocumentBytes;
    static constexpr qint64 maxParagraphCharacters = DocumentCaps::maxParagraphCharacters;

private:
    ScriptModel& m_script;
    std::shared_ptr<Prompts> m_prompts;
    std::function<void(const QString& path)> m_recordRecent;
};
