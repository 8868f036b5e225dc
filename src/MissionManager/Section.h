#pragma once

// An optional group of settings that a waypoint (or the mission start) carries as extra mission
// items placed right after it: a camera section (camera action, gimbal, camera mode) or a speed
// section. A section turns its settings into mission items when the mission is built or saved
// (appendItems), and recognises its own items again when a mission is loaded or downloaded,
// taking them out of the item list and turning them back into settings (scanForSection).

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

class MissionItem;
class PlanMasterController;
class QmlObjectListModel;
class Vehicle;

class Section : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(bool available READ available WRITE setAvailable NOTIFY availableChanged)
    Q_PROPERTY(bool settingsSpecified READ settingsSpecified NOTIFY settingsSpecifiedChanged)
    Q_PROPERTY(bool dirty READ dirty WRITE setDirty NOTIFY dirtyChanged)

public:
    Section(PlanMasterController *masterController, QObject *parent = nullptr);

    virtual bool available() const = 0;
    virtual bool settingsSpecified() const = 0;
    virtual bool dirty() const = 0;
    virtual void setAvailable(bool available) = 0;
    virtual void setDirty(bool dirty) = 0;
    /// Looks at the visual items from scanIndex (the position right after the owner) and takes
    /// over the items it recognises; true when it found any.
    virtual bool scanForSection(QmlObjectListModel *visualItems, int scanIndex) = 0;
    /// Appends the section's mission items, numbering them on from seqNum (which it advances).
    virtual void appendItems(QList<MissionItem *> &items, QObject *missionItemParent, int &seqNum) = 0;
    /// The number of items appendItems adds.
    virtual int itemCount() const = 0;

    PlanMasterController *masterController() const { return _masterController; }

signals:
    void availableChanged(bool available);
    void settingsSpecifiedChanged(bool settingsSpecified);
    void dirtyChanged(bool dirty);
    void itemCountChanged(int itemCount);

protected:
    /// The vehicle whose class and firmware decide what the section offers.
    Vehicle *_controllerVehicle() const;

    PlanMasterController *_masterController = nullptr;
};
