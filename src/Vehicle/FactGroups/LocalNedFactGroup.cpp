/*
 * Registers six double facts for position and velocity and takes no part in message dispatch
 * itself; a subclass writes them through _setPositionAndVelocity.
 */
#include "LocalNedFactGroup.h"

#include <limits>

LocalNedFactGroup::LocalNedFactGroup(const QString &metaDataFile, QObject *parent)
    : FactGroup(1000, metaDataFile, parent)
    , _xFact(0, QStringLiteral("x"), FactMetaData::valueTypeDouble)
    , _yFact(0, QStringLiteral("y"), FactMetaData::valueTypeDouble)
    , _zFact(0, QStringLiteral("z"), FactMetaData::valueTypeDouble)
    , _vxFact(0, QStringLiteral("vx"), FactMetaData::valueTypeDouble)
    , _vyFact(0, QStringLiteral("vy"), FactMetaData::valueTypeDouble)
    , _vzFact(0, QStringLiteral("vz"), FactMetaData::valueTypeDouble)
{
    // Each fact is registered under the name it was constructed with, so the two cannot drift
    // apart.
    for (Fact *fact : { &_xFact, &_yFact, &_zFact, &_vxFact, &_vyFact, &_vzFact }) {
        _addFact(fact, fact->name());
        // Zero would read as standing still at the frame's origin.
        fact->setRawValue(std::numeric_limits<double>::quiet_NaN());
    }
}

bool LocalNedFactGroup::handlesMessage(uint32_t messageId) const
{
    // Filled by its vehicle or by timers, not from messages.
    Q_UNUSED(messageId);
    return false;
}
