#pragma once

#include <QtCore/QString>

#include "OsmBuildingCollector.h"

// What the operator is told of a file that loaded: how many buildings it gave and what of it
// was left out, so that a thinly drawn city is explained where the file was chosen.
namespace OsmLoadSummary {

// "12 buildings loaded." followed, when anything was left out, by one sentence naming each kind
// left out with its count.
QString describe(qsizetype buildings, const OsmBuildingCollector::SkipCounts &skipped);

} // namespace OsmLoadSummary
