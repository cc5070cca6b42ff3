#pragma once

#include "orvale/core/SettingsOptions.h"

#include <QString>
#include <QStringList>

#include <optional>

// A reading run by a remote director. It reads from a one-page script of its own, so the
// user's pages, their file and their saved state are never touched by it: nothing of the
// director's text can reach the user's document, and nothing the user wrote is set aside.
// What it does set aside is the listening mode in force before it began (it forces word
// tracking), given back at its end.
class DirectorSession {
public:
    DirectorSession(ListeningMode modeBefore, const QString& text);

    const QString& text() const { return m_text; }
    // A new text from the director; the mode set aside stays the one from before the first.
    void setText(const QString& text) { m_text = text; }
    // The mode to put back at the end; none once Reset All has dropped it.
    std::optional<ListeningMode> modeToRestore() const { return m_modeBefore; }
    void forgetListeningMode() { m_modeBefore.reset(); }
    // It took the prompter over from the user's own reading, whose end is then this one's.
    bool replacedReading() const { return m_replacedReading; }
    void setReplacedReading() { m_replacedReading = true; }

private:
    std::optional<ListeningMode> m_modeBefore;
    bool m_replacedReading = false;
    QString m_text;
};
