#pragma once

// The vehicle's batteries ("battery<id>", from BATTERY_STATUS; id 0 from the high-latency reports)
// and ESCs ("escStatus<index>", four per ESC_INFO / ESC_STATUS message from its index on).

#include "FactGroupListModel.h"

#include <QtQml/qqmlregistration.h>

class BatteryFactGroupListModel : public FactGroupListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")

public:
    explicit BatteryFactGroupListModel(QObject *parent = nullptr);

protected:
    bool _shouldHandleMessage(const mavlink_message_t &message, QList<uint> &ids) const override;
    FactGroupWithId *_createFactGroupWithId(uint id) override;
};

class EscStatusFactGroupListModel : public FactGroupListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")

public:
    explicit EscStatusFactGroupListModel(QObject *parent = nullptr);

protected:
    bool _shouldHandleMessage(const mavlink_message_t &message, QList<uint> &ids) const override;
    FactGroupWithId *_createFactGroupWithId(uint id) override;
};
