#pragma once

#include <QtCore/QtGlobal>

/// How often a pipeline's bus warnings reach the log. A stream can raise one warning per packet
/// (garbage datagrams on a UDP port, a damaged stream): the first few are logged as they come,
/// the rest at most once per interval with the number held back since the last line.
class BusWarningThrottle
{
public:
    static constexpr int burst = 5;
    static constexpr qint64 intervalMs = 10000;

    struct Decision
    {
        bool log = false;
        /// Warnings held back since the last logged one (0 for the first ones).
        quint64 heldBack = 0;
    };

    /// One warning at `nowMs` (a steady clock): whether to log it.
    Decision note(qint64 nowMs);

    quint64 total() const { return _total; }
    quint64 heldBack() const { return _heldBack; }

private:
    quint64 _total = 0;
    quint64 _heldBack = 0;
    qint64 _lastLoggedMs = 0;
};
