#pragma once

#include <QByteArray>
#include <QStringList>

#include <optional>

// The bytes of a document: a JSON array with the text of every page, in order.
struct DocumentFormat {
    static QByteArray encode(const QStringList& pages);
    // The pages, or nothing when the bytes are not such an array of strings.
    static std::optional<QStringList> decode(const QByteArray& bytes);
};
