#pragma once

// The first steps of a MAVLink FTP download, asked for on the link's reading thread the moment
// the reply before is read (a LinkWorkerAnswers rule): the file's OpenFileRO once the stale
// sessions are reset, and the first BurstReadFile once the open is acknowledged, so that the
// download starts while the GUI thread is busy (a vehicle's connect sequence asks for its
// parameter pack while the views are still being built). Each request is what the download would
// send itself at that point, with the FTP sequence number after the reply's; with the first burst
// the rule arms the download's burst rule (FTPBurstAnswer), so the bursts go on from there.
// Each request sent is noted; the download takes it in when the reply comes the usual way
// (timer, sequence numbers) instead of asking again. Timeouts and retries stay with the download.
// A removal uses the rule for its one step after the reset: the RemoveFile (as `open`, with no
// burst after it).
// After a lost session the download's burst and gap reads' rules hand the re-open to this rule
// with the session's reset they sent (reopenAfter): the open after the reset, and after the open's
// acknowledgement what the download's own re-open would send: resuming the bursts, the burst from
// where the data stopped; resuming the gap reads, the first gap's read, with the gap reads' rule
// armed for the reads after it.

#include "FTPBurstAnswer.h"
#include "FTPSentRequests.h"
#include "MOXMAVLink.h"
#include "MAVLinkLib.h"

#include <QtCore/QByteArray>
#include <QtCore/QMutex>

#include <deque>
#include <memory>
#include <optional>

class FTPStepAnswer
{
public:
    /// The reply awaited and what follows it.
    struct Plan {
        enum class Awaiting { Reset, Open };
        Awaiting awaiting = Awaiting::Reset;
        uint16_t inFlightSeqNumber = 0;  ///< the request whose reply is awaited
        /// The open request (its path filled in, no sequence number), or a removal's RemoveFile.
        MavlinkFTP::Request open{};
        /// Whether the open's acknowledgement is answered with a burst; `burst` then holds what
        /// the burst rule is armed with, all but the session (the acknowledgement's), the file's
        /// size (the acknowledgement's, unless `resume`) and the sequence numbers.
        bool thenBurst = false;
        FTPBurstAnswer::Download burst;
        /// A re-open after a lost session: the size must be the one known (when it is checked).
        bool resume = false;
        /// Resuming the gap reads (no burst): the open's acknowledgement is answered with the read
        /// of the first of `burst.gaps`, and the gap reads' rule armed with this, its session the
        /// acknowledgement's; none: the download asks for the read itself.
        std::optional<FTPGapReadAnswer::Download> gapReads;
    };
    static constexpr size_t maxSent = 8;

    FTPStepAnswer(std::shared_ptr<FTPBurstAnswer> burstAnswer, std::shared_ptr<FTPGapReadAnswer> gapReadAnswer)
        : _burstAnswer(std::move(burstAnswer)), _gapReadAnswer(std::move(gapReadAnswer))
    {
    }

    /// GUI thread: the reply to the request in flight is answered as `plan` says.
    void arm(const Plan &plan);
    void disarm();

    /// Reading thread, from the download's burst or gap reads' rule: the server lost the session
    /// (its Nak has the header `nak`). The frame of the session's reset the download sends then,
    /// noted under the Nak, with the rule armed to answer the reset's reply with the file's open
    /// again (the size checked against the account's), and the open's acknowledgement with what
    /// resumes the step that lost the session: from the bursts, a burst from `account`; from the
    /// gap reads, the read of the first of `gaps`, the gap reads' rule armed with `reads`. Empty
    /// when no download's open is known.
    QByteArray reopenAfter(const MavlinkFTP::RequestHeader &nak, const FTPBurstAnswer::Download &account);
    QByteArray reopenAfter(const MavlinkFTP::RequestHeader &nak, const FTPGapReadAnswer::Download &reads, const QList<FTPReplyRules::Gap> &gaps);

    /// Reading thread: the frame of the next step's request when `message` is the reply awaited;
    /// empty otherwise.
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
    QByteArray _sendLocked(const MavlinkFTP::RequestHeader &reply, MavlinkFTP::Request request);
    QByteArray _reopen(const MavlinkFTP::RequestHeader &nak, const FTPBurstAnswer::Download &account,
                       const std::optional<FTPGapReadAnswer::Download> &gapReads);

    QByteArray _answerGapReadsLocked(const MavlinkFTP::RequestHeader &ack);

    const std::shared_ptr<FTPBurstAnswer> _burstAnswer;
    const std::shared_ptr<FTPGapReadAnswer> _gapReadAnswer;
    mutable QMutex _mutex;
    std::optional<Plan> _plan;
    /// The download's open, as armed last: what a re-open sends.
    std::optional<MavlinkFTP::Request> _open;
    FTPSentRequests _sent;
};
