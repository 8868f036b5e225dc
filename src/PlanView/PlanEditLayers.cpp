/*
 * Translates between layer numbers, side-panel node types and tab names by searching two constant
 * tables. The plan layer has a tab but no group, so it appears in only one of them. acceptedLayer
 * uses neither table and turns any number into a valid layer.
 */
#include "PlanEditLayers.h"

#include <QtCore/QVariantMap>

#include <array>

namespace {

struct LayerGroup
{
    int layer;
    const char *nodeType;
    const char *icon;
    const char *name;
};

// The names are only marked for translation here; groupMap translates them when it builds a map,
// and the context given here must stay the class name that its tr() uses.
constexpr std::array<LayerGroup, 3> kLayerGroups = {{
    {PlanEditLayers::Mission, "missionGroup", "/res/waypoint.svg", QT_TRANSLATE_NOOP("PlanEditLayers", "Mission")},
    {PlanEditLayers::Fence, "fenceGroup", "/res/GeoFence.svg", QT_TRANSLATE_NOOP("PlanEditLayers", "GeoFence")},
    {PlanEditLayers::Rally, "rallyGroup", "/res/RallyPoint.svg", QT_TRANSLATE_NOOP("PlanEditLayers", "Rally Points")},
}};

// The index is the Layer value, so the order must follow the enum: "fence" at index 2 is Fence.
constexpr std::array<const char *, 4> kTabs = {"plan", "mission", "fence", "rally"};

QVariantMap groupMap(const LayerGroup &group)
{
    return {
        {QStringLiteral("layer"), group.layer},
        {QStringLiteral("nodeType"), QString::fromLatin1(group.nodeType)},
        {QStringLiteral("icon"), QString::fromLatin1(group.icon)},
        {QStringLiteral("name"), PlanEditLayers::tr(group.name)},
    };
}

} // namespace

PlanEditLayers::PlanEditLayers(QObject *parent)
    : QObject(parent)
{
}

QVariantList PlanEditLayers::layerGroups()
{
    QVariantList groups;
    for (const LayerGroup &group : kLayerGroups) {
        groups.append(groupMap(group));
    }
    return groups;
}

int PlanEditLayers::layerForNodeType(const QString &nodeType)
{
    for (const LayerGroup &group : kLayerGroups) {
        if (nodeType == QLatin1String(group.nodeType)) {
            return group.layer;
        }
    }
    return -1;
}

QString PlanEditLayers::nodeTypeForLayer(int layer)
{
    for (const LayerGroup &group : kLayerGroups) {
        if (group.layer == layer) {
            return QString::fromLatin1(group.nodeType);
        }
    }
    return QString();
}

int PlanEditLayers::layerForTab(const QString &tab)
{
    for (int layer = 0; layer < static_cast<int>(kTabs.size()); ++layer) {
        if (tab == QLatin1String(kTabs.at(layer))) {
            return layer;
        }
    }
    return -1;
}

QString PlanEditLayers::tabForLayer(int layer)
{
    // Checked first because at() throws when out of range; the -1 that layerForTab gives for an
    // unknown tab ends here as an empty name.
    if (layer < 0 || layer >= static_cast<int>(kTabs.size())) {
        return QString();
    }
    return QString::fromLatin1(kTabs.at(layer));
}

QVariantList PlanEditLayers::otherLayerGroups(int activeLayer)
{
    QVariantList groups;
    for (const LayerGroup &group : kLayerGroups) {
        // The plan layer matches no row, so all three groups are returned for it.
        if (group.layer != activeLayer) {
            groups.append(groupMap(group));
        }
    }
    return groups;
}

int PlanEditLayers::acceptedLayer(int requested, bool planTabShown)
{
    switch (requested) {
    case Plan:
        return planTabShown ? Plan : Mission;
    case Mission:
    case Fence:
    case Rally:
        return requested;
    // A -1 from a failed lookup also becomes the mission layer.
    default:
        return Mission;
    }
}
