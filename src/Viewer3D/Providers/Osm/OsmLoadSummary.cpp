/*
 * Builds the operator's one-line report from the building count and the skip counts. counted()
 * picks the singular or plural wording, and describe() joins the kinds that occurred into a second
 * sentence.
 */
#include "OsmLoadSummary.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QStringList>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("OsmLoadSummary", text);
}

// The count is written out in full: a file may leave out millions, and a number the operator
// reads must never turn into an exponent.
QString counted(qint64 count, const char *one, const char *many)
{
    // The singular text has its 1 written in, so only the plural takes an argument; zero takes the
    // plural too, as in "0 buildings loaded."
    return count == 1 ? tr(one) : tr(many).arg(QString::number(count));
}

} // namespace

QString OsmLoadSummary::describe(qsizetype buildings, const OsmBuildingCollector::SkipCounts &skipped)
{
    QString text = counted(buildings, "1 building loaded.", "%1 buildings loaded.");
    QStringList parts;
    const auto add = [&parts](qint64 count, const char *one, const char *many) {
        // With 12 buildings, 3 bad nodes and nothing else skipped, the text is "12 buildings
        // loaded. Left out: 3 nodes without a valid location."
        if (count > 0) {
            parts.append(counted(count, one, many));
        }
    };
    add(skipped.nodes, "1 node without a valid location", "%1 nodes without a valid location");
    add(skipped.missingNodeRefs, "1 reference to a node missing or left out", "%1 references to nodes missing or left out");
    add(skipped.ways, "1 outline of fewer than three corners", "%1 outlines of fewer than three corners");
    add(skipped.relations, "1 multipolygon whose rings do not close", "%1 multipolygons whose rings do not close");
    add(skipped.heightTags, "1 height or storey tag beyond any building (read as absent)",
        "%1 height or storey tags beyond any building (read as absent)");
    if (!parts.isEmpty()) {
        text += QLatin1Char(' ') + tr("Left out: %1.").arg(parts.join(QStringLiteral("; ")));
    }
    return text;
}
