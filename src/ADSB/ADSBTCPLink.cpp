/*
 * Cuts the byte stream of a TCP socket into lines and emits a signal for each line that decodes to
 * a record. Data arrives in arbitrary chunks, so the tail of one chunk is kept in _partialLine and
 * joined to the head of the next. _skippingOverlongLine remembers between reads that the rest of a
 * dropped line is still to come. start() resets this state and connects; from then on the socket's
 * signals drive everything.
 */
#include "ADSBTCPLink.h"

#include <QtNetwork/QTcpSocket>

// Debug output of this category is tested once, in the constructor, to decide whether socket state
// changes are logged at all.
MOX_LOGGING_CATEGORY(ADSBTCPLinkLog, "ADSB.ADSBTCPLink")

ADSBTCPLink::ADSBTCPLink(const QString &hostAddress, quint16 port, QObject *parent)
    : QObject(parent)
    , _hostAddress(hostAddress)
    , _port(port)
    , _socket(new QTcpSocket(this))
{
    (void) connect(_socket, &QTcpSocket::readyRead, this, &ADSBTCPLink::_readBytes);
    (void) connect(_socket, &QTcpSocket::errorOccurred, this, &ADSBTCPLink::_socketError);

    if (ADSBTCPLinkLog().isDebugEnabled()) {
        (void) connect(_socket, &QTcpSocket::stateChanged, this, [](QAbstractSocket::SocketState state) {
            switch (state) {
            case QAbstractSocket::UnconnectedState:
                qCDebug(ADSBTCPLinkLog) << "ADSB Socket disconnected";
                break;
            case QAbstractSocket::ConnectingState:
                qCDebug(ADSBTCPLinkLog) << "ADSB Socket connecting...";
                break;
            case QAbstractSocket::ConnectedState:
                qCDebug(ADSBTCPLinkLog) << "ADSB Socket connected";
                break;
            case QAbstractSocket::ClosingState:
                qCDebug(ADSBTCPLinkLog) << "ADSB Socket closing...";
                break;
            default:
                break;
            }
        });
    }
}

ADSBTCPLink::~ADSBTCPLink() = default;

void ADSBTCPLink::start()
{
    if (_hostAddress.isEmpty()) {
        return;
    }
    // A tail left from an earlier connection must not be glued to the first line of the new one.
    // _droppedLines is not reset, as it counts over the life of the link.
    _partialLine.clear();
    _skippingOverlongLine = false;
    _overlongReported = false;
    _socket->connectToHost(_hostAddress, _port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
}

void ADSBTCPLink::_readBytes()
{
    // Everything the socket holds is taken at once, so its own buffer never grows; an unfinished
    // line waits here for its terminator, but never beyond kMaxLineBytes.
    const QByteArray bytes = _socket->readAll();
    const QByteArrayView data(bytes);
    qsizetype start = 0;
    while (start < data.size()) {
        const qsizetype end = data.indexOf('\n', start);
        if (end < 0) {
            const QByteArrayView rest = data.sliced(start);
            // Still inside a dropped line: the bytes are discarded and the flag stays set until a
            // '\n' turns up.
            if (_skippingOverlongLine) {
                return;
            }
            // With 600 bytes held and 500 more without a terminator, the sum of 1100 exceeds 1024,
            // so both parts go and the rest of the line is skipped.
            if ((_partialLine.size() + rest.size()) > kMaxLineBytes) {
                _partialLine.clear();
                _skippingOverlongLine = true;
                _dropOverlongLine();
                return;
            }
            _partialLine.append(rest);
            return;
        }
        // The piece includes its '\n', so 1023 characters plus the terminator just fit.
        const QByteArrayView piece = data.sliced(start, end + 1 - start);
        start = end + 1;
        if (_skippingOverlongLine) {
            // The end of a line already dropped.
            _skippingOverlongLine = false;
            continue;
        }
        // No skipping is needed here, because the end of the line has already been consumed.
        if ((_partialLine.size() + piece.size()) > kMaxLineBytes) {
            _partialLine.clear();
            _dropOverlongLine();
            continue;
        }
        if (_partialLine.isEmpty()) {
            _parseLine(piece);
        } else {
            _partialLine.append(piece);
            // The line is passed as a view into _partialLine, so the buffer may be cleared only
            // after the parse.
            _parseLine(_partialLine);
            _partialLine.clear();
        }
    }
}

void ADSBTCPLink::_dropOverlongLine()
{
    ++_droppedLines;
    // Logged for the first and then every thousandth, so a broken feed cannot flood the log; the
    // operator hears of it once per connection.
    if ((_droppedLines % 1000) == 1) {
        qCWarning(ADSBTCPLinkLog) << "ADSB line longer than" << kMaxLineBytes << "bytes dropped; dropped so far:" << _droppedLines;
    }
    if (!_overlongReported) {
        _overlongReported = true;
        emit errorOccurred(tr("Line longer than %1 bytes dropped").arg(kMaxLineBytes));
    }
}

void ADSBTCPLink::_parseLine(QByteArrayView line)
{
    ADSB::VehicleInfo_t info;
    switch (ADSB::parseSbs1Line(line, info)) {
    case ADSB::Sbs1Result::Record:
        qCDebug(ADSBTCPLinkLog) << "ADSB SBS-1" << line.trimmed();
        // info is a local; the manager's queued connection carries a copy of it to the other
        // thread.
        emit adsbVehicleUpdate(info);
        break;
    case ADSB::Sbs1Result::InvalidMessageType:
        qCDebug(ADSBTCPLinkLog) << "ADSB Invalid message type" << -1;
        break;
    case ADSB::Sbs1Result::Ignored:
    case ADSB::Sbs1Result::Malformed:
        break;
    }
}

void ADSBTCPLink::_socketError(QAbstractSocket::SocketError error)
{
    qCDebug(ADSBTCPLinkLog) << error << _socket->errorString();
    // stopped keeps its default of false, so the manager shows the text and leaves the setting on.
    emit errorOccurred(_socket->errorString());
}
