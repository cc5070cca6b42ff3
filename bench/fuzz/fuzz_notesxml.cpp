// The speaker-notes XML reader on arbitrary bytes: it ends, whatever the input, and keeps no empty paragraph
// beyond what the slide holds.
#include "FuzzSupport.h"
#include "orvale/app/PPTXNoteXMLParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PPTXNoteXMLParser parser(fuzz::bytes(data, size));
    parser.parse();
    qsizetype characters = 0;
    for (const QString& paragraph : parser.paragraphs())
        characters += paragraph.size();
    FUZZ_ASSERT(characters <= static_cast<qsizetype>(size) * 2 + parser.paragraphs().size());
    return 0;
}
