#pragma once

// The sending side of a UDP link. Every outgoing block goes to the socket from the thread that
// has it (the GUI thread, where the link lives), straight through the bound socket's
// descriptor: no hand-over to the worker's thread and back, so a request leaves at once and
// the worker's thread is not woken for it. The worker only opens and closes the socket; it
// hands the descriptor over when the socket is bound and takes it back before the socket
// closes, and a send in progress finishes first.
//
// The rules of a send: a block is one datagram to each configured target and to the learned
// peers (a block of one message addressed to a system only to the peers that carry that
// system, when any does); a configured target that is also a peer gets it once. A block with a
// SETUP_SIGNING, which carries a signing key, goes only to the addressed vehicle's own
// established endpoint and nowhere else.

#include "UDPPeerTable.h"

#include <QtCore/QByteArray>
#include <QtCore/QMutex>
#include <QtNetwork/QHostAddress>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

class UDPConfiguration;

class UDPSender
{
public:
    UDPSender(const std::shared_ptr<UDPConfiguration> &config, const std::shared_ptr<UDPPeerTable> &peers);

    enum class Result {
        Sent,          ///< at least one datagram left
        NotSent,       ///< nobody to send to, or every datagram was refused
        Disconnected,  ///< no bound socket
    };

    /// Any thread: sends the block by the link's rules.
    Result send(const QByteArray &data);

    /// Worker thread: the bound socket's descriptor, or -1 before the socket closes (waits for a
    /// send in progress to finish).
    void setDescriptor(int descriptor);

    /// How many sent blocks a vehicle may answer there have been (any thread), each counted just
    /// before it leaves: a reader that sees the count change knows that the station has asked
    /// something and an answer may be on its way. Blocks nobody answers (awaitsAnswer) are not
    /// counted.
    quint64 questionsSent() const { return _questionsSent.load(std::memory_order_acquire); }
    /// When the last of those was sent (steadyNowNs); 0 before any.
    qint64 lastQuestionNs() const { return _lastQuestionNs.load(std::memory_order_acquire); }
    /// The steady clock in nanoseconds.
    static qint64 steadyNowNs()
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
    /// Worker thread: the worker holds its reads back for a moment (a busy stream). The next
    /// send of a question calls `resumeReads` (from the sending thread, before the question
    /// leaves) so that its answer is read at once.
    void setReadsHeld(bool held) { _readsHeld.store(held, std::memory_order_release); }
    /// Worker thread: what a send calls while reads are held (nothing once it is cleared).
    void setResumeReads(const std::function<void()> &resumeReads);

    /// The system id addressed by a SETUP_SIGNING frame in the block: -1 when there is none,
    /// 0 when it cannot be read.
    static qint64 signingSetupTarget(const QByteArray &data);
    /// The system a block of exactly one MAVLink frame is addressed to; 0 for a broadcast, a
    /// message without a target system, or any other block.
    static uint8_t addressedSystem(const QByteArray &data);
    /// Whether a vehicle may answer the block: false only for a block of whole MAVLink frames
    /// that are all of kinds no vehicle answers (the station's heartbeat, stream rate requests,
    /// stick input, GNSS corrections), sent over and over whatever the vehicles do; true for
    /// anything else, including a block that cannot be read.
    static bool awaitsAnswer(const QByteArray &data);

private:
    bool _sendDatagram(const QByteArray &data, const QHostAddress &address, quint16 port);

    std::shared_ptr<UDPConfiguration> _config;
    std::shared_ptr<UDPPeerTable> _peers;
    QMutex _mutex;  ///< held for a whole send, and while the descriptor or the callback changes
    int _descriptor = -1;
    std::atomic<quint64> _questionsSent{0};
    std::atomic<qint64> _lastQuestionNs{0};
    std::atomic<bool> _readsHeld{false};
    std::function<void()> _resumeReads;
    UDPPeerTable::Endpoints _targets;     ///< a send's configured targets, its room reused
    UDPPeerTable::Endpoints _recipients;  ///< a send's peers, likewise
};
