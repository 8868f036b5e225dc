/*
 * Holds the details and progress text of one log, and signals a property only when its value
 * really changes, so repeated answers from the vehicle cause no needless updates.
 */
#include "MOXOnboardLogEntry.h"

#include "MOXFileHelper.h"

MOX_LOGGING_CATEGORY(OnboardLogEntryLog, "AnalyzeView.MOXOnboardLogEntry")

MOXOnboardLogEntry::MOXOnboardLogEntry(uint id, const QDateTime &time, uint size, bool received)
    : QObject(nullptr)
    , _id(id)
    , _size(size)
    , _time(time)
    , _received(received)
{
    qCDebug(OnboardLogEntryLog) << "entry created" << _id;
}

MOXOnboardLogEntry::~MOXOnboardLogEntry()
{
    qCDebug(OnboardLogEntryLog) << "entry destroyed" << _id;
}

// Computed on each call from _size, so it needs no signal of its own: sizeChanged announces both.
QString MOXOnboardLogEntry::sizeStr() const
{
    return formatByteSize(_size);
}

void MOXOnboardLogEntry::setId(uint id)
{
    if (id != _id) {
        _id = id;
        emit idChanged();
    }
}

void MOXOnboardLogEntry::setTime(const QDateTime &time)
{
    if (time != _time) {
        _time = time;
        emit timeChanged();
    }
}

void MOXOnboardLogEntry::setSize(uint size)
{
    if (size != _size) {
        _size = size;
        emit sizeChanged();
    }
}

void MOXOnboardLogEntry::setReceived(bool received)
{
    if (received != _received) {
        _received = received;
        emit receivedChanged();
    }
}

// The guard matters beyond the display: OnboardLogController listens to this signal to report
// changes of the selection.
void MOXOnboardLogEntry::setSelected(bool selected)
{
    if (selected != _selected) {
        _selected = selected;
        emit selectedChanged();
    }
}

void MOXOnboardLogEntry::setStatus(const QString &status)
{
    if (status != _status) {
        _status = status;
        emit statusChanged();
    }
}

// Goes through setStatus(), so two calls that format to the same text signal once.
void MOXOnboardLogEntry::setTransferStatus(quint64 bytes, double bytesPerSecond)
{
    setStatus(QStringLiteral("%1 (%2/s)").arg(formatByteSize(bytes), formatByteSize(static_cast<quint64>(bytesPerSecond))));
}
