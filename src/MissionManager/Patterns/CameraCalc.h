#pragma once

// Turns a camera and the operator's choices (distance to the surface or ground resolution,
// frontal and side overlap) into what every mapping pattern needs: the distance flown between
// photos (adjustedFootprintFrontal, the trigger distance) and the distance between neighbouring
// flight lines (adjustedFootprintSide, the transect spacing). It also holds the pattern's altitude
// frame (distanceMode) and the camera choice: a known camera, "Custom Camera" (typed-in
// sensor details) or "Manual (no camera specs)" (spacing and trigger distance typed in).
//
// Footprints: D = distance x sensorWidth x 100 / (imageWidth x focalLength) cm/px; a photo covers
// D x imageWidth / 100 m across the flight line in landscape (imageHeight in portrait); the
// adjusted footprints remove the overlap. A non-positive or non-finite camera value, or an
// overlap outside 0..99 %, changes nothing and is named by validationError.

#include "../../Camera/CameraMetaData.h"
#include "CameraSpec.h"
#include "MOXAltitudeFrame.h"

#include <QtCore/QStringList>
#include <QtQml/qqmlregistration.h>

class PlanMasterController;
#include "SettingsFact.h"

class CameraCalc : public CameraSpec
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(QString xlatCustomCameraName READ xlatCustomCameraName CONSTANT)
    Q_PROPERTY(QString xlatManualCameraName READ xlatManualCameraName CONSTANT)
    Q_PROPERTY(bool isManualCamera READ isManualCamera NOTIFY isManualCameraChanged)
    Q_PROPERTY(bool isCustomCamera READ isCustomCamera NOTIFY isCustomCameraChanged)
    Q_PROPERTY(QString cameraBrand READ cameraBrand WRITE setCameraBrand NOTIFY cameraBrandChanged)
    Q_PROPERTY(QString cameraModel READ cameraModel WRITE setCameraModel NOTIFY cameraModelChanged)
    Q_PROPERTY(QStringList cameraBrandList READ cameraBrandList CONSTANT)
    Q_PROPERTY(QStringList cameraModelList READ cameraModelList WRITE setCameraModelList NOTIFY cameraModelListChanged)
    Q_PROPERTY(Fact *valueSetIsDistance READ valueSetIsDistance CONSTANT)
    Q_PROPERTY(Fact *distanceToSurface READ distanceToSurface CONSTANT)
    Q_PROPERTY(Fact *imageDensity READ imageDensity CONSTANT)
    Q_PROPERTY(Fact *frontalOverlap READ frontalOverlap CONSTANT)
    Q_PROPERTY(Fact *sideOverlap READ sideOverlap CONSTANT)
    Q_PROPERTY(Fact *adjustedFootprintSide READ adjustedFootprintSide CONSTANT)
    Q_PROPERTY(Fact *adjustedFootprintFrontal READ adjustedFootprintFrontal CONSTANT)
    Q_PROPERTY(int distanceMode READ distanceMode WRITE setDistanceMode NOTIFY distanceModeChanged)
    Q_PROPERTY(double imageFootprintSide READ imageFootprintSide NOTIFY imageFootprintSideChanged)
    Q_PROPERTY(double imageFootprintFrontal READ imageFootprintFrontal NOTIFY imageFootprintFrontalChanged)
    Q_PROPERTY(QString validationError READ validationError NOTIFY validationErrorChanged)

public:
    static constexpr const char *manualCameraName = PatternFileReader::manualCameraName;
    static constexpr const char *customCameraName = PatternFileReader::customCameraName;

    CameraCalc(PlanMasterController *masterController, const QString &settingsGroup, QObject *parent = nullptr);

    static QString xlatCustomCameraName();
    static QString xlatManualCameraName();

    Fact *cameraName() const { return _cameraName; }
    Fact *valueSetIsDistance() const { return _valueSetIsDistance; }
    Fact *distanceToSurface() const { return _distanceToSurface; }
    Fact *imageDensity() const { return _imageDensity; }
    Fact *frontalOverlap() const { return _frontalOverlap; }
    Fact *sideOverlap() const { return _sideOverlap; }
    Fact *adjustedFootprintSide() const { return _adjustedFootprintSide; }
    Fact *adjustedFootprintFrontal() const { return _adjustedFootprintFrontal; }

    bool isManualCamera() const;
    bool isCustomCamera() const;
    QString cameraBrand() const { return _cameraBrand; }
    QString cameraModel() const { return _cameraModel; }
    QStringList cameraBrandList() const { return _cameraBrandList; }
    QStringList cameraModelList() const { return _cameraModelList; }
    int distanceMode() const { return _distanceMode; }
    double imageFootprintSide() const { return _imageFootprintSide; }
    double imageFootprintFrontal() const { return _imageFootprintFrontal; }
    /// Empty while the camera values give usable footprints; otherwise what is wrong.
    QString validationError() const { return _validationError; }

    void setCameraBrand(const QString &cameraBrand);
    void setCameraModel(const QString &cameraModel);
    void setCameraModelList(const QStringList &cameraModelList);
    void setDistanceMode(int distanceMode);

    /// Writes the "CameraCalc" object (version 2).
    void save(QJsonObject &json) const;
    /// Reads a "CameraCalc" object of version 0 to 2. deprecatedFollowTerrain: the old pattern's
    /// follow-terrain flag (selects the calc-above-terrain frame for versions before 2).
    bool load(const QJsonObject &json, bool deprecatedFollowTerrain, QString &errorString, bool forPresets);
    /// Takes the values of a checked object.
    void apply(const PatternFileReader::CameraCalcData &data, bool forPresets);

    /// The canonical name for a stored camera name: the two literals (or their translations),
    /// a known camera's canonical or older display name; anything else is "Custom Camera".
    QString validCameraName(const QString &cameraName) const;
    /// Sets brand, model and model list from a camera name.
    void setBrandModelFromCameraName(const QString &cameraName);
    /// Suspends the reaction to camera changes (used while a pattern loads older files).
    void setDisableRecalc(bool disable) { _disableRecalc = disable; }

signals:
    void imageFootprintSideChanged(double imageFootprintSide);
    void imageFootprintFrontalChanged(double imageFootprintFrontal);
    void distanceModeChanged(int altFrame);
    void isManualCameraChanged();
    void isCustomCameraChanged();
    void cameraBrandChanged();
    void cameraModelChanged();
    void cameraModelListChanged();
    void validationErrorChanged();

private slots:
    void _recalcTriggerDistance();
    void _cameraNameChanged();

private:
    void _rebuildModelList();
    void _setValidationError(const QString &error);
    const CameraMetaData *_knownCamera(const QString &canonicalName) const;

    SettingsFact *_cameraName = nullptr;
    SettingsFact *_valueSetIsDistance = nullptr;
    SettingsFact *_distanceToSurface = nullptr;
    SettingsFact *_imageDensity = nullptr;
    SettingsFact *_frontalOverlap = nullptr;
    SettingsFact *_sideOverlap = nullptr;
    SettingsFact *_adjustedFootprintSide = nullptr;
    SettingsFact *_adjustedFootprintFrontal = nullptr;

    int _distanceMode = MOXAltitudeFrame::AltitudeFrameRelative;
    double _imageFootprintSide = 0;
    double _imageFootprintFrontal = 0;
    QString _cameraBrand;
    QString _cameraModel;
    QStringList _cameraBrandList;
    QStringList _cameraModelList;
    QList<const CameraMetaData *> _knownCameraList; ///< the controller vehicle's known cameras
    QString _validationError;
    bool _disableRecalc = false;
};
