#pragma once

#include <QtGlobal>

// A range of a page's text in UTF-16 code units, as the window and its editor exchange them.
struct EditorRange {
    qint64 location = 0;
    qint64 length = 0;

    qint64 end() const { return location + length; }
    friend bool operator==(const EditorRange&, const EditorRange&) = default;
};
