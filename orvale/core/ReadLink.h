#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// An orvale://read?text=… link: the text it asks to read.
struct ReadLink {
    // The first "text" item of the query, fully decoded; nothing when the URL is not such a link
    // or the text is empty.
    static std::optional<QString> textToRead(const QUrl& url);
};
