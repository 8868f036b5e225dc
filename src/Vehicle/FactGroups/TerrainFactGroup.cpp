/*
 * Registers the two block counters under their names and declines every message id, so the values
 * change when other code writes to the facts returned by the accessors, not through message
 * dispatch here.
 */
#include "TerrainFactGroup.h"

#include <cmath>
#include <limits>

TerrainFactGroup::TerrainFactGroup(QObject *parent)
    : FactGroup(1000, QStringLiteral(":/json/Vehicle/TerrainFactGroup.json"), parent)
    , _blocksPendingFact(0, QStringLiteral("blocksPending"), FactMetaData::valueTypeDouble)
    , _blocksLoadedFact(0, QStringLiteral("blocksLoaded"), FactMetaData::valueTypeDouble)
{
    _addFact(&_blocksPendingFact, QStringLiteral("blocksPending"));
    _addFact(&_blocksLoadedFact, QStringLiteral("blocksLoaded"));
}

bool TerrainFactGroup::handlesMessage(uint32_t messageId) const
{
    // Filled by its vehicle or by timers, not from messages.
    Q_UNUSED(messageId);
    return false;
}
