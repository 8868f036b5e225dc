#pragma once

#include <QtCore/QObject>
#include <QtPositioning/QGeoCoordinate>
#include <QtQml/qqmlregistration.h>

#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(TransformPositionControllerLog)

class Fact;

/// Backs the position-editing dialogs: one coordinate shown as editable facts in several
/// notations (decimal degrees, degrees-minutes-seconds, UTM, MGRS) plus the offset and rotation
/// values of the plan transform editor. QML sets `coordinate`, calls initValues(), binds editors
/// to the facts and calls one of the setFrom... operations when the user confirms a form; a form
/// that does not parse reverts to the current coordinate.
class TransformPositionController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("Fact.h")
    Q_PROPERTY(QGeoCoordinate coordinate READ coordinate WRITE setCoordinate NOTIFY coordinateChanged)
    Q_PROPERTY(Fact *latitude READ latitude CONSTANT)
    Q_PROPERTY(Fact *longitude READ longitude CONSTANT)
    Q_PROPERTY(Fact *latitudeDMS READ latitudeDMS CONSTANT)
    Q_PROPERTY(Fact *longitudeDMS READ longitudeDMS CONSTANT)
    Q_PROPERTY(Fact *zone READ zone CONSTANT)
    Q_PROPERTY(Fact *hemisphere READ hemisphere CONSTANT)
    Q_PROPERTY(Fact *easting READ easting CONSTANT)
    Q_PROPERTY(Fact *northing READ northing CONSTANT)
    Q_PROPERTY(Fact *mgrs READ mgrs CONSTANT)
    Q_PROPERTY(Fact *offsetEast READ offsetEast CONSTANT)
    Q_PROPERTY(Fact *offsetNorth READ offsetNorth CONSTANT)
    Q_PROPERTY(Fact *offsetUp READ offsetUp CONSTANT)
    Q_PROPERTY(Fact *rotateDegreesCW READ rotateDegreesCW CONSTANT)
    Q_PROPERTY(int defaultCoordinateSystem READ defaultCoordinateSystem CONSTANT)

public:
    explicit TransformPositionController(QObject *parent = nullptr);
    ~TransformPositionController() override;

    QGeoCoordinate coordinate() const { return _coordinate; }
    /// Ignores an invalid or unchanged coordinate; the first assignment is silent.
    void setCoordinate(const QGeoCoordinate &coordinate);

    Fact *latitude() const { return _latitudeFact; }
    Fact *longitude() const { return _longitudeFact; }
    Fact *latitudeDMS() const { return _latitudeDMSFact; }
    Fact *longitudeDMS() const { return _longitudeDMSFact; }
    Fact *zone() const { return _zoneFact; }
    Fact *hemisphere() const { return _hemisphereFact; }
    Fact *easting() const { return _eastingFact; }
    Fact *northing() const { return _northingFact; }
    Fact *mgrs() const { return _mgrsFact; }
    Fact *offsetEast() const { return _offsetEastFact; }
    Fact *offsetNorth() const { return _offsetNorthFact; }
    Fact *offsetUp() const { return _offsetUpFact; }
    Fact *rotateDegreesCW() const { return _rotateDegreesCWFact; }

    /// The units setting "coordinateFormat" (which form QML shows first); 0 without the settings.
    static int defaultCoordinateSystem();

    /// Refills every notation from the coordinate (nothing while it is invalid). The offset and
    /// rotation facts are left alone.
    Q_INVOKABLE void initValues();
    /// Latitude and longitude from their facts; the altitude is kept.
    Q_INVOKABLE void setFromGeo();
    /// From the two degrees-minutes-seconds texts (altitude kept); false and the forms reverted
    /// when either text does not parse.
    Q_INVOKABLE bool setFromDMS();
    /// From zone, hemisphere, easting and northing (the result has no altitude); false and the
    /// forms reverted on failure.
    Q_INVOKABLE bool setFromUTM();
    /// From the MGRS text (the result has no altitude); false and the forms reverted on failure.
    Q_INVOKABLE bool setFromMGRS();
    /// From the active vehicle's position; a warning and no change when no vehicle is active.
    Q_INVOKABLE void setFromVehicle();

signals:
    void coordinateChanged(const QGeoCoordinate &coordinate);

private:
    Fact *_createFact(const QString &name, int valueType);

    QGeoCoordinate _coordinate;
    Fact *_latitudeFact = nullptr;
    Fact *_longitudeFact = nullptr;
    Fact *_latitudeDMSFact = nullptr;
    Fact *_longitudeDMSFact = nullptr;
    Fact *_zoneFact = nullptr;
    Fact *_hemisphereFact = nullptr;
    Fact *_eastingFact = nullptr;
    Fact *_northingFact = nullptr;
    Fact *_mgrsFact = nullptr;
    Fact *_offsetEastFact = nullptr;
    Fact *_offsetNorthFact = nullptr;
    Fact *_offsetUpFact = nullptr;
    Fact *_rotateDegreesCWFact = nullptr;
};
