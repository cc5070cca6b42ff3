#include "orvale/platform/speech/DecoderBacklog.h"

bool DecoderBacklog::fellBehind(double takenSeconds)
{
    // The first pass takes what waited for the decoder to be ready; it never counts as growth.
    const bool grew = m_lastTakenSeconds >= 0 && takenSeconds > m_lastTakenSeconds;
    const bool growing = grew && m_grewLastPass;
    m_grewLastPass = grew;
    m_lastTakenSeconds = takenSeconds;
    return takenSeconds > staleSeconds || (takenSeconds > limitSeconds && growing);
}
