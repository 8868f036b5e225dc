#pragma once

// The next BurstReadFile of a MAVLink FTP download, asked for on the link's reading thread the
// moment the burst's last packet is read (a LinkWorkerAnswers rule), so that the vehicle starts
// the next burst while the station still takes in the packets before it. The decision needs
// nothing the GUI thread changes meanwhile: the next burst starts where the last packet's data
// ends (gaps are read afterwards, as on the usual path), with the FTP sequence number after the
// packet's. Each request sent is noted; the download takes it in when the packet comes the usual
// way (timer, sequence numbers) instead of asking again.
//
// The rule also follows every packet of the bursts as the download does (what each brings, the
// gaps it leaves, the sequence number due next), so that the end of the file (the server's Nak
// EOF) is answered here too, with what the download sends then: the first gap's ReadFile, the
// session's reset when nothing is missing, or a burst from where the data stopped when packets
// were lost at the end. The download takes that in as it takes in a burst, when the Nak comes
// the usual way. With the first gap's ReadFile the gap reads' rule (FTPGapReadAnswer) is armed,
// so the reads after it go on from the reading thread as well.
//
// When the server answers a burst with Nak InvalidSession (it lost the session), the rule asks
// for the session's reset the download then sends, and hands the re-open to the step rule
// (FTPStepAnswer): the open after the reset, and the burst from where the data stopped after the
// open's acknowledgement. It does so only while the download would re-open the file itself.

#include "FTPAnsweredDownload.h"
#include "FTPGapReadAnswer.h"
#include "FTPReplyRules.h"
#include "FTPSentRequests.h"
#include "MOXMAVLink.h"
#include "MAVLinkLib.h"

#include <QtCore/QByteArray>
#include <QtCore/QMutex>

#include <deque>
#include <memory>
#include <optional>

class FTPStepAnswer;

class FTPBurstAnswer
{
public:
    /// What a burst's end is answered with.
    struct Download : FTPAnsweredDownload {
        /// Where the burst in flight was asked from: a last packet before it is an old one.
        uint32_t burstOffset = 0;
        /// The download's own account when the burst was asked for: where the data is due next,
        /// the gaps so far, the bytes taken, the sequence number of the reply due next.
        uint32_t expectedOffset = 0;
        QList<FTPReplyRules::Gap> gaps;
        uint32_t bytesWritten = 0;
        uint16_t expectedSeqNumber = 0;
    };
    /// A request sent for a burst's last packet.
    struct Sent {
        uint16_t replySeqNumber = 0;  ///< the last packet's
        uint32_t replyOffset = 0;
        uint32_t offset = 0;          ///< the next burst's
        uint16_t seqNumber = 0;
    };
    static constexpr size_t maxSent = 64;

    /// The gap reads' account of a download with this account (its gaps go apart).
    static FTPGapReadAnswer::Download gapReadsOf(const Download &download);
    /// The account of a download at its gap reads, from the gap reads' account and its gaps.
    static Download ofGapReads(const FTPGapReadAnswer::Download &reads, const QList<FTPReplyRules::Gap> &gaps);

    /// Any thread: burst ends of `download` from its burst offset on are answered; the account
    /// it carries replaces the rule's.
    void arm(const Download &download);
    void disarm();
    bool isArmed() const;
    /// The gap reads' rule armed when the end of the file is answered with the first gap's read.
    void setGapReadAnswer(std::shared_ptr<FTPGapReadAnswer> gapRead);
    /// The rule a re-open after a lost session is handed to (not owned: it owns this rule).
    void setStepAnswer(std::weak_ptr<FTPStepAnswer> step);

    /// Reading thread: the frame of the next burst's request when `message` is the last packet
    /// of the burst in flight, of the request that follows the end of the file when it is the
    /// server's Nak EOF; empty otherwise. Every packet of the bursts is followed.
    QByteArray answer(const mavlink_message_t &message);
    /// Reading thread: a burst packet before its end, as read off the link.
    void burstPacketSeen(const char *data, qsizetype size);

    /// GUI thread: the request sent for the last packet with this header, forgetting it and the
    /// ones noted before it; nothing when none was sent for it.
    std::optional<Sent> takeSent(uint16_t replySeqNumber, uint32_t replyOffset);
    /// GUI thread: the request sent for the Nak with this header, forgetting it; nothing when
    /// none was sent for it.
    std::optional<MavlinkFTP::Request> takeStepSent(uint16_t replySeqNumber, uint32_t replyOffset);
    /// Reading thread: the request returned last was not sent; its note is forgotten, so the
    /// manager sends it itself when the reply comes the usual way.
    void unsent();
    /// Requests sent since armed from idle.
    int sentCount() const;

private:
    /// What the download does with a burst packet, on the rule's account.
    void _followLocked(const MavlinkFTP::RequestHeader &header);
    QByteArray _answerEndOfFileLocked(const MavlinkFTP::RequestHeader &header);
    QByteArray _answerSessionLost(QMutexLocker<QMutex> &locker, const MavlinkFTP::RequestHeader &header);
    QByteArray _frameLocked(const MavlinkFTP::Request &request) const;

    mutable QMutex _mutex;
    std::optional<Download> _download;
    std::shared_ptr<FTPGapReadAnswer> _gapRead;
    std::weak_ptr<FTPStepAnswer> _step;
    /// The session was lost and its reset asked for: nothing more of it is answered until the
    /// re-open arms the rule again.
    bool _sessionLost = false;
    std::deque<Sent> _sent;
    FTPSentRequests _stepsSent; ///< the requests sent for the end of the file
    int _sentCount = 0;
    enum class Noted { Nothing, Burst, Step, Reopen };
    Noted _notedLast = Noted::Nothing;  ///< where the request returned last was noted
};
