// The orvale:// link parser on arbitrary launch arguments, as they come from the command line, the file
// manager or D-Bus: every argument becomes exactly one address, a link yields either nothing or a non-empty
// text, and any text written into a link by percent-encoding reads back exactly.
#include "FuzzSupport.h"
#include "orvale/app/LaunchArguments.h"
#include "orvale/core/ReadLink.h"

namespace {

bool holdsNoncharacter(const QString& text)
{
    for (const char32_t codePoint : text.toUcs4()) {
        if (QChar::isNonCharacter(codePoint))
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString argument = QString::fromUtf8(fuzz::bytes(data, size));
    const LaunchArguments launch = LaunchArguments::parse({argument}, QStringLiteral("/nonexistent"));
    const bool option = argument.isEmpty() || argument.startsWith(QLatin1Char('-'));
    FUZZ_ASSERT(launch.urls.size() == (option ? 0 : 1));
    for (const QUrl& url : launch.urls) {
        // What another instance is handed over D-Bus reads as the same link.
        const QUrl handedOver(url.toString(QUrl::FullyEncoded));
        const std::optional<QString> text = ReadLink::textToRead(url);
        const std::optional<QString> received = ReadLink::textToRead(handedOver);
        FUZZ_ASSERT(received.has_value() == text.has_value());
        FUZZ_ASSERT(holdsNoncharacter(argument) || holdsNoncharacter(text.value_or(QString())) ||
                    received == text);
        FUZZ_ASSERT(!text || !text->isEmpty());
    }

    if (!argument.isEmpty()) {
        const QString link =
            QStringLiteral("orvale://read?text=") + QString::fromLatin1(QUrl::toPercentEncoding(argument));
        FUZZ_ASSERT(LaunchArguments::isUrl(link));
        const std::optional<QString> text = ReadLink::textToRead(QUrl(link));
        FUZZ_ASSERT(text.has_value());
        FUZZ_ASSERT(holdsNoncharacter(argument) || *text == argument);
    }
    return 0;
}
