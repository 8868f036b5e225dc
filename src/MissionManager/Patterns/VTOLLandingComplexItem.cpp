/*
 * Provides the landing pattern for VTOL aircraft on top of LandingComplexItem: its values, its
 * land command and its plan-file form. The constructor attaches metadata to the values, adopts the
 * transition distance from the settings as landing distance, then derives the geometry and clears
 * the dirty flag. _makeLandItem writes the land command and matchesLandItem recognises it, so the
 * two have to agree. Saving and loading build on the base class's common steps, and a file is read
 * completely before it is applied.
 */
#include "VTOLLandingComplexItem.h"

#include "FactMetaData.h"
#include "JsonParsing.h"
#include "MOXMath.h"
#include "MissionController.h"
#include "MissionItem.h"
#include "PlanViewSettings.h"
#include "SettingsManager.h"

#include <cmath>

namespace VTOLLandingComplexItemDetail {

// Read from the resource once, on first use, and shared by all items of this type. The map is
// deliberately never freed, because facts keep using the metadata it holds.
const FactMetaData::NameToMetaDataMap &vtolLandingMetaData()
{
    static const auto *map = new FactMetaData::NameToMetaDataMap(
        FactMetaData::createMapFromJsonFile(QStringLiteral(":/json/VTOLLandingPattern.FactMetaData.json"), nullptr));
    return *map;
}

} // namespace VTOLLandingComplexItemDetail

using namespace VTOLLandingComplexItemDetail;

VTOLLandingComplexItem::VTOLLandingComplexItem(PlanMasterController *masterController, bool flyView)
    : LandingComplexItem(masterController, flyView)
    , _landingDistanceFact(0, QStringLiteral("LandingDistance"), FactMetaData::valueTypeDouble)
    , _finalApproachAltitudeFact(0, QStringLiteral("FinalApproachAltitude"), FactMetaData::valueTypeDouble)
    , _useDoChangeSpeedFact(0, QStringLiteral("UseDoChangeSpeed"), FactMetaData::valueTypeBool)
    , _finalApproachSpeedFact(0, QStringLiteral("FinalApproachSpeed"), FactMetaData::valueTypeDouble)
    , _loiterRadiusFact(0, QStringLiteral("LoiterRadius"), FactMetaData::valueTypeDouble)
    , _loiterClockwiseFact(0, QStringLiteral("LoiterClockwise"), FactMetaData::valueTypeBool)
    , _landingHeadingFact(0, QStringLiteral("LandingHeading"), FactMetaData::valueTypeDouble)
    , _landingAltitudeFact(0, QStringLiteral("LandingAltitude"), FactMetaData::valueTypeDouble)
    , _useLoiterToAltFact(0, QStringLiteral("UseLoiterToAlt"), FactMetaData::valueTypeBool)
    , _stopTakingPhotosFact(0, QStringLiteral("StopTakingPhotos"), FactMetaData::valueTypeBool)
    , _stopTakingVideoFact(0, QStringLiteral("StopTakingVideo"), FactMetaData::valueTypeBool)
{
    for (Fact *fact : {&_finalApproachAltitudeFact, &_useDoChangeSpeedFact, &_finalApproachSpeedFact, &_loiterRadiusFact, &_loiterClockwiseFact,
                       &_landingHeadingFact, &_landingAltitudeFact, &_useLoiterToAltFact, &_stopTakingPhotosFact, &_stopTakingVideoFact}) {
        // The lookup goes by fact name, so a name passed in the initialiser list above must match
        // a key in the JSON file. A mismatch is caught by the assertion in debug builds only.
        FactMetaData *metaData = vtolLandingMetaData().value(fact->name(), nullptr);
        Q_ASSERT(metaData);
        fact->setMetaData(metaData, true);
    }
    // The landing distance gets its own metadata: its default follows the transition distance.
    _landingDistanceMetaData = new FactMetaData(*vtolLandingMetaData().value(QStringLiteral("LandingDistance")), this);
    // This is a copy owned by the item, so the changes to default and minimum below do not reach
    // the shared map or other items.
    _landingDistanceFact.setMetaData(_landingDistanceMetaData, true);
    _editorQml = QStringLiteral("qrc:/qml/Aerivon/PlanView/VTOLLandingPatternEditor.qml");
    _isIncomplete = false;

    _wireSignals();
    // The name depends on whether this is the first landing pattern of the mission, so it can
    // change when other items come or go.
    if (missionController()) {
        (void) connect(missionController(), &MissionController::containsItemsChanged, this, &VTOLLandingComplexItem::patternNameChanged);
    }

    SettingsManager *settings = SettingsManager::instance();
    PlanViewSettings *planView = settings ? settings->planViewSettings() : nullptr;
    // Replaces the distance only while it still equals its metadata default. If that default were
    // 300 and the setting 250, both the default and the value would become 250.
    if (planView && fuzzyCompare(_landingDistanceFact.rawValue().toDouble(), _landingDistanceMetaData->rawDefaultValue().toDouble())) {
        Fact *transition = planView->vtolTransitionDistance();
        const double distance = transition->rawValue().toDouble();
        _landingDistanceMetaData->setRawDefaultValue(distance);
        _landingDistanceFact.setRawValue(distance);
        if (transition->metaData()) {
            // The minimum follows the setting too, so a distance allowed there is not below the
            // range accepted here.
            _landingDistanceMetaData->setRawMin(transition->metaData()->rawMin());
        }
    }
    _recalcFromHeadingAndDistanceChange();
    // Comes last because the assignments and the recalculation above may mark the item as changed,
    // and a new item should start out unmodified.
    setDirty(false);
}

