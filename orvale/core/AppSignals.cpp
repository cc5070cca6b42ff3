/*
 * Creates one shared hub on first use and never deletes it.
 */
#include "orvale/core/AppSignals.h"

AppSignals& AppSignals::instance()
{
    static AppSignals* signalsHub = new AppSignals;
    return *signalsHub;
}
