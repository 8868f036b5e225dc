#pragma once

#include "QmlObjectListModel.h"

#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtQml/qqmlregistration.h>

class FactGroupWithId;
class Vehicle;
struct mavlink_message_t;

/// A list of per-id fact groups (batteries, ESCs) that grows from the vehicle's messages: the
/// first message that names an id creates its group, inserts it in ascending id order and
/// registers it with the vehicle as "<prefix><id>". Groups stay until the model is destroyed.
class FactGroupListModel : public QmlObjectListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")

public:
    FactGroupListModel(const char *factGroupNamePrefix, QObject *parent = nullptr);

    /// Called by the vehicle for every message it keeps.
    void handleMessage(Vehicle *vehicle, const mavlink_message_t &message);

protected:
    /// Clears ids, fills in the ids the message concerns and returns whether the message is one
    /// of this list's kinds.
    virtual bool _shouldHandleMessage(const mavlink_message_t &message, QList<uint> &ids) const = 0;
    /// A new group for the id, with this model as its parent.
    virtual FactGroupWithId *_createFactGroupWithId(uint id) = 0;

    FactGroupWithId *_findOrAddFactGroupById(Vehicle *vehicle, uint id);

private:
    FactGroupWithId *_findOrAddInList(Vehicle *vehicle, uint id);

    const char *_factGroupNamePrefix;
    QPointer<FactGroupWithId> _lastFound;  ///< the group found or added last ...
    uint _lastFoundId = 0;                ///< ... and its id
};
