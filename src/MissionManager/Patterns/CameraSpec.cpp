/*
 * Holds a camera's eight values as settings facts and moves them between those facts and JSON. The
 * constructor makes each fact from one shared metadata map and ties its changes to the dirty flag.
 * Loading reads the JSON into a plain struct first and reaches apply only when the reader accepts
 * it, so a rejected object leaves the facts as they were. The keys written by save are the same
 * names that pick the metadata entries.
 */
#include "CameraSpec.h"

#include "JsonParsing.h"
#include "SettingsFact.h"

namespace CameraSpecDetail {

const FactMetaData::NameToMetaDataMap &cameraSpecMetaData()
{
    // Built on the first call and kept until the process ends, because the facts are given raw
    // pointers to entries of this map.
    static const auto *map =
        new FactMetaData::NameToMetaDataMap(FactMetaData::createMapFromJsonFile(QStringLiteral(":/json/CameraSpec.FactMetaData.json"), nullptr));
    return *map;
}

} // namespace CameraSpecDetail

using namespace CameraSpecDetail;

SettingsFact *CameraSpec::makeSettingsFact(const FactMetaData::NameToMetaDataMap &metaData, const QString &group, const QString &name,
                                           QObject *parent)
{
    FactMetaData *entry = metaData.value(name, nullptr);
    // The name must be a key of the metadata file; the assert checks this in debug builds only.
    Q_ASSERT(entry);
    return new SettingsFact(group, entry, parent);
}

CameraSpec::CameraSpec(const QString &settingsGroup, QObject *parent)
    : QObject(parent)
{
    const auto &map = cameraSpecMetaData();
    _sensorWidth = makeSettingsFact(map, settingsGroup, QStringLiteral("SensorWidth"), this);
    _sensorHeight = makeSettingsFact(map, settingsGroup, QStringLiteral("SensorHeight"), this);
    _imageWidth = makeSettingsFact(map, settingsGroup, QStringLiteral("ImageWidth"), this);
    _imageHeight = makeSettingsFact(map, settingsGroup, QStringLiteral("ImageHeight"), this);
    _focalLength = makeSettingsFact(map, settingsGroup, QStringLiteral("FocalLength"), this);
    _landscape = makeSettingsFact(map, settingsGroup, QStringLiteral("Landscape"), this);
    _fixedOrientation = makeSettingsFact(map, settingsGroup, QStringLiteral("FixedOrientation"), this);
    _minTriggerInterval = makeSettingsFact(map, settingsGroup, QStringLiteral("MinTriggerInterval"), this);
    // The handler only raises the flag; lowering it takes an explicit setDirty(false).
    for (Fact *fact : {static_cast<Fact *>(_sensorWidth), static_cast<Fact *>(_sensorHeight), static_cast<Fact *>(_imageWidth),
                       static_cast<Fact *>(_imageHeight), static_cast<Fact *>(_focalLength), static_cast<Fact *>(_landscape),
                       static_cast<Fact *>(_fixedOrientation), static_cast<Fact *>(_minTriggerInterval)}) {
        (void) connect(fact, &Fact::rawValueChanged, this, [this]() { setDirty(true); });
    }
}

void CameraSpec::setDirty(bool dirty)
{
    // Emitting only on a real change means a run of edits gives one dirtyChanged(true), not one
    // per fact.
    if (_dirty != dirty) {
        _dirty = dirty;
        emit dirtyChanged(_dirty);
    }
}

void CameraSpec::save(QJsonObject &json) const
{
    json[QStringLiteral("SensorWidth")] = _sensorWidth->rawValue().toDouble();
    json[QStringLiteral("SensorHeight")] = _sensorHeight->rawValue().toDouble();
    json[QStringLiteral("ImageWidth")] = _imageWidth->rawValue().toDouble();
    json[QStringLiteral("ImageHeight")] = _imageHeight->rawValue().toDouble();
    json[QStringLiteral("FocalLength")] = _focalLength->rawValue().toDouble();
    json[QStringLiteral("Landscape")] = _landscape->rawValue().toBool();
    json[QStringLiteral("FixedOrientation")] = _fixedOrientation->rawValue().toBool();
    json[QStringLiteral("MinTriggerInterval")] = _minTriggerInterval->rawValue().toDouble();
}

bool CameraSpec::load(const QJsonObject &json, QString &errorString)
{
    PatternFileReader::CameraSpecData data;
    if (!PatternFileReader::readCameraSpec(json, data, errorString)) {
        return false;
    }
    apply(data);
    return true;
}

void CameraSpec::apply(const PatternFileReader::CameraSpecData &data)
{
    // These writes pass through the same rawValueChanged connections as a user's edit, so a
    // changed value marks the object dirty. A caller that wants a clean object after loading has
    // to clear the flag afterwards.
    _sensorWidth->setRawValue(data.sensorWidth);
    _sensorHeight->setRawValue(data.sensorHeight);
    _imageWidth->setRawValue(data.imageWidth);
    _imageHeight->setRawValue(data.imageHeight);
    _focalLength->setRawValue(data.focalLength);
    _landscape->setRawValue(data.landscape);
    _fixedOrientation->setRawValue(data.fixedOrientation);
    _minTriggerInterval->setRawValue(data.minTriggerInterval);
}
