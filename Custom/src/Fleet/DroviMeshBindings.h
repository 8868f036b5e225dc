#pragma once

// Which aircraft carries which mesh radio. Node numbers are not aircraft ids, so the operator
// binds nodes to aircraft explicitly; the bindings are kept as a JSON object text (setting
// "meshBindings") whose member names are node numbers 1 to 16 in canonical decimal form and whose
// values are the MAVLink system ids 1 to 255 of the aircraft, each id at most once:
//
//     {"3":7,"12":21}
//
// Text edited by hand or damaged counts as no bindings at all, never as a part of them.

#include <QtCore/QMap>
#include <QtCore/QString>

namespace DroviMeshBindings {

/// Node number to aircraft id, ordered by node number; never holds 0 on either side.
using Bindings = QMap<int, int>;

constexpr int kMaxNodeId = 16;
constexpr int kMaxVehicleId = 255;

/// The bindings of a stored text, or none when any member is invalid or the text is not a JSON
/// object.
Bindings fromText(const QString &text);

/// The compact JSON object text of the bindings ("{}" for none).
QString toText(const Bindings &bindings);

/// The node bound to the aircraft, or 0.
int nodeOfVehicle(const Bindings &bindings, int vehicleId);

} // namespace DroviMeshBindings
