/*
 * Holds the decoded text of one message row and, while the row is charted, collects its numbers as
 * samples and copies them into a line series. attachChart() must come before samples are kept, and
 * updateSeries() is what makes them visible. Chart and series are guarded pointers, so either may
 * vanish first.
 */
#include "MOXMAVLinkMessageField.h"

#include "MAVLinkChartController.h"
#include "MOXMAVLinkMessage.h"

#include <QtCharts/QXYSeries>

MOX_LOGGING_CATEGORY(MAVLinkMessageFieldLog, "AnalyzeView.MAVLinkMessageField")

MOXMAVLinkMessageField::MOXMAVLinkMessageField(const QString &name, const QString &type, MOXMAVLinkMessage *message)
    : QObject(message)
    , _type(type)
    , _name(name)
    , _message(message)
{
    qCDebug(MAVLinkMessageFieldLog) << "Field:" << name << type;
}

MOXMAVLinkMessageField::~MOXMAVLinkMessageField()
{
    // A field that goes while charted leaves its chart; the chart never touches it afterwards.
    if (_chart) {
        _chart->fieldDestroyed(this);
    }
}

QString MOXMAVLinkMessageField::label() const
{
    return QStringLiteral("%1: %2").arg(_message ? _message->name() : QString(), _name);
}

int MOXMAVLinkMessageField::chartIndex() const
{
    return _chart ? _chart->chartIndex() : 0;
}

void MOXMAVLinkMessageField::setSelectable(bool selectable)
{
    if (_selectable != selectable) {
        _selectable = selectable;
        emit selectableChanged();
    }
}

// Only a changed text is signalled, but the number is sampled either way: a value that stays
// constant must still extend its line on the chart.
void MOXMAVLinkMessageField::updateValue(const QString &text, double number)
{
    if (_value != text) {
        _value = text;
        emit valueChanged();
    }
    if (_series && _chart && (_buckets.bucketCount() > 0)) {
        if (_buckets.addSample(MAVLinkChartController::nowMs(), number, _chart->rangeYIndex() == 0)) {
            _chart->updateYRange();
        }
    }
}

// seriesChanged comes last because its listeners read both the series and the chart index. The
// message's fieldSelected does not follow by itself; it changes when
// MOXMAVLinkMessage::updateFieldSelection() runs.
void MOXMAVLinkMessageField::attachChart(MAVLinkChartController *chart, QAbstractSeries *series, int bucketCount, double bucketDurationMs)
{
    _chart = chart;
    _series = series;
    _buckets.reset(bucketCount, bucketDurationMs);
    emit seriesChanged();
}

// The series is emptied while its pointer is still held; once the pointers are cleared its old
// points could not be reached from here.
void MOXMAVLinkMessageField::detachChart()
{
    _buckets.clear();
    if (auto *xy = qobject_cast<QXYSeries *>(_series.data())) {
        xy->clear();
    }
    _series.clear();
    _chart.clear();
    emit seriesChanged();
}

void MOXMAVLinkMessageField::updateSeries(double nowMs)
{
    auto *xy = qobject_cast<QXYSeries *>(_series.data());
    if (!xy) {
        return;
    }
    const QList<QPointF> points = _buckets.points(nowMs);
    if (points.isEmpty()) {
        xy->clear();
    } else {
        xy->replace(points);
    }
}
