#pragma once

// One field's samples of a flight log: (time in seconds, value) points in the order they were
// logged, kept compactly because a large log holds tens of millions of them.
// - The fields of one record share one column of times: a series that is given the times of
//   another (shareTimesWith) stores no time of its own while its times are the same; a time that
//   differs gives it a column of its own from then on, so sharing never changes what is read.
// - Values are kept as float while every value reads back unchanged (a log's float fields and
//   small integers), and as double from the first one that would not.
// - A scaled integer field (centi-units, 1e-7 degrees) may be kept raw with its divisor and is
//   read as raw / divisor, the same arithmetic the readers use.
// Read-only once read, a series may be read from any thread; copies share their columns.

#include <QtCore/QList>
#include <QtCore/QPointF>

#include <iterator>
#include <memory>
#include <utility>

class LogSeries
{
public:
    LogSeries() = default;
    // A series of the given points, each with its own time (built series: tests, benchmarks).
    LogSeries(const QList<QPointF> &points); // NOLINT(google-explicit-constructor)

    qsizetype size() const { return _count; }
    bool isEmpty() const { return _count == 0; }
    double x(qsizetype i) const { return std::as_const(*_times)[i]; }
    double y(qsizetype i) const
    {
        const double stored = _wide ? _doubles[i] : double(_floats[i]);
        return _divisor == 1.0 ? stored : stored / _divisor;
    }
    QPointF at(qsizetype i) const { return QPointF(x(i), y(i)); }
    QPointF first() const { return at(0); }
    QPointF last() const { return at(_count - 1); }
    QList<QPointF> toList() const;

    void append(double t, double value);
    void append(const QPointF &point) { append(point.x(), point.y()); }
    // Appends a scaled integer field's raw value; its value is raw / divisor.
    void appendScaled(double t, double raw, double divisor);
    // Takes the other series' time column; only while this one is empty.
    void shareTimesWith(const LogSeries &other);
    // Gives back what the columns hold beyond their points.
    void squeeze();
    // Whether the values are kept as float (a test's view of the storage).
    bool keepsFloats() const { return !_wide; }
    bool sharesTimesWith(const LogSeries &other) const { return _times && _times == other._times; }

    class const_iterator
    {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = QPointF;
        using difference_type = qsizetype;
        using pointer = void;
        using reference = QPointF;

        const_iterator() = default;
        const_iterator(const LogSeries *series, qsizetype index) : _series(series), _index(index) {}

        QPointF operator*() const { return _series->at(_index); }
        QPointF operator[](difference_type n) const { return _series->at(_index + n); }
        const_iterator &operator++() { ++_index; return *this; }
        const_iterator operator++(int) { const_iterator old = *this; ++_index; return old; }
        const_iterator &operator--() { --_index; return *this; }
        const_iterator operator--(int) { const_iterator old = *this; --_index; return old; }
        const_iterator &operator+=(difference_type n) { _index += n; return *this; }
        const_iterator &operator-=(difference_type n) { _index -= n; return *this; }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const const_iterator &a, const const_iterator &b) { return a._index - b._index; }
        friend bool operator==(const const_iterator &a, const const_iterator &b) { return a._index == b._index; }
        friend bool operator!=(const const_iterator &a, const const_iterator &b) { return a._index != b._index; }
        friend bool operator<(const const_iterator &a, const const_iterator &b) { return a._index < b._index; }
        friend bool operator>(const const_iterator &a, const const_iterator &b) { return a._index > b._index; }
        friend bool operator<=(const const_iterator &a, const const_iterator &b) { return a._index <= b._index; }
        friend bool operator>=(const const_iterator &a, const const_iterator &b) { return a._index >= b._index; }

    private:
        const LogSeries *_series = nullptr;
        qsizetype _index = 0;
    };

    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, _count); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

private:
    void _appendTime(double t);
    void _appendStored(double stored);
    void _widen();
    void _dropDivisor();

    std::shared_ptr<QList<double>> _times;
    QList<float> _floats;
    QList<double> _doubles;
    bool _wide = false;
    double _divisor = 1.0;
    qsizetype _count = 0;
};
