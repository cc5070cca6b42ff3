#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <tuple>

// The state sent to every viewer, fields in wire order.
struct BrowserState {
    QStringList words;
    qint64 highlightedCharCount = 0;
    qint64 totalCharCount = 0;
    QVector<double> audioLevels;
    bool isListening = false;
    bool isDone = false;
    QString fontColor;
    QString cueColor;
    bool hasNextPage = false;
    bool isActive = false;
    bool highlightWords = true;
    QString lastSpokenText;

    // The keys on the wire, in their order, and the fields they name.
    static constexpr std::array keys{"words",          "highlightedCharCount",
                                     "totalCharCount", "audioLevels",
                                     "isListening",    "isDone",
                                     "fontColor",      "cueColor",
                                     "hasNextPage",    "isActive",
                                     "highlightWords", "lastSpokenText"};
    auto fields() const
    {
        return std::tie(words, highlightedCharCount, totalCharCount, audioLevels, isListening, isDone,
                        fontColor, cueColor, hasNextPage, isActive, highlightWords, lastSpokenText);
    }

    // What every viewer is sent when a session ends.
    static BrowserState inactive();
    bool operator==(const BrowserState&) const = default;
};
