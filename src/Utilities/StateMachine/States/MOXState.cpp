/*
 * Passes name and parent on to MOXAbstractState without further setup.
 */
#include "MOXState.h"

MOXState::MOXState(const QString &name, QState *parent)
    : MOXAbstractState(name, parent)
{
}

MOXState::~MOXState() = default;
