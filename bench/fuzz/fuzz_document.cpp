// The document reader on arbitrary bytes: it ends, and what it accepts is written back as a document that
// reads as the same pages.
#include "FuzzSupport.h"
#include "orvale/core/DocumentFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::optional<QStringList> pages = DocumentFormat::decode(fuzz::bytes(data, size));
    if (!pages)
        return 0;
    const std::optional<QStringList> again = DocumentFormat::decode(DocumentFormat::encode(*pages));
    FUZZ_ASSERT(again.has_value());
    FUZZ_ASSERT(*again == *pages);
    return 0;
}
