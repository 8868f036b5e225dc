#pragma once

// One live chart of the inspector: the sliding time window, the value axis (automatic or one of
// the inspector's fixed ranges) and the refresh timer of the fields charted on it. The fields keep
// their own samples; this controller lays out their buckets (one per plot pixel) and pushes their
// points into the line series.

#include "MAVLinkInspectorController.h"

#include <QtCharts/QAbstractSeries>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtCore/QVariantList>
#include <QtQmlIntegration/QtQmlIntegration>

#include <functional>

class MOXMAVLinkMessageField;

class MAVLinkChartController : public QObject
{
    Q_OBJECT
    Q_MOC_INCLUDE("MOXMAVLinkMessageField.h")
    QML_ELEMENT
    Q_PROPERTY(MAVLinkInspectorController *inspectorController READ inspectorController WRITE setInspectorController REQUIRED)
    Q_PROPERTY(int chartIndex READ chartIndex WRITE setChartIndex REQUIRED)
    Q_PROPERTY(QVariantList chartFields READ chartFields NOTIFY chartFieldsChanged)
    Q_PROPERTY(double rangeXMin READ rangeXMin NOTIFY rangeXMinChanged)
    Q_PROPERTY(double rangeXMax READ rangeXMax NOTIFY rangeXMaxChanged)
    Q_PROPERTY(double rangeYMin READ rangeYMin NOTIFY rangeYMinChanged)
    Q_PROPERTY(double rangeYMax READ rangeYMax NOTIFY rangeYMaxChanged)
    Q_PROPERTY(quint32 rangeYIndex READ rangeYIndex WRITE setRangeYIndex NOTIFY rangeYIndexChanged)
    Q_PROPERTY(quint32 rangeXIndex READ rangeXIndex WRITE setRangeXIndex NOTIFY rangeXIndexChanged)
    Q_PROPERTY(quint32 rangeXMs READ rangeXMs NOTIFY rangeXIndexChanged)
    Q_PROPERTY(int plotPixelWidth READ plotPixelWidth WRITE setPlotPixelWidth NOTIFY plotPixelWidthChanged)

public:
    static constexpr int refreshIntervalMs = 66;
    static constexpr int maxFields = 6;

    explicit MAVLinkChartController(QObject *parent = nullptr);
    ~MAVLinkChartController() override;

    /// The charts' clock: milliseconds since the application started.
    static double nowMs();
    /// Tests replace the clock; an empty function restores it.
    static void setClockForTesting(std::function<double()> clock);

    MAVLinkInspectorController *inspectorController() const { return _inspectorController; }
    void setInspectorController(MAVLinkInspectorController *controller);
    int chartIndex() const { return _chartIndex; }
    void setChartIndex(int index);
    QVariantList chartFields() const;
    double rangeXMin() const { return _rangeXMin; }
    double rangeXMax() const { return _rangeXMax; }
    double rangeYMin() const { return _rangeYMin; }
    double rangeYMax() const { return _rangeYMax; }
    quint32 rangeYIndex() const { return _rangeYIndex; }
    void setRangeYIndex(quint32 index);
    quint32 rangeXIndex() const { return _rangeXIndex; }
    void setRangeXIndex(quint32 index);
    quint32 rangeXMs() const;
    int plotPixelWidth() const { return _plotPixelWidth; }
    void setPlotPixelWidth(int width);
    int fieldCount() const { return static_cast<int>(_fields.size()); }
    bool refreshing() const { return _updateTimer.isActive(); }

    Q_INVOKABLE void addSeries(MOXMAVLinkMessageField *field, QAbstractSeries *series);
    Q_INVOKABLE void delSeries(MOXMAVLinkMessageField *field);

    /// Scales the automatic value axis to the extent of every charted field.
    void updateYRange();
    /// A charted field is being destroyed (its message or system went away).
    void fieldDestroyed(MOXMAVLinkMessageField *field);

public slots:
    void _refreshSeries();

signals:
    void chartFieldsChanged();
    void rangeXMinChanged();
    void rangeXMaxChanged();
    void rangeYMinChanged();
    void rangeYMaxChanged();
    void rangeYIndexChanged();
    void rangeXIndexChanged();
    void plotPixelWidthChanged();
    /// A field left this chart without delSeries (it was destroyed): the view drops the series.
    void seriesOrphaned(QAbstractSeries *series);

private:
    void _updateXRange();
    void _resetSeries();
    int _bucketCount() const { return (_plotPixelWidth < 2) ? 1 : _plotPixelWidth; }

    QPointer<MAVLinkInspectorController> _inspectorController;
    int _chartIndex = 0;
    QTimer _updateTimer;
    double _rangeXMin = 0.0;
    double _rangeXMax = 0.0;
    double _rangeYMin = 0.0;
    double _rangeYMax = 1.0;
    quint32 _rangeXIndex = 0;
    quint32 _rangeYIndex = 0;
    int _plotPixelWidth = 0;
    QList<MOXMAVLinkMessageField *> _fields;  ///< each detaches itself here before it is destroyed
};
