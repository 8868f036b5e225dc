#include "MOXSignalTransition.h"

MOXSignalTransition::MOXSignalTransition()
    : QSignalTransition(nullptr)
{
}

MOXSignalTransition::~MOXSignalTransition() = default;
