#pragma once

// A camera's sensor, image and lens data, as settings-backed facts in the owning pattern's
// settings group, so a new pattern starts with the camera last used.

#include "Fact.h"
#include "FactMetaData.h"
#include "PatternFileReader.h"

#include <QtCore/QJsonObject>
#include <QtCore/QObject>

#include "SettingsFact.h"

class CameraSpec : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Fact *sensorWidth READ sensorWidth CONSTANT)
    Q_PROPERTY(Fact *sensorHeight READ sensorHeight CONSTANT)
    Q_PROPERTY(Fact *imageWidth READ imageWidth CONSTANT)
    Q_PROPERTY(Fact *imageHeight READ imageHeight CONSTANT)
    Q_PROPERTY(Fact *focalLength READ focalLength CONSTANT)
    Q_PROPERTY(Fact *landscape READ landscape CONSTANT)
    Q_PROPERTY(Fact *fixedOrientation READ fixedOrientation CONSTANT)
    Q_PROPERTY(Fact *minTriggerInterval READ minTriggerInterval CONSTANT)

public:
    CameraSpec(const QString &settingsGroup, QObject *parent = nullptr);

    Fact *sensorWidth() const { return _sensorWidth; }
    Fact *sensorHeight() const { return _sensorHeight; }
    Fact *imageWidth() const { return _imageWidth; }
    Fact *imageHeight() const { return _imageHeight; }
    Fact *focalLength() const { return _focalLength; }
    Fact *landscape() const { return _landscape; }
    Fact *fixedOrientation() const { return _fixedOrientation; }
    Fact *minTriggerInterval() const { return _minTriggerInterval; }

    bool dirty() const { return _dirty; }
    void setDirty(bool dirty);

    /// Writes the eight sensor keys.
    void save(QJsonObject &json) const;
    /// Reads them (all required); false with errorString on a missing or mistyped key.
    bool load(const QJsonObject &json, QString &errorString);
    /// Takes the values of a checked object.
    void apply(const PatternFileReader::CameraSpecData &data);

    /// A settings fact of `group` made from the metadata file's entry `name`.
    static SettingsFact *makeSettingsFact(const FactMetaData::NameToMetaDataMap &metaData, const QString &group, const QString &name,
                                          QObject *parent);

signals:
    void dirtyChanged(bool dirty);

private:
    SettingsFact *_sensorWidth = nullptr;
    SettingsFact *_sensorHeight = nullptr;
    SettingsFact *_imageWidth = nullptr;
    SettingsFact *_imageHeight = nullptr;
    SettingsFact *_focalLength = nullptr;
    SettingsFact *_landscape = nullptr;
    SettingsFact *_fixedOrientation = nullptr;
    SettingsFact *_minTriggerInterval = nullptr;
    bool _dirty = false;
};
