#pragma once

#include <QByteArray>
#include <QStringList>

#include <optional>
#include <variant>

// The bytes of a document: a JSON array with the text of every page, in order.
struct DocumentFormat {
    static QByteArray encode(const QStringList& pages);
    enum class Failure {
        notAnArrayOfStrings,
        // A page holds a control character other than tab, LF or CR.
        controlCharacter,
        // A page holds half of a surrogate pair, which no text can hold.
        loneSurrogate,
    };
    // The pages, or why the bytes are not a document.
    static std::variant<QStringList, Failure> read(const QByteArray& bytes);
    // The pages, or nothing when the bytes are not a document.
    static std::optional<QStringList> decode(const QByteArray& bytes);
};
