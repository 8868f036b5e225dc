#pragma once

// The next BurstReadFile of a MAVLink FTP download, asked for on the link's reading thread the
// moment the burst's last packet is read (a LinkWorkerAnswers rule), so that the vehicle starts
// the next burst while the station still takes in the packets before it. The decision needs
// nothing the GUI thread changes meanwhile: the next burst starts where the last packet's data
// ends (gaps are read afterwards, as on the usual path), with the FTP sequence number after the
// packet's. Each request sent is noted; the download takes it in when the packet comes the usual
// way (timer, sequence numbers) instead of asking again.

#include "MOXMAVLink.h"
#include "MAVLinkLib.h"

#include <QtCore/QByteArray>
#include <QtCore/QMutex>

#include <deque>
#include <optional>

class FTPBurstAnswer
{
public:
    /// What a burst's end is answered with.
    struct Download {
        uint32_t vehicleId = 0;
        uint8_t ftpCompId = 0;
        uint32_t stationId = 0;
        uint8_t stationCompId = 0;
        uint8_t channel = 0;
        uint8_t session = 0;
        uint8_t chunkSize = 0;
        uint32_t fileSize = 0;
        bool checksize = true;
        /// Where the burst in flight was asked from: a last packet before it is an old one.
        uint32_t burstOffset = 0;
    };
    /// A request sent for a burst's last packet.
    struct Sent {
        uint16_t replySeqNumber = 0;  ///< the last packet's
        uint32_t replyOffset = 0;
        uint32_t offset = 0;          ///< the next burst's
        uint16_t seqNumber = 0;
    };
    static constexpr size_t maxSent = 64;

    /// GUI thread: burst ends of `download` from its burst offset on are answered.
    void arm(const Download &download);
    void disarm();

    /// Reading thread: the frame of the next burst's request when `message` is the last packet
    /// of the burst in flight; empty otherwise.
    QByteArray answer(const mavlink_message_t &message);

    /// GUI thread: the request sent for the last packet with this header, forgetting it and the
    /// ones noted before it; nothing when none was sent for it.
    std::optional<Sent> takeSent(uint16_t replySeqNumber, uint32_t replyOffset);
    /// Requests sent since armed from idle.
    int sentCount() const;

private:
    mutable QMutex _mutex;
    std::optional<Download> _download;
    std::deque<Sent> _sent;
    int _sentCount = 0;
};
