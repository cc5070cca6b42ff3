/*
 * Completes a set of sources for the settings sheet: a member the caller left empty gets the
 * system's implementation, and one that is set passes through unchanged. The default reset
 * question is a modal box, and the default preview is built over whichever screen source was
 * settled first, so the screens must be filled in before the preview factory.
 */
#include "orvale/settings/SettingsSources.h"

#include "orvale/app/NetworkAddress.h"
#include "orvale/platform/panels/ScreenSource.h"
#include "orvale/platform/speech/SpeechEngine.h"
#include "orvale/settings/NotchPreviewController.h"

#include <QMessageBox>
#include <QPushButton>

namespace {

bool askReset(QWidget* parent)
{
    QMessageBox box(parent);
    box.setIcon(QMessageBox::Warning);
    // The title is the box's own text: a window manager cuts a title the narrow box cannot hold.
    box.setText(QObject::tr("Reset All Settings?"));
    box.setInformativeText(QObject::tr("This will restore all settings to their defaults."));
    QPushButton* cancel = box.addButton(QObject::tr("Cancel"), QMessageBox::RejectRole);
    QPushButton* reset = box.addButton(QObject::tr("Reset"), QMessageBox::DestructiveRole);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    // Escape counts as Cancel, so only a press of Reset gives true.
    return box.clickedButton() == reset;
}

} // namespace

SettingsSources SettingsSources::withDefaults() const
{
    SettingsSources filled = *this;
    if (!filled.screens)
        filled.screens = &ScreenSource::system();
    if (!filled.microphones)
        filled.microphones = [] { return AudioInputDevice::availableInputDevices(); };
    if (!filled.speechLocales)
        filled.speechLocales = [] {
            return makeSystemSpeechBackend(QStringLiteral("settings"))->supportedLocales();
        };
    if (!filled.localIPAddress)
        filled.localIPAddress = [] { return ::localIPAddress(); };
    if (!filled.confirmReset)
        filled.confirmReset = askReset;
    if (!filled.makePreview) {
        // The lambda copies the pointer, not the struct, so it outlives `filled`; the ScreenSource
        // itself must live as long as the factory is used.
        ScreenSource* screens = filled.screens;
        filled.makePreview = [screens]() -> std::unique_ptr<PreviewControl> {
            return std::make_unique<NotchPreviewController>(*screens);
        };
    }
    return filled;
}
