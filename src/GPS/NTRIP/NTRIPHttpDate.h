#pragma once

#include <QtCore/QByteArrayView>
#include <QtCore/QDateTime>

/// Reads an HTTP date in one of its three forms, always in UTC:
///   "Sun, 06 Nov 1994 08:49:37 GMT"   (IMF-fixdate)
///   "Sunday, 06-Nov-94 08:49:37 GMT"  (obsolete RFC 850 form; the year becomes 19yy)
///   "Sun Nov  6 08:49:37 1994"        (asctime)
/// Gives an invalid date-time for anything else. The weekday must be a real weekday name but is
/// not checked against the date.
QDateTime parseHttpDate(QByteArrayView text);
