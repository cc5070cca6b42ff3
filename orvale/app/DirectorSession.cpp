/*
 * Starts a director reading with the mode to give back and its first text.
 */
#include "orvale/app/DirectorSession.h"

DirectorSession::DirectorSession(ListeningMode modeBefore, const QString& text)
    : m_modeBefore(modeBefore), m_text(text)
{
}
