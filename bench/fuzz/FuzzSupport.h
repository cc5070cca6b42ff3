#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// A broken invariant is a crash, so that libFuzzer keeps the input; it names the check that failed.
#define FUZZ_ASSERT(condition)                                                                               \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);               \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (false)

namespace fuzz {

inline QByteArray bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// Arbitrary UTF-16, unpaired surrogates included, which UTF-8 decoding alone never produces.
inline QString utf16(const uint8_t* data, size_t size)
{
    return QString(reinterpret_cast<const QChar*>(data), static_cast<qsizetype>(size / 2));
}

} // namespace fuzz
