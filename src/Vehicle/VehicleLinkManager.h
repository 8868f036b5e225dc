#pragma once

// The links on which one vehicle has been heard, in the order they were added, each with a
// silence clock. Chooses the primary link (everything the vehicle sends leaves on it), marks
// links lost after a silence and announces lost and regained communication, and reports
// allLinksRemoved when the vehicle has no link left (the vehicle is then deleted).

#include "LinkInterface.h"
#include "MAVLinkLib.h"
#include "MOXLoggingCategory.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtQml/qqmlregistration.h>

class Vehicle;

MOX_DECLARE_LOGGING_CATEGORY(VehicleLinkManagerLog)

class VehicleLinkManager : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(QString primaryLinkName READ primaryLinkName WRITE setPrimaryLinkName NOTIFY primaryLinkChanged)
    Q_PROPERTY(QStringList linkNames READ linkNames NOTIFY linkNamesChanged)
    Q_PROPERTY(QStringList linkStatuses READ linkStatuses NOTIFY linkStatusesChanged)
    Q_PROPERTY(bool communicationLost READ communicationLost NOTIFY communicationLostChanged)
    Q_PROPERTY(bool communicationLostEnabled READ communicationLostEnabled WRITE setCommunicationLostEnabled NOTIFY communicationLostEnabledChanged)
    Q_PROPERTY(bool autoDisconnect READ autoDisconnect WRITE setAutoDisconnect NOTIFY autoDisconnectChanged)

public:
    static constexpr int commLostCheckIntervalMs = 1000;
    static constexpr int commLostTimeoutMs = 3500;

    explicit VehicleLinkManager(Vehicle *vehicle);
    ~VehicleLinkManager() override;

    /// Every message the vehicle accepted.
    void mavlinkMessageReceived(LinkInterface *link, const mavlink_message_t &message);

    /// The primary link, empty when there is none or it was destroyed.
    SharedLinkInterfacePtr primaryLink() const { return _primaryLink.lock(); }
    QString primaryLinkName() const;
    QStringList linkNames() const;
    QStringList linkStatuses() const;
    bool communicationLost() const { return _communicationLost; }
    bool communicationLostEnabled() const { return _communicationLostEnabled; }
    bool autoDisconnect() const { return _autoDisconnect; }
    bool containsLink(LinkInterface *link) const { return _linkIndex(link) != -1; }
    int linkCount() const { return static_cast<int>(_rgLinkInfo.count()); }
    /// True once allLinksRemoved was emitted: the vehicle awaits its deletion.
    bool allLinksRemovedSignalled() const { return _allLinksRemovedSent; }

    void setPrimaryLinkName(const QString &name);
    void setCommunicationLostEnabled(bool enabled);
    void setAutoDisconnect(bool autoDisconnect);

    /// Drops every link at once and ends the vehicle (auto-disconnect, the user's close).
    void closeVehicle();

    void _addLink(LinkInterface *link);
    void _removeLink(LinkInterface *link);

    /// Test seam: shorter check interval and silence threshold.
    void setCommLostTiming(int checkIntervalMs, int timeoutMs);

signals:
    void primaryLinkChanged();
    void allLinksRemoved(Vehicle *vehicle);
    void communicationLostChanged(bool communicationLost);
    void communicationLostEnabledChanged(bool communicationLostEnabled);
    void linkNamesChanged();
    void linkStatusesChanged();
    void autoDisconnectChanged(bool autoDisconnect);

private slots:
    void _commLostCheck();
    void _linkDisconnected();

private:
    struct LinkInfo {
        SharedLinkInterfacePtr link;
        bool commLost = false;
        /// When a message was last heard on the link (`steadyClockNowMs`; a
        /// high-latency link is never timed out).
        qint64 lastHeardMs = 0;
    };

    int _linkIndex(const LinkInterface *link) const;
    bool _refreshPrimaryLink();
    SharedLinkInterfacePtr _chooseBestPrimaryLink() const;
    void _commRegained(LinkInterface *link);
    void _signalAllLinksRemoved();
    QString _vehiclePrefix() const;
    static bool _isHighLatency(const LinkInterface *link);

    /// The links are checked for silence on the tick every vehicle's checks share (one wake-up
    /// an interval for the whole fleet), from the first link added until the last is removed.
    void _startCommLostChecks();
    void _stopCommLostChecks();

    Vehicle *_vehicle = nullptr;
    QMetaObject::Connection _commLostChecks;
    int _commLostCheckIntervalMs = commLostCheckIntervalMs;
    QList<LinkInfo> _rgLinkInfo;
    WeakLinkInterfacePtr _primaryLink;
    bool _communicationLost = false;
    bool _communicationLostEnabled = true;
    bool _autoDisconnect = false;
    bool _allLinksRemovedSent = false;
    int _commLostTimeoutMs = commLostTimeoutMs;
};
