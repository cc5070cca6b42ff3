#pragma once

#include <QPoint>
#include <QRect>

#include <optional>

// Where the settings sheet goes while the live preview is up, so that its controls stay in
// sight: below the preview where the screen has room, as tall as the room allows down to its
// least height; where even that does not fit, as low on the screen as it goes, so the preview
// covers as little of it as it can.
struct SheetPlacement {
    struct Sheet {
        // The sheet's window on the screen, its frame included.
        QRect frame;
        // The frame's height beyond the sheet's own.
        int frameExtraHeight = 0;
        int minimumHeight = 0;
    };
    struct Move {
        // How far the sheet, with its window, moves.
        QPoint by;
        // The sheet's own height when it must be lower to fit.
        std::optional<int> height;
    };
    static constexpr int gap = 8;

    // Nothing when the sheet is clear of the preview's drawn area `covered` already.
    static std::optional<Move> clearOf(const Sheet& sheet, const QRect& covered, const QRect& available);
};
