/*
 * Puts the document questions to the user through Qt's message boxes and file panels and turns
 * each reply into a plain value. Every dialog lives on the stack, passes through belongTo() for
 * its question mark and modality, and blocks in exec() until it is answered. A cancelled file
 * panel comes back as an empty optional, a dismissed question as cancel. A save name is completed
 * twice: in the dialog's own accept(), and again on the path it returns.
 */
#include "orvale/app/Prompts.h"

#include "orvale/app/DocumentManager.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QVariant>

namespace {

// QFileDialog adds its default suffix only to names without a dot ("Q3.final" stays so). The
// name is completed before the dialog accepts it, so that its overwrite question is about the
// file that will be written.
class DocumentSaveDialog final : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    void accept() override
    {
        const QStringList files = selectedFiles();
        // A folder is left alone, because the base accept() then moves into it rather than
        // finishing with a file name.
        if (files.size() == 1 && !QFileInfo(files.first()).isDir()) {
            const QString named = DocumentManager::withDocumentExtension(files.first());
            if (named != files.first())
                selectFile(named);
        }
        QFileDialog::accept();
    }
};

constexpr const char* questionProperty = "orvaleQuestion";

// Over its window, as the sheets are; apart only when there is no window to belong to.
void belongTo(QWidget& dialog, QWidget* parent)
{
    // The mark is set with or without a parent, so isQuestion() also recognises a dialog that
    // belongs to no window.
    Prompts::markAsQuestion(dialog);
    if (parent)
        dialog.setWindowModality(Qt::WindowModal);
}

} // namespace

void Prompts::markAsQuestion(QWidget& dialog)
{
    dialog.setProperty(questionProperty, true);
}

bool Prompts::isQuestion(const QWidget& window)
{
    // A window that was never marked has no such property, and the invalid QVariant reads as
    // false.
    return window.property(questionProperty).toBool();
}

void DialogPrompts::alert(QWidget* parent, AlertStyle style, const QString& message,
                          const QString& informativeText)
{
    QMessageBox box(style == AlertStyle::warning ? QMessageBox::Warning : QMessageBox::Information, QString(),
                    message, QMessageBox::Ok, parent);
    // Descriptions come from files and the system: never markup.
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(informativeText);
    belongTo(box, parent);
    box.exec();
}

Prompts::UnsavedAnswer DialogPrompts::askUnsavedChanges(QWidget* parent)
{
    QMessageBox box(QMessageBox::Warning, QString(), QStringLiteral("You have unsaved changes"),
                    QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(QStringLiteral("Do you want to save your changes before opening another file?"));
    QPushButton* save = box.addButton(QStringLiteral("Save"), QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton(QStringLiteral("Discard"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    // Unless the focus is moved, Return saves; Escape and the window's close button count as
    // Cancel.
    box.setDefaultButton(save);
    box.setEscapeButton(cancel);
    belongTo(box, parent);
    box.exec();
    // The clicked button is compared by pointer, because the value exec() returns is opaque for
    // custom buttons.
    if (box.clickedButton() == save)
        return UnsavedAnswer::save;
    if (box.clickedButton() == discard)
        return UnsavedAnswer::discard;
    return UnsavedAnswer::cancel;
}

std::optional<QString> DialogPrompts::askSaveLocation(QWidget* parent, const QString& proposedName,
                                                      const QString& folder)
{
    DocumentSaveDialog dialog(parent, QString(), folder);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("orvale document (*.orvale)"));
    dialog.setDefaultSuffix(QStringLiteral("orvale"));
    // A bare name resolves against the folder given to the constructor above.
    dialog.selectFile(proposedName);
    belongTo(dialog, parent);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const QString chosen = dialog.selectedFiles().constFirst();
    // A desktop's own dialog asked about the name as typed, not about the completed one.
    const QString named = DocumentManager::withDocumentExtension(chosen);
    // Asked only when the completion changed the name; the dialog itself asks about an unchanged
    // one, and a second question would repeat it.
    if (named != chosen && QFileInfo::exists(named)) {
        QMessageBox box(
            QMessageBox::Question, QString(),
            QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(QFileInfo(named).fileName()),
            QMessageBox::Yes | QMessageBox::No, parent);
        box.setTextFormat(Qt::PlainText);
        belongTo(box, parent);
        // No and Escape both abandon the whole save; the file panel is not shown again.
        if (box.exec() != QMessageBox::Yes)
            return std::nullopt;
    }
    return named;
}

std::optional<QString> DialogPrompts::askOpenLocation(QWidget* parent, const QString& folder)
{
    QFileDialog dialog(parent, QString(), folder);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // Both spellings are listed for file panels that match name filters by case.
    dialog.setNameFilter(QStringLiteral("Documents and presentations (*.orvale *.key *.pptx *.KEY *.PPTX)"));
    belongTo(dialog, parent);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}
