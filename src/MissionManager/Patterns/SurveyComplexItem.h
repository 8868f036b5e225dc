#pragma once

// A survey: a polygon covered by straight, parallel, evenly spaced camera passes flown as a
// lawnmower pattern, optionally followed by a second pass at right angles. The grid is laid out
// in a local plane at the polygon's first vertex: lines at the grid angle, clipped to the
// polygon (split at concave gaps on request), ordered by the entry location, with turnarounds
// outside the area and hover points for hover-and-capture.
//
// Bad input makes no transects and sets patternError: a polygon whose edges cross or that has no
// area, a negative or non-finite line spacing or trigger distance. A spacing of 0 flies one line
// through the middle. Caps: at most 1000 lines per pass (the spacing is widened) and at most 1000
// fragments with splitting on.

#include "TransectStyleComplexItem.h"

MOX_DECLARE_LOGGING_CATEGORY(SurveyComplexItemLog)

class SurveyComplexItem : public TransectStyleComplexItem
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(Fact *gridAngle READ gridAngle CONSTANT)
    Q_PROPERTY(Fact *flyAlternateTransects READ flyAlternateTransects CONSTANT)
    Q_PROPERTY(Fact *splitConcavePolygons READ splitConcavePolygons CONSTANT)
    Q_PROPERTY(int entryLocation READ entryLocation NOTIFY entryLocationChanged)
    Q_PROPERTY(QGeoCoordinate centerCoordinate READ centerCoordinate WRITE setCenterCoordinate)

public:
    static constexpr const char *jsonComplexItemTypeValue = "survey";
    static constexpr const char *settingsGroup = "Survey";
    static constexpr int maxTransects = 1000;
    static constexpr int maxSplitRegenerations = 8;

    SurveyComplexItem(PlanMasterController *masterController, bool flyView, const QString &kmlOrShpFile);

    Fact *gridAngle() const { return _gridAngleFact; }
    Fact *flyAlternateTransects() const { return _flyAlternateTransectsFact; }
    Fact *splitConcavePolygons() const { return _splitConcavePolygonsFact; }
    int entryLocation() const { return _entryLocation; }
    QGeoCoordinate centerCoordinate() const { return _surveyAreaPolygon.center(); }
    void setCenterCoordinate(const QGeoCoordinate &coordinate);

    Q_INVOKABLE void rotateEntryPoint();

    // ---- VisualMissionItem / ComplexMissionItem / TransectStyleComplexItem ----
    bool isSurveyItem() const override { return true; }
    bool specifiesCoordinate() const override { return true; }
    QString commandDescription() const override { return tr("Survey"); }
    QString commandName() const override { return tr("Survey"); }
    QString abbreviation() const override { return tr("S"); }
    QString patternName() const override { return tr("Survey"); }
    void save(QJsonArray &missionItems) override;
    bool load(const QJsonObject &complexObject, int sequenceNumber, QString &errorString) override;
    QString mapVisualQML() const override { return QStringLiteral("SurveyMapVisual.qml"); }
    double additionalTimeDelay() const override;
    void loadPreset(const QString &name) override;
    void savePreset(const QString &name) override;
    QString presetsGroupName() const override { return QString::fromLatin1(settingsGroup); }
    void applyPreviousAltitude(int altitudeFrame, double altitude) override;
    double timeBetweenShots() override;

signals:
    void entryLocationChanged();
    void refly90DegreesChanged(bool refly90Degrees);

protected:
    void _rebuildTransectsPhase1() override;
    void _recalcCameraShots() override;

private:
    void _rebuildTransectsPass(bool refly);
    void _updateWizardMode();
    QJsonObject _saveItemObject();
    bool _loadV4V5(const QJsonObject &complexObject, int sequenceNumber, QString &errorString, int version, bool forPresets);
    bool _loadV3(const QJsonObject &complexObject, int sequenceNumber, QString &errorString);

    SettingsFact *_gridAngleFact = nullptr;
    SettingsFact *_flyAlternateTransectsFact = nullptr;
    SettingsFact *_splitConcavePolygonsFact = nullptr;
    int _entryLocation = 0;
};
