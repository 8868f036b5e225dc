#pragma once

// The two constant tables that decide how a fact's raw units are shown:
//  - builtInUnitTranslations: fixed translations that do not depend on the user (angles,
//    percentages, hundredths);
//  - unitPreferenceTranslations: translations that follow the display-unit preferences of the
//    "Units" settings group (distance, area, speed, temperature, weight).
// Both are constant data, complete before main runs, and read-only afterwards, so any thread may
// read them. The first matching row of a table wins, so the row order matters.

#include <QtCore/QStringView>
#include <QtCore/QVariant>

#include <array>

namespace UnitConversionTables {

// A converter between raw and cooked values. Every converter but the identity reads its argument
// as a double; the identity returns its argument unchanged, whatever its type.
using Translator = QVariant (*)(const QVariant &value);

QVariant identity(const QVariant &value);

// The units preference a row of the preference table follows; the numbers are the selectors of the
// settings of the "Units" group.
enum UnitKind : int {
    HorizontalDistance = 0, // "horizontalDistanceUnits"
    VerticalDistance = 1,   // "verticalDistanceUnits"
    Area = 2,               // "areaUnits"
    Speed = 3,              // "speedUnits"
    Temperature = 4,        // "temperatureUnits"
    Weight = 5,             // "weightUnits"
};
constexpr int UnitKindCount = 6;

struct BuiltInUnitTranslation
{
    QStringView rawUnits;    // compared ignoring case
    QStringView cookedUnits;
    Translator rawToCooked;
    Translator cookedToRaw;
};

struct UnitPreferenceTranslation
{
    QStringView rawUnits;    // compared ignoring case
    QStringView cookedUnits;
    UnitKind kind;
    uint option;             // the value of the kind's setting that selects this row
    Translator rawToCooked;
    Translator cookedToRaw;
};

extern const std::array<BuiltInUnitTranslation, 6> builtInUnitTranslations;
extern const std::array<UnitPreferenceTranslation, 27> unitPreferenceTranslations;

// The first built-in row whose raw units equal the text ignoring case, or nullptr.
const BuiltInUnitTranslation *findBuiltIn(QStringView rawUnits);

} // namespace UnitConversionTables
