/*
 * Closes the loop between the protocol under test and a fake link: construction hooks the link's
 * write callback, each write is cut into UBX frames, and every answer is scheduled through send().
 * The public fields are partly knobs a test sets beforehand and partly logs it reads afterwards.
 * The stored keys, the message rates, the last CFG-TMODE3 payload and the current rate carry over
 * from one command to the next.
 */
#pragma once

// A scripted u-blox receiver on a GPSScriptedLink: parses every UBX command the protocol writes
// and answers like a receiver would. It keeps the configuration keys it was given (CFG-VALSET)
// and answers CFG-VALGET from them, answers MON-VER (optionally only at one rate), moves to a new
// rate when CFG-UART1-BAUDRATE is set, NAKs chosen keys, and answers the legacy CFG messages.

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QSet>

#include <map>
#include <utility>

#include "GPSScriptedLink.h"
#include "UBXMessages.h"

class UBXScriptedReceiver
{
public:
    using Pairs = QList<std::pair<quint32, quint32>>;

    // Bits 28 to 30 hold 4, so sizeOf() gives this key a four-byte value.
    static constexpr quint32 kBaudKey = 0x40520001;

    explicit UBXScriptedReceiver(GPSScriptedLink &link) : _link(link)
    {
        // The callback holds this and the link is held by reference, so the receiver must stay at
        // its address while the link can still write.
        _link.afterWrite = [this](const QByteArray &bytes) { _onWrite(bytes); };
    }

    // Identity.
    QByteArray swVersion = "EXT CORE 1.00 (f10c36)";
    QByteArray hwVersion = "00190000";
    QList<QByteArray> extensions = {"ROM BASE 0x118B2060", "FWVER=HPG 1.32", "PROTVER=27.31", "MOD=ZED-F9P"};

    quint32 rate = 0;              ///< the rate the receiver talks at; 0: heard at any rate
    qint64 replyDelayUs = 4'000;
    bool ackValset = true;         ///< false: stays silent on CFG-VALSET (the values are still stored)
    bool answerValget = true;
    bool ackLegacy = true;         ///< ACKs CFG-PRT, CFG-RATE, CFG-NAV5, CFG-TMODE3, CFG-MSG
    QSet<quint32> nakKeys;         ///< a CFG-VALSET holding one of them is refused and not stored
    qint64 lateBaudAckUs = -1;     ///< >= 0: the baud change is acknowledged that late, at the new rate
    bool surveyStopped = true;     ///< what a NAV-SVIN poll reports
    // Values by key. A test may fill it in advance; a CFG-VALGET for a key that is absent is
    // refused.
    std::map<quint32, quint32> store;
    QList<Pairs> valsets;          ///< every accepted CFG-VALSET, in order
    QList<QByteArray> valgetPolls; ///< payload of each CFG-VALGET
    QList<QByteArray> legacy;      ///< every CFG-PRT/RATE/NAV5/TMODE3/MSG frame, whole
    std::map<UBX::MessageId, quint8> messageRates; ///< legacy CFG-MSG rates (UART1 and USB)

    // The payload is 30 bytes of software version, 10 of hardware version and 30 per extension.
    // Texts are cut to 29 and 9 bytes so that a NUL ends each field. The four default extensions
    // give 40 + 4 * 30 = 160 bytes.
    static QByteArray monVer(const QByteArray &sw, const QByteArray &hw, const QList<QByteArray> &extensions)
    {
        QByteArray payload(40, '\0');
        // Exactly as many bytes are replaced as inserted, so the fields behind keep their offsets.
        payload.replace(0, qMin<qsizetype>(sw.size(), 29), sw.left(29));
        payload.replace(30, qMin<qsizetype>(hw.size(), 9), hw.left(9));
        for (const QByteArray &ext : extensions) {
            QByteArray field(30, '\0');
            field.replace(0, qMin<qsizetype>(ext.size(), 29), ext.left(29));
            payload += field;
        }
        return UBX::buildFrame(UBX::Msg::MonVer, payload);
    }

