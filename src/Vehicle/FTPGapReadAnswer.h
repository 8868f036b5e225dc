#pragma once

// The next ReadFile of a MAVLink FTP download's gap reads (the parts a burst lost, read one
// chunk at a time after the bursts), asked for on the link's reading thread the moment the reply
// to the read in flight is read (a LinkWorkerAnswers rule). The rule keeps its own copy of the
// gaps, taken when the download asks for a chunk, and takes each usable reply out of it as the
// download does, so both agree on the chunk that follows. Each request sent is noted; the
// download takes it in when the reply comes the usual way (timer, sequence numbers, the chunk
// asked) instead of asking again. Retries, timeouts and giving up stay with the download: a
// reply the rule does not answer goes the usual way alone. When the rule knows the bytes the
// download has taken (armed at the end of the bursts, on this thread), the last gap's reply is
// answered with the session's reset that ends the download, when the file is then whole.
// A read the server answers with Nak InvalidSession (it lost the session) is answered with the
// session's reset the download then sends, and the re-open handed to the step rule
// (FTPStepAnswer), while the download would re-open the file itself; that rule asks for the first
// read after the re-open and arms this one again with it.

#include "FTPAnsweredDownload.h"
#include "FTPReplyRules.h"
#include "MAVLinkLib.h"
#include "MOXMAVLink.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QMutex>

#include <deque>
#include <memory>
#include <optional>

class FTPStepAnswer;

class FTPGapReadAnswer
{
public:
    /// Whose replies are answered, how the requests are sent, and what the download has taken.
    struct Download : FTPAnsweredDownload {
        /// The bytes the download has taken, the reply to the read in flight not among them;
        /// none: not known (the last gap's reply is not answered).
        std::optional<uint32_t> bytesWritten;
    };
    /// A chunk asked for.
    struct Read {
        uint32_t offset = 0;
        uint8_t size = 0;
        uint16_t seqNumber = 0;
    };
    /// A request sent for a reply.
    struct Sent {
        uint16_t replySeqNumber = 0;
        uint32_t replyOffset = 0;
        Read asked;
    };
    /// Requests noted before the download takes them in: its gap reads are started on this
    /// thread at the end of the file, while the GUI thread may still be milliseconds behind with
    /// the last bursts, and go on without it; a bound only against a GUI thread that stopped.
    static constexpr size_t maxSent = 4096;

    /// GUI thread: `inFlight` was asked for, the first chunk of `gaps`; its reply is answered
    /// with the chunk after it, and so on while gaps are left.
    void arm(const Download &download, const QList<FTPReplyRules::Gap> &gaps, const Read &inFlight);
    /// Reading thread, from the step rule after a re-open: armed as `arm` does, the notes the
    /// download has not taken in yet kept (it may still be at replies before the lost session).
    void resume(const Download &download, const QList<FTPReplyRules::Gap> &gaps, const Read &inFlight);
    void disarm();
    /// The rule a re-open after a lost session is handed to (not owned).
    void setStepAnswer(std::weak_ptr<FTPStepAnswer> step);

    /// Reading thread: the frame of the next chunk's request when `message` is a usable reply to
    /// the read in flight and gaps are left after it; empty otherwise.
    QByteArray answer(const mavlink_message_t &message);

    /// GUI thread: the request sent for the reply with this header, forgetting it and the ones
    /// noted before it; nothing when none was sent for it.
    std::optional<Sent> takeSent(uint16_t replySeqNumber, uint32_t replyOffset);
    /// GUI thread: the session's reset sent for the last gap's reply with this header; nothing
    /// when none was sent for it.
    std::optional<MavlinkFTP::Request> takeStepSent(uint16_t replySeqNumber, uint32_t replyOffset);
    /// Reading thread: the request returned last was not sent; its note is forgotten, so the
    /// manager sends it itself when the reply comes the usual way.
    void unsent();
    /// Requests sent since armed from idle.
    int sentCount() const;

private:
    QByteArray _answerSessionLost(QMutexLocker<QMutex> &locker, const MavlinkFTP::RequestHeader &header);
    void _setLocked(const Download &download, const QList<FTPReplyRules::Gap> &gaps, const Read &inFlight);

    mutable QMutex _mutex;
    std::optional<Download> _download;
    std::weak_ptr<FTPStepAnswer> _step;
    QList<FTPReplyRules::Gap> _gaps;
    Read _inFlight;
    std::deque<Sent> _sent;
    struct StepSent {
        uint16_t replySeqNumber = 0;
        uint32_t replyOffset = 0;
        MavlinkFTP::Request request{};
    };
    std::optional<StepSent> _stepSent;
    int _sentCount = 0;
    enum class Noted { Read, Step, Reopen };
    Noted _notedLast = Noted::Read;  ///< where the request returned last was noted
};
