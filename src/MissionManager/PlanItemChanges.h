#pragma once

// A plan's one announcement of what changed among its simple items of what the map, the height
// profile and the marker groups show of them: their place, number, label, currentness and the
// gimbal and vehicle yaw in force there (SharedChangeAnnouncement). The views of a plan of
// thousands of items follow it instead of connecting to each item.

#include <QtCore/QObject>

class PlanItemChanges : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    void announce() { emit objectsChanged(); }

signals:
    void objectsChanged();
};
