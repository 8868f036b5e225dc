#pragma once

#include <QtStateMachine/QSignalTransition>

/// The framework's signal transition: a platform signal transition that can be built without a
/// source object and configured afterwards (setSenderObject, setSignal, setTargetState).
class MOXSignalTransition : public QSignalTransition
{
    Q_OBJECT

public:
    MOXSignalTransition();
    ~MOXSignalTransition() override;
};
