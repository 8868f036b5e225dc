#include "LinkManager.h"
#include "MAVLinkFrame.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>
#include <QtCore/QPointer>

MOX_LOGGING_CATEGORY(LinkManagerLog, "Comms.LinkManager")

namespace LinkManagerDetail {
QMutex instanceMutex;
QPointer<LinkManager> instance;
} // namespace LinkManagerDetail

LinkManager *LinkManager::instance()
{
    QMutexLocker locker(&LinkManagerDetail::instanceMutex);
    if (!LinkManagerDetail::instance) {
        // Parented to the application object, so it goes when the application goes.
        LinkManagerDetail::instance = new LinkManager(QCoreApplication::instance());
    }
    return LinkManagerDetail::instance;
}

LinkManager::LinkManager(QObject *parent)
    : QObject(parent)
{
}

LinkManager::~LinkManager() = default;

uint8_t LinkManager::allocateMavlinkChannel()
{
    for (uint8_t channel = 0; channel < MAVLINK_COMM_NUM_BUFFERS; ++channel) {
        const uint64_t bit = uint64_t(1) << channel;
        if (_channelMask & bit) {
            continue;
        }
        mavlink_status_t *status = mavlink_get_channel_status(channel);
        status->parse_state = MAVLINK_PARSE_STATE_IDLE;
        status->flags |= MAVLINK_STATUS_FLAG_OUT_MAVLINK1;
        // A free channel has no signing; never leave a record of a former user attached.
        status->signing = nullptr;
        status->signing_streams = nullptr;
        _channelMask |= bit;
        qCDebug(LinkManagerLog) << "allocateMavlinkChannel" << channel;
        return channel;
    }
    qCWarning(LinkManagerLog) << "allocateMavlinkChannel: all channels reserved!";
    return invalidMavlinkChannel;
}

void LinkManager::freeMavlinkChannel(uint8_t channel)
{
    qCDebug(LinkManagerLog) << "freeMavlinkChannel" << channel;
    if (channel == 0 || channel >= MAVLINK_COMM_NUM_BUFFERS) {
        return;
    }
    _channelMask &= ~(uint64_t(1) << channel);
}
