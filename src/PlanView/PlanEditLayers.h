#pragma once

// The plan view's editing layers: which part of the plan map clicks and the map's interactive
// visuals belong to. The mission, geofence and rally point layers each have a group in the side
// panels (the tree's layer groups, the tabbed panel's tabs); the plan layer (home position) is
// edited only while the tabbed panel shows its Plan tab.

#include <QtCore/QObject>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>

class PlanEditLayers : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int plan READ plan CONSTANT)
    Q_PROPERTY(int mission READ mission CONSTANT)
    Q_PROPERTY(int fence READ fence CONSTANT)
    Q_PROPERTY(int rally READ rally CONSTANT)
    Q_PROPERTY(QVariantList layerGroups READ layerGroups CONSTANT)

public:
    enum Layer {
        Plan = 0,
        Mission = 1,
        Fence = 2,
        Rally = 3,
    };
    Q_ENUM(Layer)

    explicit PlanEditLayers(QObject *parent = nullptr);

    static constexpr int plan() { return Plan; }
    static constexpr int mission() { return Mission; }
    static constexpr int fence() { return Fence; }
    static constexpr int rally() { return Rally; }

    /// The three layers with a group in the side panel, in panel order: maps with "layer",
    /// "nodeType", "icon" and "name".
    static QVariantList layerGroups();

    /// The layer of a side-panel group ("missionGroup", "fenceGroup", "rallyGroup"); -1 for any
    /// other node type.
    Q_INVOKABLE static int layerForNodeType(const QString &nodeType);
    /// The side-panel group of a layer; empty for the plan layer and unknown values.
    Q_INVOKABLE static QString nodeTypeForLayer(int layer);
    /// The layer of a tabbed-panel tab ("plan", "mission", "fence", "rally"); -1 for others.
    Q_INVOKABLE static int layerForTab(const QString &tab);
    /// The tabbed-panel tab of a layer; empty for unknown values.
    Q_INVOKABLE static QString tabForLayer(int layer);
    /// The layer groups the layer switcher offers besides the active layer.
    Q_INVOKABLE static QVariantList otherLayerGroups(int activeLayer);
    /// The layer actually edited when `requested` is asked for: unknown values and the plan layer
    /// outside the tabbed panel's Plan tab fall back to the mission layer.
    Q_INVOKABLE static int acceptedLayer(int requested, bool planTabShown);
};
