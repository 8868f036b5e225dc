#pragma once

// Writer of one ULog file streamed by the vehicle in LOGGING_DATA packets. Packets carry a 16-bit
// wrapping sequence and the offset of the first ULog message that starts in them (255: none).
// Duplicates and old packets are skipped; lost packets are marked in the file with a ULog dropout
// message, and a message whose start or end was lost is left out whole, so the file always reads
// back as a valid ULog stream.

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtCore/QString>

#include "MAVLinkLogFiles.h"

class MAVLinkLogProcessor
{
public:
    static constexpr int headerSize = 16;
    static constexpr uint8_t noMessageStart = 255;
    static constexpr int maxPacketData = 249;

    MAVLinkLogProcessor() = default;
    ~MAVLinkLogProcessor();
    MAVLinkLogProcessor(const MAVLinkLogProcessor &) = delete;
    MAVLinkLogProcessor &operator=(const MAVLinkLogProcessor &) = delete;

    /// The file name of a new log of the vehicle: "<directory>/<sysid 3 digits>-<local time>.ulg".
    static QString logFilePath(const QString &directory, uint vehicleId, const QDateTime &created);

    /// Opens a new log file in directory; entry (may be null) gets the written size. False, with
    /// the reason in errorString, when the file cannot be opened.
    bool create(const QString &directory, uint vehicleId, MAVLinkLogFiles *entry = nullptr);
    /// Opens filePath for writing (truncating it).
    bool open(const QString &filePath);
    void setEntry(MAVLinkLogFiles *entry) { _entry = entry; }
    /// Takes one packet; false when writing failed or the first packet cannot hold the header.
    bool processStreamData(uint16_t sequence, uint8_t firstMessage, const QByteArray &data);
    void close();

    QString fileName() const { return _fileName; }
    QString errorString() const { return _errorString; }
    MAVLinkLogFiles *entry() const { return _entry; }
    int lostPackets() const { return _lostPackets; }
    qint64 written() const { return _written; }
    bool isOpen() const { return _file.isOpen(); }

private:
    void _writeData(const char *data, qint64 size);
    void _writeDropout(int missedPackets);
    /// Writes the complete messages at the front of data and returns what is left.
    QByteArray _writeWholeMessages(QByteArray data);

    bool _error = false;
    bool _headerWritten = false;
    int _lostPackets = 0;
    int _lastSequence = -1;
    QPointer<MAVLinkLogFiles> _entry;
    QByteArray _pending;
    QFile _file;
    QString _fileName;
    QString _errorString;
    qint64 _written = 0;
};
