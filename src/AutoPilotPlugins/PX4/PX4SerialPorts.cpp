/*
 * Works out which parameters assign functions to serial ports, which function sits on which port,
 * and what to write to change that. Port parameters are recognised by their enum values, not by a
 * list of names, and turned into PortFunction snapshots. The later functions work on those
 * snapshots and on port ids alone. Assignment and removal only return the writes; applying them is
 * up to the caller, who needs new snapshots afterwards because the old ones keep their former
 * ports.
 */
#include "PX4SerialPorts.h"

#include "Fact.h"
#include "ParameterManager.h"

namespace PX4SerialPorts {

namespace {
const QString rcPortParam = QStringLiteral("RC_PORT_CONFIG");
const QString descriptionPrefix = QStringLiteral("Serial Configuration for ");

// The result points into the given list, so it is valid only while that list lives unchanged; null
// means no such parameter.
const PortFunction *find(const QList<PortFunction> &functions, const QString &name)
{
    for (const PortFunction &function : functions) {
        if (function.paramName == name) {
            return &function;
        }
    }
    return nullptr;
}
} // namespace

bool PortFunction::offers(int portId) const
{
    for (const auto &choice : choices) {
        if (choice.first == portId) {
            return true;
        }
    }
    return false;
}

// Maps the id ranges to short names: 5 gives "URT5", 102 "TEL2" and 201 "GPS1". The empty result
// for other ids is also the test for an unknown port in isPortFunctionEnum() and baudParamName(),
// and the names become part of baud parameter names, so they are not free to change.
QString portLabel(int portId)
{
    if (portId >= 1 && portId <= 9) {
        return QStringLiteral("URT%1").arg(portId);
    }
    if (portId >= 101 && portId <= 104) {
        return QStringLiteral("TEL%1").arg(portId - 100);
    }
    if (portId >= 201 && portId <= 203) {
        return QStringLiteral("GPS%1").arg(portId - 200);
    }
    switch (portId) {
    case 300: return QStringLiteral("RC");
    case 301: return QStringLiteral("WIFI");
    case 401: return QStringLiteral("EXT2");
    default: return QString();
    }
}

// Accepts an enum only if it has an off value 0, at least one labelled port above 100, and no
// value that is neither. The values 0, 1, 2 are refused: 1 and 2 have labels, but such small
// numbers occur in ordinary enums and prove nothing. The values 0, 101, 201 pass.
bool isPortFunctionEnum(const QVariantList &enumValues)
{
    bool off = false;
    bool realPort = false;
    for (const QVariant &value : enumValues) {
        bool ok = false;
        const double number = value.toDouble(&ok);
        const int id = int(number);
        // Refuses non-numbers and fractions; 1.5 would otherwise be cut to 1 and pass as a port.
        if (!ok || double(id) != number) {
            return false;
        }
        if (id == 0) {
            off = true;
        } else if (id == ethernetPort) {
            // Ethernet is allowed but does not count as proof of a serial port.
            continue;
        } else if (portLabel(id).isEmpty()) {
            return false;
        } else if (id > 100) {
            realPort = true;
        }
    }
    return off && realPort;
}

QList<Fact *> findPortFunctionFacts(ParameterManager *parameters)
{
    QList<Fact *> result;
    if (!parameters) {
        return result;
    }
    QStringList names = parameters->parameterNames(-1);
    // Sorting makes the order of the result depend on the names alone.
    names.sort();
    for (const QString &name : std::as_const(names)) {
        Fact *fact = parameters->getParameter(-1, name);
        if (fact && isPortFunctionEnum(fact->enumValues())) {
            result.append(fact);
        }
    }
    return result;
}

// Takes a snapshot of one parameter, which must not be null; later changes of the fact do not
// reach it.
PortFunction portFunction(const Fact *fact)
{
    PortFunction function;
    function.paramName = fact->name();
    const QString description = fact->shortDescription();
    function.label = description.isEmpty() ? function.paramName
                     : description.startsWith(descriptionPrefix) ? description.mid(descriptionPrefix.size())
                                                                : description;
    const QVariantList values = fact->enumValues();
    const QStringList strings = fact->enumStrings();
    for (qsizetype i = 0; i < values.count(); ++i) {
        const int id = values.at(i).toInt();
        // The off value is not a choice, so offers(0) is false for every function built here.
        if (id != 0) {
            function.choices.append({id, i < strings.count() ? strings.at(i) : QString::number(id)});
        }
    }
    // RC_PORT_CONFIG at 0 is still regarded as sitting on the RC port, if it offers that port. So
    // rawValue can be 0 while port is rcPort, and code asking where a function sits must use port.
    function.builtinPort = (function.paramName == rcPortParam && function.offers(rcPort)) ? rcPort : 0;
    function.rawValue = fact->rawValue().toInt();
    function.port = function.rawValue != 0 ? function.rawValue : function.builtinPort;
    return function;
}

QString baudParamName(int portId)
{
    const QString label = portLabel(portId);
    return label.isEmpty() ? QString() : QStringLiteral("SER_%1_BAUD").arg(label);
}

// Gives the pattern of the functions a port is primarily meant for. URT and EXT2 ports have none
// and get an empty pattern, which would match any name, so callers must check for it first.
QRegularExpression nativeFunctionPattern(int portId)
{
    const QString label = portLabel(portId);
    if (label.startsWith(QLatin1String("TEL")) || label == QLatin1String("WIFI") || portId == ethernetPort) {
        return QRegularExpression(QStringLiteral("^(MAV_\\d_CONFIG|UXRCE_DDS_CFG)$"));
    }
    if (label.startsWith(QLatin1String("GPS"))) {
        return QRegularExpression(QStringLiteral("^(GPS_\\d_CONFIG|SEP_PORT\\d_CFG)$"));
    }
    if (label == QLatin1String("RC")) {
        return QRegularExpression(QStringLiteral("^RC_"));
    }
    return QRegularExpression();
}

// Derives names from the instance digit without checking that the parameters exist. MAV_1_CONFIG
// on port 101 gives MAV_1_MODE, MAV_1_RATE, MAV_1_FORWARD and MAV_1_FLOW_CTRL; on Ethernet the UDP
// port, remote port and broadcast settings replace flow control.
QStringList optionParamNames(const QString &functionParam, int portId)
{
    QStringList names;
    if (portId == 0) {
        return names;
    }
    static const QRegularExpression mavlink(QStringLiteral("^MAV_(\\d)_CONFIG$"));
    static const QRegularExpression gps(QStringLiteral("^GPS_(\\d)_CONFIG$"));
    if (const QRegularExpressionMatch match = mavlink.match(functionParam); match.hasMatch()) {
        const QString prefix = QStringLiteral("MAV_%1_").arg(match.captured(1));
        QStringList suffixes = {QStringLiteral("MODE"), QStringLiteral("RATE"), QStringLiteral("FORWARD")};
        if (portId == ethernetPort) {
            suffixes << QStringLiteral("UDP_PRT") << QStringLiteral("REMOTE_PRT") << QStringLiteral("BROADCAST");
        } else {
            suffixes << QStringLiteral("FLOW_CTRL");
        }
        for (const QString &suffix : std::as_const(suffixes)) {
            names.append(prefix + suffix);
        }
    } else if (const QRegularExpressionMatch gpsMatch = gps.match(functionParam); gpsMatch.hasMatch()) {
        names.append(QStringLiteral("GPS_%1_PROTOCOL").arg(gpsMatch.captured(1)));
    }
    return names;
}

// Lists the functions that offer the port, native ones first; inside both groups the given order
// is kept.
QList<PortFunction> portFunctions(const QList<PortFunction> &functions, int portId)
{
    const QRegularExpression native = nativeFunctionPattern(portId);
    QList<PortFunction> first;
    QList<PortFunction> rest;
    for (const PortFunction &function : functions) {
        if (!function.offers(portId)) {
            continue;
        }
        const bool isNative = !native.pattern().isEmpty() && native.match(function.paramName).hasMatch();
        (isNative ? first : rest).append(function);
    }
    return first + rest;
}

// Frees the port, then assigns the chosen function; an empty functionParam only frees it. If
// MAV_0_CONFIG holds 102 and MAV_1_CONFIG is to take it, the writes are MAV_0_CONFIG to 0, then
// MAV_1_CONFIG to 102.
QList<Write> assignmentWrites(const QList<PortFunction> &functions, int portId, const QString &functionParam)
{
    QList<Write> writes;
    const PortFunction *chosen = nullptr;
    if (!functionParam.isEmpty()) {
        chosen = find(functions, functionParam);
        // An unknown function or one that does not offer the port yields no writes, so the present
        // occupant is not cleared for nothing.
        if (!chosen || !chosen->offers(portId)) {
            return writes;
        }
    }
    // On Ethernet other functions keep their assignment, so several can share it.
    if (portId != ethernetPort) {
        for (const PortFunction &function : functions) {
            // A function built into this port is passed over, since writing 0 would leave it
            // there.
            if (function.paramName != functionParam && function.port == portId && function.builtinPort != portId) {
                writes.append({function.paramName, 0});
            }
        }
    }
    // Compares port, not rawValue, so a function already there by its built-in default needs no
    // write. Coming last, this write follows those that free the port.
    if (chosen && chosen->port != portId) {
        writes.append({chosen->paramName, portId});
    }
    return writes;
}

QList<Write> removalWrites(const QList<PortFunction> &functions, int portId, const QString &functionParam)
{
    const PortFunction *function = find(functions, functionParam);
    // Removes a function only from the port it really occupies; a stale request for another port,
    // or one for a built-in function, gives no writes.
    if (function && portId != 0 && function->port == portId && function->builtinPort != portId) {
        return {Write{function->paramName, 0}};
    }
    return {};
}

} // namespace PX4SerialPorts
