#pragma once

// TCP client of an SBS-1 feed. Lives on its own thread: it connects when the thread starts, reads
// whole lines, decodes them and hands each record to the manager through a queued signal. Nothing
// is ever written to the server. A line longer than kMaxLineBytes (SBS-1 lines are short) is
// dropped and reported, and reading goes on with the next line: a feed that never sends a line
// end cannot make the link hold more than that.

#include "ADSB.h"
#include "MOXLoggingCategory.h"

#include <QtCore/QObject>
#include <QtNetwork/QAbstractSocket>

class QTcpSocket;

MOX_DECLARE_LOGGING_CATEGORY(ADSBTCPLinkLog)

class ADSBTCPLink : public QObject
{
    Q_OBJECT

public:
    /// Longest line kept, terminator included; an SBS-1 line is about 150 bytes.
    static constexpr qsizetype kMaxLineBytes = 1024;

    ADSBTCPLink(const QString &hostAddress, quint16 port, QObject *parent = nullptr);
    ~ADSBTCPLink() override;

    /// Bytes of an unfinished line held back until its terminator arrives.
    qsizetype pendingLineBytes() const { return _partialLine.size(); }
    /// Over-long lines dropped since the link was made.
    quint64 droppedLineCount() const { return _droppedLines; }

public slots:
    /// Asks the socket to connect; run when the link's thread starts. No-op without a host.
    void start();

signals:
    void adsbVehicleUpdate(const ADSB::VehicleInfo_t &vehicleInfo);
    void errorOccurred(const QString &errorMsg, bool stopped = false);

private slots:
    void _readBytes();
    void _socketError(QAbstractSocket::SocketError error);

private:
    void _parseLine(QByteArrayView line);
    void _dropOverlongLine();

    QString _hostAddress;
    quint16 _port = 0;
    QTcpSocket *_socket = nullptr;
    QByteArray _partialLine;
    bool _skippingOverlongLine = false;
    bool _overlongReported = false;
    quint64 _droppedLines = 0;
};
