/*
 * Keeps the state of one live chart and drives it from a repeating timer. Each tick lays out the
 * buckets again if the plot width has changed, slides the time window to the current time, has
 * each field push its points into its line series, and fits the value axis when it is automatic.
 * The timer starts with the first field and stops when the last one leaves. Time comes from
 * nowMs(), so window and samples must share that clock. The fields are held as plain pointers, so
 * each must leave through delSeries or fieldDestroyed before it is gone.
 */
#include "MAVLinkChartController.h"

#include "MAVLinkChartBuckets.h"
#include "MAVLinkInspectorController.h"
#include "MOXApplication.h"
#include "MOXMAVLinkMessage.h"
#include "MOXMAVLinkMessageField.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QtMath>

namespace {

// A function-local static is built on first use, so the clock can be set or read at any point of
// startup.
std::function<double()> &testClock()
{
    static std::function<double()> clock;
    return clock;
}

} // namespace

MAVLinkChartController::MAVLinkChartController(QObject *parent)
    : QObject(parent)
{
    _updateTimer.setInterval(refreshIntervalMs);
    connect(&_updateTimer, &QTimer::timeout, this, &MAVLinkChartController::_refreshSeries);
}

MAVLinkChartController::~MAVLinkChartController()
{
    // The member list is emptied before the loop runs over a copy. A fieldDestroyed call arriving
    // meanwhile then finds nothing to remove and returns at once.
    const QList<MOXMAVLinkMessageField *> fields = _fields;
    _fields.clear();
    for (MOXMAVLinkMessageField *field : fields) {
        field->detachChart();
        if (field->message()) {
            field->message()->updateFieldSelection();
        }
    }
}

double MAVLinkChartController::nowMs()
{
    // The replaced clock wins, then the application's own. Without a MOXApplication instance a
    // timer takes over that starts at the first call, so its times begin near 0.
    if (testClock()) {
        return testClock()();
    }
    if (auto *app = qobject_cast<MOXApplication *>(QCoreApplication::instance())) {
        return static_cast<double>(app->millisecondsSinceStart());
    }
    static QElapsedTimer fallback;
    if (!fallback.isValid()) {
        fallback.start();
    }
    return static_cast<double>(fallback.elapsed());
}

void MAVLinkChartController::setClockForTesting(std::function<double()> clock)
{
    testClock() = std::move(clock);
}

void MAVLinkChartController::setInspectorController(MAVLinkInspectorController *controller)
{
    // The span of the window comes from the inspector's table, so a new inspector moves the window
    // at once instead of at the next tick.
    if (_inspectorController != controller) {
        _inspectorController = controller;
        _updateXRange();
    }
}

void MAVLinkChartController::setChartIndex(int index)
{
    _chartIndex = index;
}

QVariantList MAVLinkChartController::chartFields() const
{
    QVariantList list;
    list.reserve(_fields.size());
    for (MOXMAVLinkMessageField *field : _fields) {
        list.append(QVariant::fromValue(static_cast<QObject *>(field)));
    }
    return list;
}

quint32 MAVLinkChartController::rangeXMs() const
{
    // An index outside the table, or no inspector, falls back to 5000 ms, so the bucket duration
    // computed from this value is never zero.
    if (_inspectorController && (_rangeXIndex < static_cast<quint32>(_inspectorController->timeScaleCount()))) {
        return _inspectorController->timeScaleSpanMs(static_cast<int>(_rangeXIndex));
    }
    return 5000;
}

void MAVLinkChartController::setRangeXIndex(quint32 index)
{
    if (_rangeXIndex == index) {
        return;
    }
    _rangeXIndex = index;
    emit rangeXIndexChanged();
    // The window moves first, then the buckets restart, because their duration depends on the
    // span. With a plot of 500 pixels, going from 5 to 10 seconds changes a bucket from 10 ms to
    // 20 ms, and samples folded at the old duration cannot be split again.
    _updateXRange();
    _resetSeries();
}

void MAVLinkChartController::setRangeYIndex(quint32 index)
{
    if ((_rangeYIndex == index) || !_inspectorController || (index >= static_cast<quint32>(_inspectorController->rangeCount()))) {
        return;
    }
    _rangeYIndex = index;
    emit rangeYIndexChanged();
    // A fixed range is symmetric about zero: index 4 gives -10 to 10. Index 0 leaves the present
    // limits in place until the next refresh fits them to the data.
    if (index != 0) {
        const double range = _inspectorController->rangeValue(static_cast<int>(index));
        _rangeYMin = -range;
        emit rangeYMinChanged();
        _rangeYMax = range;
        emit rangeYMaxChanged();
    }
}

void MAVLinkChartController::setPlotPixelWidth(int width)
{
    if (_plotPixelWidth != width) {
        _plotPixelWidth = width;
        emit plotPixelWidthChanged();
        // The lines restart on the next refresh, not here: the plot width follows the width of
        // the value labels, which follows the value axis, which a sample moves. Restarting at once
        // would drop the samples of the message being read and swing the axis back, so a field
        // of large values next to small ones would keep the chart empty.
    }
}

