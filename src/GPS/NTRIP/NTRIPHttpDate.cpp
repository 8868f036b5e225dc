#include "NTRIPHttpDate.h"

#include <QtCore/QTimeZone>

#include <array>

namespace NTRIPHttpDateDetail {

constexpr std::array<const char *, 7> shortDays{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
constexpr std::array<const char *, 7> longDays{"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
constexpr std::array<const char *, 12> months{"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

/// A cursor over the date text; every read either consumes what it asked for or fails.
class Reader
{
public:
    explicit Reader(QByteArrayView text) : _text(text) {}

    bool literal(QByteArrayView expected)
    {
        if (!_text.sliced(_pos).startsWith(expected)) {
            return false;
        }
        _pos += expected.size();
        return true;
    }

    template<size_t N>
    int oneOf(const std::array<const char *, N> &names)
    {
        for (size_t i = 0; i < N; ++i) {
            if (literal(QByteArrayView(names[i]))) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    /// Exactly `digits` decimal digits.
    int number(int digits)
    {
        if (_pos + digits > _text.size()) {
            return -1;
        }
        int value = 0;
        for (int i = 0; i < digits; ++i) {
            const char c = _text[_pos + i];
            if (c < '0' || c > '9') {
                return -1;
            }
            value = value * 10 + (c - '0');
        }
        _pos += digits;
        return value;
    }

    bool atEnd() const { return _pos == _text.size(); }

private:
    QByteArrayView _text;
    qsizetype _pos = 0;
};

bool readTime(Reader &reader, int *h, int *m, int *s)
{
    *h = reader.number(2);
    if (*h < 0 || !reader.literal(":")) {
        return false;
    }
    *m = reader.number(2);
    if (*m < 0 || !reader.literal(":")) {
        return false;
    }
    *s = reader.number(2);
    return *s >= 0;
}

QDateTime makeUtc(int year, int month, int day, int h, int m, int s)
{
    const QDate date(year, month, day);
    // Leap seconds ("60") are not representable; they are refused like other bad times.
    const QTime time(h, m, s);
    if (!date.isValid() || !time.isValid()) {
        return {};
    }
    return QDateTime(date, time, Qt::UTC);
}

QDateTime parseImfFixdate(QByteArrayView text)
{
    Reader r(text);
    int h, m, s;
    if (r.oneOf(shortDays) < 0 || !r.literal(", ")) {
        return {};
    }
    const int day = r.number(2);
    if (day < 0 || !r.literal(" ")) {
        return {};
    }
    const int month = r.oneOf(months);
    if (month < 0 || !r.literal(" ")) {
        return {};
    }
    const int year = r.number(4);
    if (year < 0 || !r.literal(" ") || !readTime(r, &h, &m, &s) || !r.literal(" GMT") || !r.atEnd()) {
        return {};
    }
    return makeUtc(year, month + 1, day, h, m, s);
}

QDateTime parseRfc850(QByteArrayView text)
{
    Reader r(text);
    int h, m, s;
    if (r.oneOf(longDays) < 0 || !r.literal(", ")) {
        return {};
    }
    const int day = r.number(2);
    if (day < 0 || !r.literal("-")) {
        return {};
    }
    const int month = r.oneOf(months);
    if (month < 0 || !r.literal("-")) {
        return {};
    }
    const int year = r.number(2);
    if (year < 0 || !r.literal(" ") || !readTime(r, &h, &m, &s) || !r.literal(" GMT") || !r.atEnd()) {
        return {};
    }
    return makeUtc(1900 + year, month + 1, day, h, m, s);
}

QDateTime parseAsctime(QByteArrayView text)
{
    Reader r(text);
    int h, m, s;
    if (r.oneOf(shortDays) < 0 || !r.literal(" ")) {
        return {};
    }
    const int month = r.oneOf(months);
    if (month < 0 || !r.literal(" ")) {
        return {};
    }
    // The day is two characters: a blank and a digit, or two digits.
    int day = -1;
    if (r.literal(" ")) {
        day = r.number(1);
    } else {
        day = r.number(2);
    }
    if (day < 0 || !r.literal(" ") || !readTime(r, &h, &m, &s) || !r.literal(" ")) {
        return {};
    }
    const int year = r.number(4);
    if (year < 0 || !r.atEnd()) {
        return {};
    }
    return makeUtc(year, month + 1, day, h, m, s);
}

} // namespace NTRIPHttpDateDetail

using namespace NTRIPHttpDateDetail;

QDateTime parseHttpDate(QByteArrayView text)
{
    if (QDateTime dt = parseImfFixdate(text); dt.isValid()) {
        return dt;
    }
    if (QDateTime dt = parseRfc850(text); dt.isValid()) {
        return dt;
    }
    return parseAsctime(text);
}
