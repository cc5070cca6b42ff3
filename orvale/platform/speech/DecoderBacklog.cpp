/*
 * Compares each pass's waiting seconds with the last pass's: 12 then 15 is dropped, 15 then 12 is
 * decoded.
 */
#include "orvale/platform/speech/DecoderBacklog.h"

bool DecoderBacklog::fellBehind(double takenSeconds)
{
    const double last = m_lastTakenSeconds;
    m_lastTakenSeconds = takenSeconds;
    const bool stillBehind = last > limitSeconds && takenSeconds > last;
    return takenSeconds > staleSeconds || stillBehind;
}