// Without a mission controller there is nothing to compare with, so the item counts as the first
// landing.
QString VTOLLandingComplexItem::patternName() const
{
    const MissionController *mission = missionController();
    return (!mission || mission->isFirstLandingComplexItem(this)) ? tr("VTOL Landing") : tr("Alternate Landing");
}

// Accepts exactly the form _makeLandItem writes: frame 3 (relative altitude) or 0 (above sea
// level), zero in the first three parameters and NaN as heading. A land command with a set heading
// is not recognised. NaN never equals itself, hence isnan.
bool VTOLLandingComplexItem::matchesLandItem(const MissionItem &item)
{
    return (item.command() == 85 /* MAV_CMD_NAV_VTOL_LAND */) && ((item.frame() == 3) || (item.frame() == 0)) && (item.param1() == 0)
           && (item.param2() == 0) && (item.param3() == 0) && std::isnan(item.param4());
}

// The new item holds the constructor's defaults; nothing from scanned mission items is filled in
// here.
LandingComplexItem *VTOLLandingComplexItem::createForScan(PlanMasterController *masterController, bool flyView)
{
    return new VTOLLandingComplexItem(masterController, flyView);
}

// A change to the parameters or frames written here needs the same change in matchesLandItem, or
// the pattern is no longer recognised in a mission.
MissionItem *VTOLLandingComplexItem::_makeLandItem(int sequenceNumber, bool altitudesAreRelative, double latitude, double longitude,
                                                   double altitude, QObject *parent)
{
    return new MissionItem(sequenceNumber, 85 /* MAV_CMD_NAV_VTOL_LAND */, altitudesAreRelative ? 3 : 0, 0, 0, 0, qQNaN(), latitude, longitude,
                           altitude, true, false, parent);
}

void VTOLLandingComplexItem::save(QJsonArray &missionItems)
{
    QJsonObject object = _saveCommon();
    // These keys are set after the common part, so they win over entries of the same name from
    // _saveCommon.
    object[QStringLiteral("version")] = 1;
    object[QStringLiteral("type")] = QStringLiteral("ComplexItem");
    object[QStringLiteral("complexItemType")] = QString::fromLatin1(jsonComplexItemTypeValue);
    missionItems.append(object);
}

bool VTOLLandingComplexItem::load(const QJsonObject &complexObject, int sequenceNumber, QString &errorString)
{
    // Reading goes into a local structure first, so a rejected file leaves the item as it was.
    PatternFileReader::LandingData data;
    if (!PatternFileReader::readVtolLanding(complexObject, data, errorString)) {
        return false;
    }
    _applyLoaded(data, sequenceNumber);
    return true;
}
