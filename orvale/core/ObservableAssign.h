#pragma once

// Stores a value and notifies the property's observers only when it changed, the rule of
// every observable model here. Returns whether it changed.
template <typename Owner, typename T, typename Signal>
bool assignAndNotify(Owner* owner, T& field, const T& value, Signal signal)
{
    if (field == value)
        return false;
    field = value;
    emit(owner->*signal)();
    return true;
}
