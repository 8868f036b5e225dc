#pragma once

#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>

#include <optional>

/// The values of the operator's telemetry bar, read the way the bar shows them: the same facts in
/// the same order, each with its short description and its cooked value and units. The
/// recordings' subtitle file and the live video overlay both read them through here.
namespace TelemetryBarValues {

/// (fact group name, fact name)
using FactRef = QPair<QString, QString>;
/// (label, value text)
using LabeledValue = QPair<QString, QString>;

/// The settings group of the telemetry bar's layout.
inline constexpr QLatin1StringView settingsGroup{"TelemetryBarUserSettings"};

/// The facts of the saved telemetry bar layout, column by column, each column top to bottom;
/// cells without a fact are left out.
QList<FactRef> loadFacts();

/// The labels and values of the active vehicle's facts; nothing without an active vehicle, and a
/// group or fact the vehicle lacks is left out.
std::optional<QList<LabeledValue>> collect(const QList<FactRef> &facts);

} // namespace TelemetryBarValues
