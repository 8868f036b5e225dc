// The serial port rules as plain functions: which enumerations make a port-function parameter,
// the port table and the names derived from it, the order in which a port offers functions, and
// the writes of an assignment and a removal.

#include "PX4SerialPorts.h"

#include <QtTest/QtTest>


namespace {

// Builds one PortFunction by hand, with the parameter name doubling as its label. A raw value
// other than 0 is the port itself. A 0 means off, except for RC_PORT_CONFIG, which then falls back
// to its built-in port: MAV_1_CONFIG at 0 gets port 0, RC_PORT_CONFIG at 0 gets rcPort.
PX4SerialPorts::PortFunction makeFunction(const QString &name, int rawValue, const QList<int> &ports)
{
    PX4SerialPorts::PortFunction f;
    f.paramName = name;
    f.label = name;
    for (int port : ports) {
        f.choices.append({port, PX4SerialPorts::portLabel(port)});
    }
    // The built-in port is set only if the function offers rcPort among its choices; without it,
    // RC_PORT_CONFIG at 0 would count as off like the others.
    f.builtinPort = (name == QLatin1String("RC_PORT_CONFIG") && ports.contains(PX4SerialPorts::rcPort)) ? PX4SerialPorts::rcPort : 0;
    f.rawValue = rawValue;
    f.port = rawValue != 0 ? rawValue : f.builtinPort;
    return f;
}

// Port 104 is a known port but is left out here, so that the cases below can ask for one that none
// of the functions offers.
const QList<int> serialPorts = {101, 102, 201, 300, 1000};

// MAVLink 0 on TEL1, MAVLink 1 off, GPS 1 on GPS1, RC input on its own port, DDS on Ethernet.
QList<PX4SerialPorts::PortFunction> vehicleFunctions()
{
    // The entries stand in order of parameter name. portsOfferTheirOwnKindFirst expects this order
    // within each group, so keep it when adding a function.
    return {makeFunction(QStringLiteral("GPS_1_CONFIG"), 201, serialPorts), makeFunction(QStringLiteral("MAV_0_CONFIG"), 101, serialPorts),
            makeFunction(QStringLiteral("MAV_1_CONFIG"), 0, serialPorts), makeFunction(QStringLiteral("RC_PORT_CONFIG"), 0, serialPorts),
            makeFunction(QStringLiteral("UXRCE_DDS_CFG"), 1000, serialPorts)};
}

} // namespace

// Makes a list of writes known to Qt's meta-type system, through which addColumn and QFETCH carry
// the expected column. The macro specialises a Qt template, so it stands outside any namespace.
Q_DECLARE_METATYPE(QList<PX4SerialPorts::Write>)

class tst_PX4SerialPorts : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with the one of the same name plus _data and runs it once for each row,
    // so rename both together.
    void portFunctionEnums_data();
    void portFunctionEnums();
    void namesFromThePortTable();
    void portsOfferTheirOwnKindFirst();
    void writes_data();
    void writes();
};

void tst_PX4SerialPorts::portFunctionEnums_data()
{
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<bool>("qualifies");
    QTest::newRow("URT1 and URT2 only") << QVariantList{0, 1, 2} << false;
    QTest::newRow("TEL1 and GPS1") << QVariantList{0, 101, 201} << true;
    // One unknown value rejects the whole enumeration, even beside a good 0 and 101.
    QTest::newRow("a value outside the table") << QVariantList{0, 101, 5000} << false;
    QTest::newRow("no off value") << QVariantList{101, 102} << false;
    QTest::newRow("Ethernet beside a real port") << QVariantList{0, 1000, 102} << true;
    // 1000 is accepted as a value but does not count as a serial port, so it cannot qualify an
    // enumeration alone; the row above passes because of 102.
    QTest::newRow("Ethernet alone") << QVariantList{0, 1000} << false;
    // Cut to an integer, 101.5 would pass as 101, so the check has to look at the value before
    // converting it.
    QTest::newRow("a fraction") << QVariantList{0, 101, 101.5} << false;
    QTest::newRow("not a number") << QVariantList{0, 101, QStringLiteral("TEL")} << false;
    QTest::newRow("no values") << QVariantList{} << false;
}

void tst_PX4SerialPorts::portFunctionEnums()
{
    QFETCH(QVariantList, values);
    QFETCH(bool, qualifies);
    QCOMPARE(PX4SerialPorts::isPortFunctionEnum(values), qualifies);
}

void tst_PX4SerialPorts::namesFromThePortTable()
{
    QCOMPARE(PX4SerialPorts::portLabel(3), QStringLiteral("URT3"));
    QCOMPARE(PX4SerialPorts::portLabel(104), QStringLiteral("TEL4"));
    QCOMPARE(PX4SerialPorts::portLabel(203), QStringLiteral("GPS3"));
    QCOMPARE(PX4SerialPorts::portLabel(401), QStringLiteral("EXT2"));
    // Ethernet and an unknown port such as 105 both give an empty label, so an empty label alone
    // does not tell that a port is unknown.
    QCOMPARE(PX4SerialPorts::portLabel(1000), QString());
    QCOMPARE(PX4SerialPorts::portLabel(105), QString());
    QCOMPARE(PX4SerialPorts::baudParamName(101), QStringLiteral("SER_TEL1_BAUD"));
    QCOMPARE(PX4SerialPorts::baudParamName(300), QStringLiteral("SER_RC_BAUD"));
    QCOMPARE(PX4SerialPorts::baudParamName(1000), QString());

    // The instance number comes from the parameter name and the last part of the list from the
    // port: a serial port brings flow control, Ethernet brings the UDP settings.
    QCOMPARE(PX4SerialPorts::optionParamNames(QStringLiteral("MAV_1_CONFIG"), 102),
             QStringList({"MAV_1_MODE", "MAV_1_RATE", "MAV_1_FORWARD", "MAV_1_FLOW_CTRL"}));
    QCOMPARE(PX4SerialPorts::optionParamNames(QStringLiteral("MAV_2_CONFIG"), 1000),
             QStringList({"MAV_2_MODE", "MAV_2_RATE", "MAV_2_FORWARD", "MAV_2_UDP_PRT", "MAV_2_REMOTE_PRT", "MAV_2_BROADCAST"}));
    QCOMPARE(PX4SerialPorts::optionParamNames(QStringLiteral("GPS_2_CONFIG"), 201), QStringList({"GPS_2_PROTOCOL"}));
    QCOMPARE(PX4SerialPorts::optionParamNames(QStringLiteral("MAV_1_CONFIG"), 0), QStringList());
    QCOMPARE(PX4SerialPorts::optionParamNames(QStringLiteral("RC_PORT_CONFIG"), 300), QStringList());
}

