/*
 * An index equal to the number of entries means that no walk is under way; up() lowers it, down()
 * raises it and add() puts it back to the end.
 */
#include "MAVLinkConsoleHistory.h"

void MAVLinkConsoleHistory::add(const QString &command)
{
    if (_entries.isEmpty() || (_entries.constLast() != command)) {
        if (_entries.size() >= maxEntries) {
            _entries.removeFirst();
        }
        _entries.append(command);
    }
    _index = static_cast<int>(_entries.size());
}

QString MAVLinkConsoleHistory::up(const QString &current)
{
    if (_index <= 0) {
        return current;
    }
    --_index;
    return _entries.value(_index);
}

QString MAVLinkConsoleHistory::down(const QString &current)
{
    if (_index >= _entries.size()) {
        return current;
    }
    ++_index;
    // Past the newest entry value() returns an empty string instead of failing.
    return _entries.value(_index);
}
