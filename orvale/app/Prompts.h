#pragma once

#include <QString>

#include <optional>

class QWidget;

// The questions and alerts of the document operations. Tests hand in a scripted fake.
class Prompts {
public:
    enum class AlertStyle { warning, informational };
    enum class UnsavedAnswer { save, discard, cancel };

    virtual ~Prompts() = default;

    // A question or alert runs a loop of its own over the window it belongs to; sheets do not.
    static void markAsQuestion(QWidget& dialog);
    static bool isQuestion(const QWidget& window);

    // A modal alert with one default button.
    virtual void alert(QWidget* parent, AlertStyle style, const QString& message,
                       const QString& informativeText) = 0;
    // The unsaved-changes question; any way of closing it but Save or Discard is cancel.
    virtual UnsavedAnswer askUnsavedChanges(QWidget* parent) = 0;
    // A save panel for an orvale document proposing `proposedName` in `folder`; blocks until answered.
    virtual std::optional<QString> askSaveLocation(QWidget* parent, const QString& proposedName,
                                                   const QString& folder) = 0;
    // The open panel for documents and presentations, showing `folder`; blocks until answered.
    virtual std::optional<QString> askOpenLocation(QWidget* parent, const QString& folder) = 0;
};

// Prompts on QMessageBox and QFileDialog, window-modal on the window handed in.
class DialogPrompts final : public Prompts {
public:
    void alert(QWidget* parent, AlertStyle style, const QString& message,
               const QString& informativeText) override;
    UnsavedAnswer askUnsavedChanges(QWidget* parent) override;
    std::optional<QString> askSaveLocation(QWidget* parent, const QString& proposedName,
                                           const QString& folder) override;
    std::optional<QString> askOpenLocation(QWidget* parent, const QString& folder) override;
};
