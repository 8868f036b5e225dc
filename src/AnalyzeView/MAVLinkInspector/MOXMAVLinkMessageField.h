#pragma once

// One displayable field of an inspected MAVLink message: a scalar, one element of a numeric array,
// or a whole char array. Holds the decoded value text and, while the field is charted, its chart
// samples (MAVLinkChartBuckets) and the line series it feeds.

#include "MAVLinkChartBuckets.h"
#include "MAVLinkChartController.h"
#include "MOXLoggingCategory.h"

#include <QtCharts/QAbstractSeries>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtQmlIntegration/QtQmlIntegration>

MOX_DECLARE_LOGGING_CATEGORY(MAVLinkMessageFieldLog)

class MOXMAVLinkMessage;

class MOXMAVLinkMessageField : public QObject
{
    Q_OBJECT
    Q_MOC_INCLUDE("MOXMAVLinkMessage.h")
    QML_ELEMENT
    QML_UNCREATABLE("Fields are made by their message")
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString label READ label CONSTANT)
    Q_PROPERTY(QString type READ type CONSTANT)
    Q_PROPERTY(QString value READ value NOTIFY valueChanged)
    Q_PROPERTY(bool selectable READ selectable NOTIFY selectableChanged)
    Q_PROPERTY(int chartIndex READ chartIndex NOTIFY seriesChanged)
    Q_PROPERTY(QAbstractSeries *series READ series NOTIFY seriesChanged)

public:
    MOXMAVLinkMessageField(const QString &name, const QString &type, MOXMAVLinkMessage *message);
    ~MOXMAVLinkMessageField() override;

    QString name() const { return _name; }
    QString label() const;
    QString type() const { return _type; }
    QString value() const { return _value; }
    bool selectable() const { return _selectable; }
    int chartIndex() const;
    QAbstractSeries *series() const { return _series; }
    MOXMAVLinkMessage *message() const { return _message; }
    MAVLinkChartController *chart() const { return _chart; }

    void setSelectable(bool selectable);
    /// Stores a changed text and hands the number to the chart samples.
    void updateValue(const QString &text, double number);

    // Chart side, driven by MAVLinkChartController.
    void attachChart(MAVLinkChartController *chart, QAbstractSeries *series, int bucketCount, double bucketDurationMs);
    void detachChart();
    void resetBuckets(int bucketCount, double bucketDurationMs) { _buckets.reset(bucketCount, bucketDurationMs); }
    /// Replaces the series' points with the samples kept so far.
    void updateSeries(double nowMs);
    const MAVLinkChartBuckets &buckets() const { return _buckets; }

signals:
    void seriesChanged();
    void selectableChanged();
    void valueChanged();

private:
    QString _type;
    QString _name;
    MOXMAVLinkMessage *_message = nullptr;
    QString _value;
    bool _selectable = true;
    MAVLinkChartBuckets _buckets;
    QPointer<QAbstractSeries> _series;
    QPointer<MAVLinkChartController> _chart;
};
