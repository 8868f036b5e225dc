#pragma once

// The rules of PX4 serial port assignment, as plain functions: which parameters assign a function
// to a port (their enumeration lists the ports), the port table, baud and option parameter names,
// which functions a port offers, and the parameter writes that put a function on a port or take it
// off the shared (Ethernet) port.

#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QRegularExpression>
#include <QtCore/QString>
#include <QtCore/QStringList>

class Fact;
class ParameterManager;

namespace PX4SerialPorts {

constexpr int ethernetPort = 1000; ///< the one port several functions may share
constexpr int rcPort = 300;

struct PortFunction {
    QString paramName;
    QString label;
    QList<QPair<int, QString>> choices; ///< (port id, label), non-zero ports in metadata order
    int port = 0;                       ///< the port it runs on (its built-in port when the value is 0)
    int builtinPort = 0;
    int rawValue = 0;

    bool offers(int portId) const;
};

struct Write {
    QString paramName;
    int value = 0;
    bool operator==(const Write &other) const { return paramName == other.paramName && value == other.value; }
};

/// The table label of a port ("TEL1", "GPS2", ...), empty for an id outside the table.
QString portLabel(int portId);
/// Whether a parameter whose enumeration holds these values assigns a function to a port.
bool isPortFunctionEnum(const QVariantList &enumValues);
/// The port-function parameters of the default component, in name order.
QList<Fact *> findPortFunctionFacts(ParameterManager *parameters);
PortFunction portFunction(const Fact *fact);
QString baudParamName(int portId);
QRegularExpression nativeFunctionPattern(int portId);
QStringList optionParamNames(const QString &functionParam, int portId);
/// The functions offering the port: the port's own kind first, each group in function order.
QList<PortFunction> portFunctions(const QList<PortFunction> &functions, int portId);
QList<Write> assignmentWrites(const QList<PortFunction> &functions, int portId, const QString &functionParam);
QList<Write> removalWrites(const QList<PortFunction> &functions, int portId, const QString &functionParam);

} // namespace PX4SerialPorts
