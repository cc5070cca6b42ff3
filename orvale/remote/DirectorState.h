#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <tuple>

// The state sent to an authenticated director, fields in wire order.
struct DirectorState {
    QStringList words;
    qint64 highlightedCharCount = 0;
    qint64 totalCharCount = 0;
    bool isActive = false;
    bool isDone = false;
    bool isListening = false;
    QString fontColor;
    QString cueColor;
    QString lastSpokenText;
    QVector<double> audioLevels;

    // The keys on the wire, in their order, and the fields they name.
    static constexpr std::array keys{"words",          "highlightedCharCount", "totalCharCount", "isActive",
                                     "isDone",         "isListening",          "fontColor",      "cueColor",
                                     "lastSpokenText", "audioLevels"};
    auto fields() const
    {
        return std::tie(words, highlightedCharCount, totalCharCount, isActive, isDone, isListening, fontColor,
                        cueColor, lastSpokenText, audioLevels);
    }

    // What the director is sent when a session ends.
    static DirectorState inactive();
    bool operator==(const DirectorState&) const = default;
};
