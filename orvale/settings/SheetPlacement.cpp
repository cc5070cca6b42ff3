/*
 * Computes a purely vertical move, and a smaller height where needed, from rectangles alone,
 * trying the full height below the preview first, then a reduced one, then the bottom of the
 * screen.
 */
#include "orvale/settings/SheetPlacement.h"

#include <algorithm>

std::optional<SheetPlacement::Move> SheetPlacement::clearOf(const Sheet& sheet, const QRect& covered,
                                                            const QRect& available)
{
    if (covered.isEmpty() || !sheet.frame.intersects(covered.adjusted(0, 0, 0, gap)))
        return std::nullopt;
    const int sheetHeight = sheet.frame.height() - sheet.frameExtraHeight;
    const int below = covered.bottom() + 1 + gap;
    // QRect::bottom() is the last row inside, hence the + 1. A preview over rows 0 to 199 gives
    // below = 208; on a screen 800 high with a frame of 30, 562 remain, enough for a sheet of 500.
    // At a screen height of 700 the sheet shrinks to 462.
    const int room = available.bottom() + 1 - below - sheet.frameExtraHeight;
    Move move;
    if (room >= sheetHeight) {
        move.by = QPoint(0, below - sheet.frame.top());
        return move;
    }
    if (room >= sheet.minimumHeight) {
        move.by = QPoint(0, below - sheet.frame.top());
        move.height = room;
        return move;
    }
    // No room below: the least sheet at the bottom of the screen.
    move.height = sheet.minimumHeight;
    // The max keeps the sheet's top edge on a screen too low even for the least height.
    const int top =
        std::max(available.top(), available.bottom() + 1 - sheet.frameExtraHeight - sheet.minimumHeight);
    move.by = QPoint(0, top - sheet.frame.top());
    return move;
}
