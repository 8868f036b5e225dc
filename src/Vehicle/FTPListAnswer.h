#pragma once

// The next page of a MAVLink FTP folder listing, asked for on the link's reading thread the
// moment the vehicle's page in reply to the request in flight is read (a LinkWorkerAnswers rule),
// so that a long listing goes on page after page while the GUI thread is busy. The next request
// is the one the listing would send itself: the same folder, from the entry after the page's
// last. A page without entries, the end of the folder (a Nak) or a listing grown past its bound
// are not answered: the listing ends them. Each request sent is noted; the listing takes it in
// when the page comes the usual way (timer, sequence numbers, the entries) instead of asking
// again. Timeouts, retries and the fallback to the plain listing stay with the listing.
// Armed while the stale sessions' reset that starts a listing is in flight, the rule answers the
// reset's reply (acknowledged or refused, the listing goes on) with the first page's request.

#include "FTPSentRequests.h"
#include "MAVLinkLib.h"
#include "MOXMAVLink.h"

#include <QtCore/QByteArray>
#include <QtCore/QMutex>

#include <optional>

class FTPListAnswer
{
public:
    /// Whose replies are answered, and how the requests are sent.
    struct Listing {
        uint32_t vehicleId = 0;
        uint8_t ftpCompId = 0;
        uint32_t stationId = 0;
        uint8_t stationCompId = 0;
        uint8_t channel = 0;
        /// The request in flight (its opcode, folder and offset), with its sequence number; while
        /// `afterReset`, the first page's request (its sequence number not set).
        MavlinkFTP::Request inFlight{};
        /// The reset with this sequence number is in flight; its reply is answered with `inFlight`.
        bool afterReset = false;
        uint16_t resetSeqNumber = 0;
        /// Entries the listing may still take before it fails as too long.
        int entriesLeft = 0;
    };
    /// Requests noted before the listing takes them in: a bound only against a GUI thread that
    /// stopped.
    static constexpr size_t maxSent = 4096;

    /// GUI thread: the listing's request `listing.inFlight` was sent.
    void arm(const Listing &listing);
    void disarm();

    /// Reading thread: the frame of the next page's request when `message` is a page with
    /// entries in reply to the request in flight; empty otherwise.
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
    /// Sends `request` for `reply` as the request in flight.
    QByteArray _sendLocked(const MavlinkFTP::RequestHeader &reply, MavlinkFTP::Request request);

    mutable QMutex _mutex;
    std::optional<Listing> _listing;
    FTPSentRequests _sent;
};
