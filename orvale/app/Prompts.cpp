#include "orvale/app/Prompts.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

void DialogPrompts::alert(QWidget* parent, AlertStyle style, const QString& message,
                          const QString& informativeText)
{
    QMessageBox box(style == AlertStyle::warning ? QMessageBox::Warning : QMessageBox::Information, QString(),
                    message, QMessageBox::Ok, parent);
    // Descriptions come from files and the system: never markup.
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(informativeText);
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
    box.setDefaultButton(save);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == save)
        return UnsavedAnswer::save;
    if (box.clickedButton() == discard)
        return UnsavedAnswer::discard;
    return UnsavedAnswer::cancel;
}

std::optional<QString> DialogPrompts::askSaveLocation(QWidget* parent, const QString& proposedName)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("orvale document (*.orvale)"));
    dialog.setDefaultSuffix(QStringLiteral("orvale"));
    dialog.selectFile(proposedName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

std::optional<QString> DialogPrompts::askOpenLocation(QWidget* parent)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(QStringLiteral("Documents and presentations (*.orvale *.key *.pptx *.KEY *.PPTX)"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}
