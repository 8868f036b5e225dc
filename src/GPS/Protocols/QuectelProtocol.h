#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <memory>
#include <optional>

#include "GPSNMEAFamilyProtocol.h"
#include "QuectelPlan.h"

namespace Quectel {

/// Drives a Quectel LG290P as an RTK base. The role and base settings live in the receiver's
/// flash: without the operator's permission for this connection the protocol only checks that
/// they already match and otherwise asks for consent; with it, it writes them, saves them,
/// restarts the receiver and checks them again. After that it switches on the correction and
/// NMEA output, follows the receiver's survey status and notices a restart nobody asked for.
class Protocol : public GPSNMEAFamilyProtocol
{
public:
    Protocol();
    static std::unique_ptr<GPSFamilyProtocol> create();

    bool configure(GPSCommandChannel &channel, GPSConfig config, quint32 &baud) override;
    bool probe(GPSCommandChannel &channel) override;
    QString receiverIdentity() const override { return QString::fromUtf8(_firmware); }
    bool assumeConfigured(const GPSBaseStationConfig &config, GPSEventSink &sink) override;
    qint64 pumpReadTimeout(qint64 budgetMs) const override;

    /// Decodes the Quectel sentences: replies, survey status and the restart banner.
    quint32 decodeSentence(const GPSFrame &frame, GPSEventSink &sink) override;
    /// Runs with every received chunk: drops readiness after a channel failure, ages the status.
    void tick(GPSEventSink &sink, QByteArrayView chunk) override;

    bool forwardsRtcm() const { return _forwardRtcm; }
    const Ecef &basePosition() const { return _ecef; }

private:
    class Attempt;
    friend class Attempt;

    void _storeConfig(const GPSBaseStationConfig &config);
    void _clearStatus(GPSEventSink &sink);
    void _expireStatus(GPSEventSink &sink);
    void _emitStatus(GPSEventSink &sink);
    void _markReady(GPSEventSink &sink);
    void _resetDecoding(GPSCommandChannel &channel);
    /// A "PQTMSVINSTATUS" body; false when it is refused.
    bool _surveyStatus(const Plan::Reply &reply, GPSEventSink &sink);

    GPSBaseStationConfig _config;
    Ecef _ecef;
    QByteArray _firmware;
    std::optional<quint32> _lastTow;
    GPSSurveyReport _status;
    bool _statusKnown = false;
    qint32 _state = 0; ///< 0 idle, 1 restarting, 2 restarted, 3 configured
    bool _restartPending = false;
    bool _restartSeen = false;
    bool _restartRejected = false;
};

} // namespace Quectel