    // The two payload bytes name the command being answered, not the ACK itself.
    static QByteArray ack(UBX::MessageId id, bool positive)
    {
        const char payload[2] = {char(UBX::messageClass(id)), char(UBX::messageNumber(id))};
        return UBX::buildFrame(positive ? UBX::Msg::AckAck : UBX::Msg::AckNak, QByteArrayView(payload, 2));
    }

    // Width in bytes of a key's value, taken from the key itself. One-bit values still occupy a
    // whole byte; 0 means a width this receiver does not handle.
    static int sizeOf(quint32 key)
    {
        switch ((key >> 28) & 7) {
        case 1:
        case 2:
            return 1;
        case 3:
            return 2;
        case 4:
            return 4;
        default:
            return 0;
        }
    }

    // Reads pairs until fewer than four bytes are left. Key 0x40520001 followed by 00 C2 01 00
    // gives 0x0001C200 = 115200, and the next key is looked for 8 bytes on.
    static Pairs parsePairs(QByteArrayView p, qsizetype from)
    {
        Pairs pairs;
        while (from + 4 <= p.size()) {
            const quint32 key = UBX::u32(p, from);
            const int size = sizeOf(key);
            quint32 value = 0;
            for (int i = 0; i < size; ++i) {
                value |= quint32(UBX::u8(p, from + 4 + i)) << (8 * i);
            }
            pairs.append({key, value});
            from += 4 + qMax(size, 0);
            // Without a width the next key cannot be located, so parsing ends here with this key
            // recorded as 0.
            if (size == 0) {
                break;
            }
        }
        return pairs;
    }

    /// All keys of the accepted CFG-VALSETs, in order.
    QList<quint32> valsetKeys() const
    {
        QList<quint32> keys;
        for (const Pairs &pairs : valsets) {
            for (const auto &pair : pairs) {
                keys.append(pair.first);
            }
        }
        return keys;
    }

    // The rate is read at the moment of the call, so whether a handler changes it before or after
    // send() decides at which rate the answer is heard.
    void send(const QByteArray &frame, qint64 delayUs = -1) { _link.arrive(delayUs < 0 ? replyDelayUs : delayUs, frame, rate); }

private:
    void _onWrite(const QByteArray &bytes)
    {
        if (rate != 0 && _link.baud != rate) {
            return; // the receiver cannot read a command sent at another rate
        }
        qsizetype at = 0;
        // The smallest frame has eight bytes: two sync, class, number, two of length, two of
        // checksum. One write may hold several frames, and bytes that start none are skipped
        // singly.
        while (at + 8 <= bytes.size()) {
            if (quint8(bytes[at]) != 0xB5 || quint8(bytes[at + 1]) != 0x62) {
                ++at;
                continue;
            }
            const UBX::MessageId id = UBX::messageId(quint8(bytes[at + 2]), quint8(bytes[at + 3]));
            const qsizetype length = UBX::u16(bytes, at + 4);
            const QByteArray payload = bytes.mid(at + 6, length);
            _onCommand(id, payload, bytes.mid(at, length + 8));
            at += length + 8;
        }
    }

