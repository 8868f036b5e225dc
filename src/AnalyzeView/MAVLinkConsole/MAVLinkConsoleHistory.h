#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

/// The commands sent from the console, oldest first, and the walk through them with the Up and
/// Down keys. A command equal to the newest entry is not stored again; the oldest entry goes
/// when the list is full.
class MAVLinkConsoleHistory
{
public:
    static constexpr int maxEntries = 100;

    /// Stores a sent command (one line) and ends any walk.
    void add(const QString &command);
    /// One step back: the older entry, or `current` unchanged at the oldest.
    QString up(const QString &current);
    /// One step forward: the newer entry, an empty command past the newest, or `current`
    /// unchanged when no walk is under way.
    QString down(const QString &current);

    const QStringList &entries() const { return _entries; }
    int index() const { return _index; }

private:
    QStringList _entries;
    int _index = 0;
};
