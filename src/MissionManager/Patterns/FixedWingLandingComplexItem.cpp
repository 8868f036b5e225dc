/*
 * Supplies the fixed-wing version of a landing pattern on top of LandingComplexItem: its facts,
 * its land command and its plan JSON. Glide slope, landing distance and the height between
 * approach and landing are bound together, so _recalcGlideSlope derives the slope from the
 * distance and _glideSlopeChanged does the reverse. The valueSetIsDistance fact decides which of
 * the two leads at construction and is stored with the plan. The land items made by _makeLandItem
 * have the form that matchesLandItem accepts.
 */
#include "FixedWingLandingComplexItem.h"

#include "FactMetaData.h"
#include "JsonParsing.h"
#include "MissionController.h"
#include "MissionItem.h"

#include <cmath>

namespace FixedWingLandingComplexItemDetail {

const FactMetaData::NameToMetaDataMap &fwLandingMetaData()
{
    static const auto *map = new FactMetaData::NameToMetaDataMap(
        FactMetaData::createMapFromJsonFile(QStringLiteral(":/json/FWLandingPattern.FactMetaData.json"), nullptr));
    return *map;
}

// The name must be a key of the metadata file, which is checked in debug builds only. The metadata
// map lives as long as the process, so the pointer given to the fact stays valid.
void initFact(Fact &fact, const QString &name)
{
    FactMetaData *metaData = fwLandingMetaData().value(name, nullptr);
    Q_ASSERT(metaData);
    fact.setMetaData(metaData, true /* setDefaultFromMetaData */);
}

} // namespace FixedWingLandingComplexItemDetail

using namespace FixedWingLandingComplexItemDetail;

FixedWingLandingComplexItem::FixedWingLandingComplexItem(PlanMasterController *masterController, bool flyView)
    : LandingComplexItem(masterController, flyView)
    , _landingDistanceFact(0, QStringLiteral("LandingDistance"), FactMetaData::valueTypeDouble)
    , _finalApproachAltitudeFact(0, QStringLiteral("FinalApproachAltitude"), FactMetaData::valueTypeDouble)
    , _useDoChangeSpeedFact(0, QStringLiteral("UseDoChangeSpeed"), FactMetaData::valueTypeBool)
    , _finalApproachSpeedFact(0, QStringLiteral("FinalApproachSpeed"), FactMetaData::valueTypeDouble)
    , _loiterRadiusFact(0, QStringLiteral("LoiterRadius"), FactMetaData::valueTypeDouble)
    , _loiterClockwiseFact(0, QStringLiteral("LoiterClockwise"), FactMetaData::valueTypeBool)
    , _landingHeadingFact(0, QStringLiteral("LandingHeading"), FactMetaData::valueTypeDouble)
    , _landingAltitudeFact(0, QStringLiteral("LandingAltitude"), FactMetaData::valueTypeDouble)
    , _glideSlopeFact(0, QStringLiteral("GlideSlope"), FactMetaData::valueTypeDouble)
    , _useLoiterToAltFact(0, QStringLiteral("UseLoiterToAlt"), FactMetaData::valueTypeBool)
    , _stopTakingPhotosFact(0, QStringLiteral("StopTakingPhotos"), FactMetaData::valueTypeBool)
    , _stopTakingVideoFact(0, QStringLiteral("StopTakingVideo"), FactMetaData::valueTypeBool)
    , _valueSetIsDistanceFact(0, QStringLiteral("ValueSetIsDistance"), FactMetaData::valueTypeBool)
{
    // Each fact is looked up by its own name, so the names in the initialiser list above must
    // match the keys of the JSON file.
    for (Fact *fact : {&_landingDistanceFact, &_finalApproachAltitudeFact, &_useDoChangeSpeedFact, &_finalApproachSpeedFact, &_loiterRadiusFact,
                       &_loiterClockwiseFact, &_landingHeadingFact, &_landingAltitudeFact, &_glideSlopeFact, &_useLoiterToAltFact,
                       &_stopTakingPhotosFact, &_stopTakingVideoFact, &_valueSetIsDistanceFact}) {
        initFact(*fact, fact->name());
    }
    _editorQml = QStringLiteral("qrc:/qml/Aerivon/PlanView/FWLandingPatternEditor.qml");
    _isIncomplete = false;

    // Connected after every fact has its metadata and default, so setting those defaults does not
    // start recalculations on half-prepared values.
    _wireSignals();
    (void) connect(&_glideSlopeFact, &Fact::valueChanged, this, &FixedWingLandingComplexItem::_glideSlopeChanged);
    (void) connect(&_valueSetIsDistanceFact, &Fact::rawValueChanged, this, &FixedWingLandingComplexItem::_setDirty);
    // The displayed name depends on this item's place among the mission's landing items, so it may
    // change whenever the contained items do.
    if (missionController()) {
        (void) connect(missionController(), &MissionController::containsItemsChanged, this, &FixedWingLandingComplexItem::patternNameChanged);
    }

    // Brings the dependent values in line with the defaults, starting from whichever value leads.
    // The dirty flag is cleared only after this, since the recalculation may change facts.
    if (_valueSetIsDistanceFact.rawValue().toBool()) {
        _recalcFromHeadingAndDistanceChange();
    } else {
        _glideSlopeChanged();
    }
    setDirty(false);
}