    void _onCommand(UBX::MessageId id, const QByteArray &p, const QByteArray &frame)
    {
        using namespace UBX;
        switch (id) {
        case Msg::MonVer:
            send(monVer(swVersion, hwVersion, extensions));
            break;
        case Msg::CfgValset: {
            const Pairs pairs = parsePairs(p, 4);
            // All keys are checked before any is stored, so one refused key leaves store, valsets
            // and rate untouched.
            for (const auto &pair : pairs) {
                if (nakKeys.contains(pair.first)) {
                    send(ack(id, false));
                    return;
                }
            }
            valsets.append(pairs);
            quint32 newRate = 0;
            for (const auto &pair : pairs) {
                store[pair.first] = pair.second;
                if (pair.first == kBaudKey) {
                    newRate = pair.second;
                }
            }
            if (newRate != 0 && lateBaudAckUs >= 0) {
                // Here the rate moves first, so the late ACK comes at the new rate. In the other
                // branch the ACK is sent first and still carries the old one.
                rate = newRate;
                send(ack(id, true), lateBaudAckUs);
            } else {
                if (ackValset) {
                    send(ack(id, true));
                }
                if (newRate != 0) {
                    rate = newRate;
                }
            }
            break;
        }
        case Msg::CfgValget: {
            valgetPolls.append(p);
            if (!answerValget) {
                break;
            }
            QByteArray reply("\x01\x00\x00\x00", 4);
            // Keys follow a four-byte header. One unknown key turns the whole poll into a single
            // NAK without a partial reply.
            for (qsizetype at = 4; at + 4 <= p.size(); at += 4) {
                const quint32 key = u32(p, at);
                const auto found = store.find(key);
                if (found == store.end()) {
                    send(ack(id, false));
                    return;
                }
                for (int i = 0; i < 4; ++i) {
                    reply.append(char((key >> (8 * i)) & 0xFF));
                }
                // Only as many value bytes as the key's width, which is the layout parsePairs()
                // reads.
                for (int i = 0; i < sizeOf(key); ++i) {
                    reply.append(char((found->second >> (8 * i)) & 0xFF));
                }
            }
            send(buildFrame(id, reply));
            break;
        }
        case Msg::NavSvin:
            if (p.isEmpty()) {
                send(buildFrame(Msg::NavSvin, surveyPayload(0, surveyStopped ? 0 : 1, 0)));
            }
            break;
        case Msg::CfgMsg:
            legacy.append(frame);
            // Three bytes set a rate, two bytes poll it.
            if (p.size() == 3) {
                messageRates[messageId(u8(p, 0), u8(p, 1))] = u8(p, 2);
                if (ackLegacy) {
                    send(ack(id, true));
                }
            } else if (p.size() == 2) {
                const MessageId polled = messageId(u8(p, 0), u8(p, 1));
                const quint8 r = messageRates.count(polled) ? messageRates[polled] : 0;
                // One rate per port after class and number; the slots for UART1 and USB carry the
                // stored rate. The poll is acknowledged even when ackLegacy is false.
                const char reply[8] = {p[0], p[1], 0, char(r), 0, char(r), 0, 0};
                send(buildFrame(Msg::CfgMsg, QByteArrayView(reply, 8)));
                send(ack(id, true));
            }
            break;
        case Msg::CfgTmode3:
            legacy.append(frame);
            if (p.isEmpty()) {
                send(buildFrame(Msg::CfgTmode3, _tmode3.isEmpty() ? QByteArray(40, '\0') : _tmode3));
            } else {
                // Kept even when no ACK is sent, so a later poll returns exactly these bytes.
                _tmode3 = p;
                if (ackLegacy) {
                    send(ack(id, true));
                }
            }
            break;
        case Msg::CfgPrt:
        case Msg::CfgRate:
        case Msg::CfgNav5:
            legacy.append(frame);
            if (ackLegacy) {
                send(ack(id, true));
            }
            // Only after the ACK has left at the old rate does the baud rate at byte 8 take
            // effect.
            if (id == Msg::CfgPrt && p.size() == 40) {
                rate = u32(p, 8);
            }
            break;
        default:
            break;
        }
    }

public:
    /// NAV-SVIN payload: duration, valid, active, and a mean position near Zurich (ECEF cm).
    static QByteArray surveyPayload(quint32 durationS, quint8 active, quint8 valid, quint32 meanAcc01mm = 25000)
    {
        // The accuracy is in units of 0.1 mm, so the default 25000 means 2.5 m.
        QByteArray p(40, '\0');
        const auto put = [&p](qsizetype at, quint32 v) {
            for (int i = 0; i < 4; ++i) {
                p[at + i] = char((v >> (8 * i)) & 0xFF);
            }
        };
        put(8, durationS);
        put(12, quint32(qint32(427'756'253)));
        put(16, quint32(qint32(64'276'684)));
        put(20, quint32(qint32(467'217'436)));
        put(28, meanAcc01mm);
        p[36] = char(valid);
        p[37] = char(active);
        return p;
    }

private:
    GPSScriptedLink &_link;
    QByteArray _tmode3;
};