void tst_PX4SerialPorts::portsOfferTheirOwnKindFirst()
{
    const QList<PX4SerialPorts::PortFunction> functions = vehicleFunctions();
    const auto names = [&functions](int port) {
        QStringList result;
        for (const PX4SerialPorts::PortFunction &f : PX4SerialPorts::portFunctions(functions, port)) {
            result.append(f.paramName);
        }
        return result;
    };
    // A TEL port puts MAVLink and DDS first, a GPS port GPS, the RC port RC input; the rest follow
    // in the order of the list passed in.
    QCOMPARE(names(101), QStringList({"MAV_0_CONFIG", "MAV_1_CONFIG", "UXRCE_DDS_CFG", "GPS_1_CONFIG", "RC_PORT_CONFIG"}));
    QCOMPARE(names(201), QStringList({"GPS_1_CONFIG", "MAV_0_CONFIG", "MAV_1_CONFIG", "RC_PORT_CONFIG", "UXRCE_DDS_CFG"}));
    QCOMPARE(names(300), QStringList({"RC_PORT_CONFIG", "GPS_1_CONFIG", "MAV_0_CONFIG", "MAV_1_CONFIG", "UXRCE_DDS_CFG"}));
    QCOMPARE(names(104), QStringList());
}

void tst_PX4SerialPorts::writes_data()
{
    QTest::addColumn<bool>("removal");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("function");
    QTest::addColumn<QList<PX4SerialPorts::Write>>("expected");
    using W = QList<PX4SerialPorts::Write>;
    // The order counts: the port is freed before the new function takes it, so the two parameters
    // do not both hold 101 in between.
    QTest::newRow("GPS onto the MAVLink port: MAVLink off first") << false << 101 << "GPS_1_CONFIG"
                                                                  << W{{"MAV_0_CONFIG", 0}, {"GPS_1_CONFIG", 101}};
    QTest::newRow("the function already there: nothing for it") << false << 101 << "MAV_0_CONFIG" << W{};
    QTest::newRow("None clears the port") << false << 101 << "" << W{{"MAV_0_CONFIG", 0}};
    QTest::newRow("a free port") << false << 102 << "MAV_1_CONFIG" << W{{"MAV_1_CONFIG", 102}};
    // RC_PORT_CONFIG is already 0 while RC input sits on port 300, so there is no value to clear
    // and only the new function is written.
    QTest::newRow("RC input is left on its own port") << false << 300 << "MAV_1_CONFIG" << W{{"MAV_1_CONFIG", 300}};
    QTest::newRow("Ethernet is shared") << false << 1000 << "MAV_1_CONFIG" << W{{"MAV_1_CONFIG", 1000}};
    QTest::newRow("a port the function does not offer") << false << 104 << "MAV_1_CONFIG" << W{};
    // A rejected assignment must not clear the port either: MAV_0_CONFIG stays on 101.
    QTest::newRow("an unknown function") << false << 101 << "NOPE_CONFIG" << W{};
    QTest::newRow("off the shared port") << true << 1000 << "UXRCE_DDS_CFG" << W{{"UXRCE_DDS_CFG", 0}};
    QTest::newRow("removal from a port it is not on") << true << 1000 << "MAV_0_CONFIG" << W{};
    QTest::newRow("removal of a built-in function") << true << 300 << "RC_PORT_CONFIG" << W{};
    // MAV_1_CONFIG is off, so its port is 0 as well; a bare comparison of ports would match and
    // give a pointless write.
    QTest::newRow("removal from port 0") << true << 0 << "MAV_1_CONFIG" << W{};
}

void tst_PX4SerialPorts::writes()
{
    QFETCH(bool, removal);
    QFETCH(int, port);
    QFETCH(QString, function);
    QFETCH(QList<PX4SerialPorts::Write>, expected);
    const QList<PX4SerialPorts::PortFunction> functions = vehicleFunctions();
    const QList<PX4SerialPorts::Write> writes = removal ? PX4SerialPorts::removalWrites(functions, port, function) : PX4SerialPorts::assignmentWrites(functions, port, function);
    // QCOMPARE returns from the slot on a mismatch, so the loop can index both lists by the same
    // i.
    QCOMPARE(writes.count(), expected.count());
    for (qsizetype i = 0; i < writes.count(); ++i) {
        QCOMPARE(writes.at(i).paramName, expected.at(i).paramName);
        QCOMPARE(writes.at(i).value, expected.at(i).value);
    }
}

// A QCoreApplication is enough, as no window is shown. The moc file is included after this because
// the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(tst_PX4SerialPorts)
#include "tst_PX4SerialPorts.moc"