QString FixedWingLandingComplexItem::patternName() const
{
    const MissionController *mission = missionController();
    // Without a mission controller the item is named as the main landing; with one, only the first
    // landing item gets that name.
    return (!mission || mission->isFirstLandingComplexItem(this)) ? tr("Fixed Wing Landing") : tr("Alternate Landing");
}

bool FixedWingLandingComplexItem::matchesLandItem(const MissionItem &item)
{
    // Frames 3 and 0 are the relative and absolute altitude frames that _makeLandItem writes.
    // Nonzero values in the first three parameters rule an item out, so a land command with other
    // settings is not taken for part of this pattern.
    return (item.command() == 21 /* MAV_CMD_NAV_LAND */) && ((item.frame() == 3) || (item.frame() == 0)) && (item.param1() == 0)
           && (item.param2() == 0) && (item.param3() == 0) && ((item.param4() == 0) || (item.param4() == 1));
}

LandingComplexItem *FixedWingLandingComplexItem::createForScan(PlanMasterController *masterController, bool flyView)
{
    return new FixedWingLandingComplexItem(masterController, flyView);
}

void FixedWingLandingComplexItem::_recalcGlideSlope()
{
    const double distance = _landingDistanceFact.rawValue().toDouble();
    const double height = _finalApproachAltitudeFact.rawValue().toDouble() - _landingAltitudeFact.rawValue().toDouble();
    // A zero or negative distance leaves the previous slope in place and avoids a division by
    // zero. A height of 50 over a distance of 500 gives atan(0.1), about 5.71 degrees; the factor
    // converts radians to degrees.
    if (distance > 0) {
        _glideSlopeFact.setRawValue(std::atan(height / distance) * 57.29577951308232);
    }
}

void FixedWingLandingComplexItem::_glideSlopeChanged()
{
    // While the flag is set the distance is left alone, so a slope change made during another
    // calculation does not overwrite it.
    if (_ignoreRecalcSignals) {
        return;
    }
    const double slope = _glideSlopeFact.rawValue().toDouble();
    const double height = _finalApproachAltitudeFact.rawValue().toDouble() - _landingAltitudeFact.rawValue().toDouble();
    // The inverse of _recalcGlideSlope: a height of 50 at a slope of 6 degrees gives 50 / 0.1051,
    // about 476.
    const double distance = height / std::tan(slope * 0.017453292519943295);
    // A slope of 0 or 90 degrees, or a landing above the approach, gives no usable distance.
    if (std::isfinite(distance) && (distance > 0)) {
        _landingDistanceFact.setRawValue(distance);
    }
}

MissionItem *FixedWingLandingComplexItem::_makeLandItem(int sequenceNumber, bool altitudesAreRelative, double latitude, double longitude,
                                                        double altitude, QObject *parent)
{
    return new MissionItem(sequenceNumber, 21 /* MAV_CMD_NAV_LAND */, altitudesAreRelative ? 3 : 0, 0, 0, 0, 0, latitude, longitude, altitude,
                           true, false, parent);
}

void FixedWingLandingComplexItem::save(QJsonArray &missionItems)
{
    // The base class supplies the part common to landing patterns; the keys below identify this
    // type and record whether distance or slope leads.
    QJsonObject object = _saveCommon();
    object[QStringLiteral("version")] = 2;
    object[QStringLiteral("type")] = QStringLiteral("ComplexItem");
    object[QStringLiteral("complexItemType")] = QString::fromLatin1(jsonComplexItemTypeValue);
    object[QStringLiteral("valueSetIsDistance")] = _valueSetIsDistanceFact.rawValue().toBool();
    missionItems.append(object);
}

bool FixedWingLandingComplexItem::load(const QJsonObject &complexObject, int sequenceNumber, QString &errorString)
{
    PatternFileReader::LandingData data;
    // The reader fills a separate struct first, so a failed read returns before any fact or the
    // sequence number has changed.
    if (!PatternFileReader::readFixedWingLanding(complexObject, data, errorString)) {
        return false;
    }
    _valueSetIsDistanceFact.setRawValue(data.valueSetIsDistance);
    _applyLoaded(data, sequenceNumber);
    return true;
}
