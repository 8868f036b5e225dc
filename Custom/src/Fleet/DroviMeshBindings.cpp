/*
 * Converts the node-to-aircraft map to and from its stored JSON text and answers the reverse
 * lookup by aircraft. Reading is all or nothing: one bad member discards the whole text, so
 * callers get either a complete one-to-one map or an empty one.
 */
#include "DroviMeshBindings.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QSet>

#include <cmath>

namespace DroviMeshBindings {

Bindings fromText(const QString &text)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if ((parseError.error != QJsonParseError::NoError) || !document.isObject()) {
        return {};
    }
    const QJsonObject object = document.object();
    Bindings bindings;
    QSet<int> vehicles;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const QString name = it.key();
        bool ok = false;
        const int nodeId = name.toInt(&ok, 10);
        // Comparing the number's text with the name rejects spellings that toInt() accepts but
        // that are not canonical: "03" and "+3" both parse to 3 and are refused.
        if (!ok || (QString::number(nodeId) != name) || (nodeId < 1) || (nodeId > kMaxNodeId)) {
            return {};
        }
        if (!it.value().isDouble()) {
            return {};
        }
        const double value = it.value().toDouble();
        // Written as negated comparisons so that a NaN would fail too; 7.5 fails the truncation
        // test and 256 the range.
        if (!(value >= 1.0) || !(value <= kMaxVehicleId) || (value != std::trunc(value))) {
            return {};
        }
        const int vehicleId = static_cast<int>(value);
        if (vehicles.contains(vehicleId)) {
            return {};
        }
        vehicles.insert(vehicleId);
        bindings.insert(nodeId, vehicleId);
    }
    return bindings;
}

QString toText(const Bindings &bindings)
{
    QJsonObject object;
    for (auto it = bindings.constBegin(); it != bindings.constEnd(); ++it) {
        object.insert(QString::number(it.key()), it.value());
    }
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

int nodeOfVehicle(const Bindings &bindings, int vehicleId)
{
    for (auto it = bindings.constBegin(); it != bindings.constEnd(); ++it) {
        if (it.value() == vehicleId) {
            return it.key();
        }
    }
    return 0;
}

} // namespace DroviMeshBindings
