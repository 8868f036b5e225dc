#pragma once

// The next WriteFile of a MAVLink FTP upload, asked for on the link's reading thread the moment
// the vehicle acknowledges the write in flight (a LinkWorkerAnswers rule), so that an upload goes
// on chunk after chunk while the GUI thread is busy with the display or its timers. The
// acknowledged CreateFile is answered with the first chunk, each acknowledged chunk with the one
// after it, and the last chunk's acknowledgement with the reset of the sessions that ends the
// upload. The rule holds a window of the file's bytes the upload hands it ahead of the chunks;
// past it the rule waits for the upload. As the bytes left ahead run low the rule asks the upload
// for more (a queued call), without waiting for the acknowledgements it answered to reach the
// upload: those wait like telemetry until the transfer pauses. Each request sent is noted; the
// upload takes it in when the reply comes the usual way (timer, sequence numbers, progress)
// instead of sending it again.
// Timeouts, retries and Naks stay with the upload: a reply the rule does not answer goes the
// usual way alone. Armed while the stale sessions' reset that starts the upload is in flight,
// the rule answers the reset's reply (acknowledged or refused, the upload goes on) with the
// CreateFile.

#include "FTPSentRequests.h"
#include "MAVLinkLib.h"
#include "MOXMAVLink.h"

#include <QtCore/QByteArray>
#include <QtCore/QMutex>

#include <functional>
#include <optional>

class FTPUploadAnswer
{
public:
    /// Whose replies are answered, and how the requests are sent.
    struct Upload {
        uint32_t vehicleId = 0;
        uint8_t ftpCompId = 0;
        uint32_t stationId = 0;
        uint8_t stationCompId = 0;
        uint8_t channel = 0;
        uint8_t chunkSize = 0;
        uint32_t fileSize = 0;
        /// The CreateFile (its path filled in), sent for the reply to the reset in flight.
        MavlinkFTP::Request create{};
        /// Reading thread, under the rule's lock: the bytes left past the chunk just sent fell to
        /// lowBytes while the file goes on past them; told once until the next feed. It asks the
        /// upload for more (a queued call) from chunkInFlight() on.
        std::function<void()> runningLow;
        uint32_t lowBytes = 0;
    };
    /// The request whose reply is awaited: the CreateFile (its session not known yet), a chunk,
    /// or the reset before the CreateFile (`reset`).
    struct InFlight {
        bool create = false;
        uint8_t session = 0;
        uint32_t offset = 0;
        uint8_t size = 0;
        uint16_t seqNumber = 0;
        bool reset = false;
    };
    /// Requests noted before the upload takes them in: a bound only against a GUI thread that
    /// tops up the bytes but stopped taking in the acknowledgements (those reach it at the latest
    /// UDPWorker::answerWindowMs after they were read).
    static constexpr size_t maxSent = 4096;

    /// GUI thread: `inFlight` was sent; `bytes` are the file's from `bytesOffset` on (the window
    /// the chunks after it are cut from).
    void arm(const Upload &upload, const InFlight &inFlight, uint32_t bytesOffset, const QByteArray &bytes);
    /// GUI thread: more of the file, following the window's end; the bytes before the chunk in
    /// flight are let go.
    void feed(uint32_t bytesOffset, const QByteArray &bytes);
    void disarm();
    bool isArmed() const;
    /// Any thread: the offset of the chunk in flight (0 until the file is created); the bytes
    /// from there on are the ones the rule still needs.
    uint32_t chunkInFlight() const;

    /// Reading thread: the frame of the next request when `message` acknowledges the request in
    /// flight and its bytes are at hand; empty otherwise.
    QByteArray answer(const mavlink_message_t &message);

    /// GUI thread: the request sent for the reply with this header, forgetting it and the ones
    /// noted before it; nothing when none was sent for it.
    std::optional<MavlinkFTP::Request> takeSent(uint16_t replySeqNumber, uint32_t replyOffset);
    /// Reading thread: the request returned last was not sent; its note is forgotten, so the
    /// manager sends it itself when the reply comes the usual way.
    void unsent();
    /// Requests sent since the rule was made.
    int sentCount() const;

private:
    QByteArray _frameLocked(const MavlinkFTP::RequestHeader &reply, const MavlinkFTP::Request &request);
    void _tellIfRunningLow();

    mutable QMutex _mutex;
    std::optional<Upload> _upload;
    InFlight _inFlight;
    uint32_t _bytesOffset = 0;
    QByteArray _bytes;
    FTPSentRequests _sent;
    bool _lowTold = false;  ///< runningLow was called since the last feed or arm
};
