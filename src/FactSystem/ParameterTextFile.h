#pragma once

// Reader of text parameter files, line by line: the five-field form this station writes
// ("vehicle-id component-id name value mav-param-type", tab separated) and the two-field
// "name,value" form of other ground stations. Lines starting with "#" and blank lines are
// skipped; fields are separated by any run of tabs, spaces and commas; numbers that do not parse
// read as 0. Lines with another number of fields are counted as skipped.
//
// The reader needs nothing but QtCore, so it can be exercised alone (fuzz/ParameterTextFileFuzzer).

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringView>

namespace ParameterTextFile {

struct Line {
    int lineNumber = 0;      ///< 1-based
    int fieldCount = 0;      ///< 5 or 2
    uint vehicleId = 0;      ///< five-field lines only
    int componentId = -1;    ///< five-field lines; -1 (the default component) for two-field lines
    QString name;
    QString valueText;
    int mavType = 0;         ///< MAV_PARAM_TYPE of five-field lines; 0 for two-field lines
};

struct Result {
    QList<Line> lines;
    int skippedLines = 0;    ///< lines that were neither comments, blank nor parameters
};

/// The longest parameter name MAVLink carries.
constexpr int maxNameLength = 16;

Result parse(QStringView text);

} // namespace ParameterTextFile