void MAVLinkChartController::addSeries(MOXMAVLinkMessageField *field, QAbstractSeries *series)
{
    if (!field || !series || _fields.contains(field)) {
        return;
    }
    _fields.append(field);
    if (!field->series()) {
        // Before the plot has a width, _bucketCount() is 1 and the single bucket spans the whole
        // window. The first refresh after the width is known sees the differing count and lays the
        // buckets out properly.
        field->attachChart(this, series, _bucketCount(), rangeXMs() / static_cast<double>(_bucketCount()));
        if (field->message()) {
            field->message()->updateFieldSelection();
        }
    }
    emit chartFieldsChanged();
    _updateTimer.start(refreshIntervalMs);
}

void MAVLinkChartController::delSeries(MOXMAVLinkMessageField *field)
{
    if (!field) {
        return;
    }
    if (field->series()) {
        field->detachChart();
        if (field->message()) {
            field->message()->updateFieldSelection();
        }
    }
    if (_fields.removeOne(field)) {
        emit chartFieldsChanged();
        if (_fields.isEmpty()) {
            // The window is brought up to date once more, since no further tick will move it after
            // the timer stops.
            _updateXRange();
            _updateTimer.stop();
        }
    }
}

// Unlike delSeries, this does not call detachChart: the field is already going away and is only
// read. It leaves the list before chartFieldsChanged, so a view that reads chartFields again does
// not receive it.
void MAVLinkChartController::fieldDestroyed(MOXMAVLinkMessageField *field)
{
    if (!_fields.removeOne(field)) {
        return;
    }
    QAbstractSeries *series = field->series();
    emit chartFieldsChanged();
    if (series) {
        emit seriesOrphaned(series);
    }
    if (_fields.isEmpty()) {
        _updateXRange();
        _updateTimer.stop();
    }
}

void MAVLinkChartController::_updateXRange()
{
    // Without a valid time scale the window stays where it was.
    if (!_inspectorController || (_rangeXIndex >= static_cast<quint32>(_inspectorController->timeScaleCount()))) {
        return;
    }
    const double now = nowMs();
    _rangeXMax = now;
    emit rangeXMaxChanged();
    _rangeXMin = now - rangeXMs();
    emit rangeXMinChanged();
}

void MAVLinkChartController::_refreshSeries()
{
    // One field with an outdated bucket count is enough to restart them all, so the search ends
    // there. This must come before updateSeries, which would otherwise draw points from the old
    // layout.
    for (const MOXMAVLinkMessageField *field : std::as_const(_fields)) {
        if (field->series() && (field->buckets().bucketCount() != _bucketCount())) {
            _resetSeries();
            break;
        }
    }
    _updateXRange();
    const double now = nowMs();
    for (MOXMAVLinkMessageField *field : std::as_const(_fields)) {
        field->updateSeries(now);
    }
    if (_rangeYIndex == 0) {
        updateYRange();
    }
}

void MAVLinkChartController::_resetSeries()
{
    // Guards the division below. Until there is a width, the fields keep the layout addSeries gave
    // them.
    if (_plotPixelWidth <= 0) {
        return;
    }
    for (MOXMAVLinkMessageField *field : std::as_const(_fields)) {
        if (field->series()) {
            field->resetBuckets(_bucketCount(), rangeXMs() / static_cast<double>(_plotPixelWidth));
        }
    }
}

void MAVLinkChartController::updateYRange()
{
    if (_fields.isEmpty()) {
        return;
    }
    // The limits start inverted, as does the extent of a field without samples, so such a field
    // does not affect the result. If no field has an extent, lo stays above hi and the axis is
    // left alone.
    double lo = DBL_MAX;
    double hi = std::numeric_limits<double>::lowest();
    for (const MOXMAVLinkMessageField *field : std::as_const(_fields)) {
        lo = qMin(lo, field->buckets().yMinimum());
        hi = qMax(hi, field->buckets().yMaximum());
    }
    if (lo > hi) {
        return;
    }
    double newMin;
    double newMax;
    // A flat line has no height to scale by, so it gets one unit on either side: a constant 3
    // shows as 2 to 4. Otherwise 5% is added at each end, so 0 to 100 becomes -5 to 105.
    if (qAbs(hi - lo) < MAVLinkChartBuckets::tolerance) {
        newMin = lo - 1.0;
        newMax = hi + 1.0;
    } else {
        const double margin = 0.05 * (hi - lo);
        newMin = lo - margin;
        newMax = hi + margin;
    }
    // Changes within the tolerance are not signalled, which spares the view a new layout of the
    // axis on each tick.
    if (qAbs(newMin - _rangeYMin) > MAVLinkChartBuckets::tolerance) {
        _rangeYMin = newMin;
        emit rangeYMinChanged();
    }
    if (qAbs(newMax - _rangeYMax) > MAVLinkChartBuckets::tolerance) {
        _rangeYMax = newMax;
        emit rangeYMaxChanged();
    }
}
