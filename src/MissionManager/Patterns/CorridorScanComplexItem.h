#pragma once

// A corridor scan: a band of ground along a polyline (a road, a pipeline, a river) covered by
// transects parallel to the polyline, offset sideways across the band and flown in alternating
// directions. The area polygon is the polyline buffered by half the width. At most 1000
// transects: the spacing is widened to width / 1000 when needed. A negative or non-finite width
// or spacing makes no transects and sets patternError.

#include "MOXMapPolyline.h"
#include "TransectStyleComplexItem.h"

MOX_DECLARE_LOGGING_CATEGORY(CorridorScanComplexItemLog)

class CorridorScanComplexItem : public TransectStyleComplexItem
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(MOXMapPolyline *corridorPolyline READ corridorPolyline CONSTANT)
    Q_PROPERTY(Fact *corridorWidth READ corridorWidth CONSTANT)
    Q_PROPERTY(QVariantList corridorBoundaries READ corridorBoundaries NOTIFY corridorBoundariesChanged)
    Q_PROPERTY(int entryLocation READ entryLocation NOTIFY entryLocationChanged)

public:
    enum EntryPointLocation {
        EntryPointDefaultOrder = 0,
        EntryPointStartSameEndOppositeSide = 1,
        EntryPointStartOppositeEndSameSide = 2,
        EntryPointStartOppositeEndOppositeSide = 3,
    };
    Q_ENUM(EntryPointLocation)

    static constexpr const char *jsonComplexItemTypeValue = "CorridorScan";
    static constexpr const char *settingsGroup = "CorridorScan";
    static constexpr int maxTransects = 1000;

    CorridorScanComplexItem(PlanMasterController *masterController, bool flyView, const QString &kmlOrShpFile);

    MOXMapPolyline *corridorPolyline() { return &_corridorPolyline; }
    Fact *corridorWidth() const { return _corridorWidthFact; }
    QVariantList corridorBoundaries() const { return _corridorBoundaries; }
    int entryLocation() const { return _entryLocation; }

    Q_INVOKABLE void rotateEntryPoint();

    // ---- VisualMissionItem / ComplexMissionItem / TransectStyleComplexItem ----
    bool specifiesCoordinate() const override { return _corridorPolyline.count() > 1; }
    QString commandDescription() const override { return tr("Corridor Scan"); }
    QString commandName() const override { return tr("Corridor Scan"); }
    QString abbreviation() const override { return tr("C"); }
    QString patternName() const override { return tr("Corridor Scan"); }
    void setCoordinate(const QGeoCoordinate &coordinate) override;
    ReadyForSaveState readyForSaveState() const override;
    void save(QJsonArray &missionItems) override;
    bool load(const QJsonObject &complexObject, int sequenceNumber, QString &errorString) override;
    QString mapVisualQML() const override { return QStringLiteral("CorridorScanMapVisual.qml"); }
    void loadPreset(const QString &name) override;
    void savePreset(const QString &name) override;
    QString presetsGroupName() const override { return QString::fromLatin1(settingsGroup); }
    double timeBetweenShots() override;
    QList<QList<QGeoCoordinate>> kmlPolygons() const override;

    /// The spacing between transects after the cap; 0 when there is no footprint.
    double transectSpacing() const;
    /// The number of transects across the width (1 to 1000).
    int transectCount() const;

signals:
    void corridorBoundariesChanged();
    void entryLocationChanged();

protected:
    void _rebuildTransectsPhase1() override;
    void _recalcCameraShots() override;

private:
    void _rebuildCorridorPolygon();
    void _updateWizardMode();
    QJsonObject _saveItemObject();
    bool _loadWorker(const QJsonObject &complexObject, int sequenceNumber, QString &errorString, bool forPresets);

    MOXMapPolyline _corridorPolyline;
    SettingsFact *_corridorWidthFact = nullptr;
    QVariantList _corridorBoundaries;
    QList<QList<QGeoCoordinate>> _boundaryRings;
    int _entryLocation = EntryPointDefaultOrder;
    bool _transectsFailed = false;
    bool _specifiesCoordinate = false;
};
