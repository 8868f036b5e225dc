/*
 * Grows a series one sample at a time: the time and the stored value go into separate columns, and
 * _count rises last. A change of storage on the way (a time column of its own, doubles, no
 * divisor) leaves earlier points reading as before. Series that share a time column read no
 * further than their own _count, so one of them may run ahead.
 */
#include "LogSeries.h"

#include <cmath>
#include <cstring>

namespace {

// Times compared by their bits, so that two equal NaN times share too.
bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof(double)) == 0;
}

} // namespace

LogSeries::LogSeries(const QList<QPointF> &points)
{
    for (const QPointF &point : points) {
        append(point);
    }
}

QList<QPointF> LogSeries::toList() const
{
    QList<QPointF> points;
    points.reserve(_count);
    for (qsizetype i = 0; i < _count; ++i) {
        points.append(at(i));
    }
    return points;
}

void LogSeries::append(double t, double value)
{
    if (_divisor != 1.0) {
        _dropDivisor();
    }
    _appendTime(t);
    _appendStored(value);
    ++_count;
}

void LogSeries::appendScaled(double t, double raw, double divisor)
{
    // The first sample fixes the divisor. A later one with another divisor goes through append as
    // a plain value, which also converts what is stored: raw 1234 over 100 becomes 12.34.
    if (_count == 0) {
        _divisor = divisor;
    }
    if (_divisor != divisor) {
        append(t, raw / divisor);
        return;
    }
    _appendTime(t);
    _appendStored(raw);
    ++_count;
}

void LogSeries::shareTimesWith(const LogSeries &other)
{
    if (_count == 0 && other._times) {
        _times = other._times;
    }
}

void LogSeries::squeeze()
{
    if (_times) {
        _times->squeeze();
    }
    _floats.squeeze();
    _doubles.squeeze();
}

void LogSeries::_appendTime(double t)
{
    if (!_times) {
        _times = std::make_shared<QList<double>>();
    }
    if (_count < _times->size()) {
        if (sameBits((*_times)[_count], t)) {
            return; // another series of the record put it there
        }
        // From here on this series' times differ from the ones it shared.
        _times = std::make_shared<QList<double>>(_times->first(_count));
    }
    _times->append(t);
}

void LogSeries::_appendStored(double stored)
{
    if (!_wide) {
        const float narrow = float(stored);
        // NaN never equals itself, hence its own test. 0.5 survives as a float; 0.1 does not and
        // widens the series.
        if (double(narrow) == stored || std::isnan(stored)) {
            _floats.append(narrow);
            return;
        }
        _widen();
    }
    _doubles.append(stored);
}

void LogSeries::_widen()
{
    _doubles.reserve(_floats.capacity());
    for (const float value : std::as_const(_floats)) {
        _doubles.append(double(value));
    }
    _floats = {};
    _wide = true;
}

void LogSeries::_dropDivisor()
{
    // y(i) still reads the old columns and divisor, so these are replaced only after the loop.
    QList<double> values;
    values.reserve(_count);
    for (qsizetype i = 0; i < _count; ++i) {
        values.append(y(i));
    }
    _floats = {};
    _doubles = std::move(values);
    _wide = true;
    _divisor = 1.0;
}
