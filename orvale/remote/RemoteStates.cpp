/*
 * Builds the states that stand for no running session: white colours, with the remaining fields at
 * their defaults except highlightWords, which is switched on for browsers.
 */
#include "orvale/remote/BrowserState.h"
#include "orvale/remote/DirectorState.h"

BrowserState BrowserState::inactive()
{
    BrowserState state;
    state.fontColor = QStringLiteral("#ffffff");
    state.cueColor = QStringLiteral("#ffffff");
    state.highlightWords = true;
    return state;
}

DirectorState DirectorState::inactive()
{
    DirectorState state;
    state.fontColor = QStringLiteral("#ffffff");
    state.cueColor = QStringLiteral("#ffffff");
    return state;
}
