// MAVLink names and tables: vehicle classes, texts of MAVLink values, motor counts,
// component names, FTP texts, and the QML singleton with its meta-type registrations.

#include "MAVLinkEnums.h"
#include "MOXMAVLink.h"

#include <QtCore/QMetaEnum>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtTest/QtTest>

// Checks the conversions between MAVLink numbers and the names, classes and counts that stand for
// them, mostly against tables of literal values. Qt Test runs the private slots; one ending in
// _data fills a table first, and the slot of the same name without that ending then runs once per
// row. Rows carry plain ints and the slots cast them, so the tables pin the numeric values
// themselves. The last slot turns to the meta-object system and reads the enumerations by name,
// first from C++ and then from a small QML object.
class tst_MOXMAVLink : public QObject
{
    Q_OBJECT

private slots:
    void vehicleClass_data();
    void vehicleClass();
    void vehicleClassTexts();
    void vehicleClassFromString_data();
    void vehicleClassFromString();
    void valueTexts();
    void sysStatusSensorTexts();
    void firmwareVersionTypes();
    void motorCount_data();
    void motorCount();
    void componentNames_data();
    void componentNames();
    void ftpTexts();
    void metaTypesAndQml();
};

void tst_MOXMAVLink::vehicleClass_data()
{
    // The column names and types are a contract with vehicleClass(): QFETCH and QTEST look them up
    // by this text at run time.
    QTest::addColumn<int>("mavType");
    QTest::addColumn<int>("vehicleClass");
    // Each pair is a MAV_TYPE value and the class expected for it, the class being numbered like a
    // type. Types 3, 4, 13, 14 and 15 all fold into 2, 11 folds into 10, and 6, 26 and 47 fall
    // back to 0.
    const QList<QPair<int, int>> cases = {
        {1, 1}, {2, 2}, {3, 2}, {4, 2}, {13, 2}, {14, 2}, {15, 2}, {7, 7}, {10, 10}, {11, 10}, {12, 12},
        {19, 20}, {21, 20}, {25, 20}, {45, 45}, {6, 0}, {0, 0}, {26, 0}, {47, 0}};
    for (const auto &c : cases) {
        QTest::addRow("MAV_TYPE %d", c.first) << c.first << c.second;
    }
}

void tst_MOXMAVLink::vehicleClass()
{
    QFETCH(int, mavType);
    // QTEST fetches the expected column itself. The cast to int is needed because the compared
    // value must have the column's type.
    QTEST(int(MOXMAVLink::vehicleClass(MAV_TYPE(mavType))), "vehicleClass");
}

void tst_MOXMAVLink::vehicleClassTexts()
{
    // Comparing lists also fixes their order. Classes 7 and 45, which vehicleClass() can return,
    // are not part of this list.
    QCOMPARE(MOXMAVLink::allVehicleClasses(), (QList<MOXMAVLink::VehicleClass_t>{
        MAV_TYPE_FIXED_WING, MAV_TYPE_GROUND_ROVER, MAV_TYPE_SUBMARINE, MAV_TYPE_QUADROTOR,
        MAV_TYPE_VTOL_TAILSITTER_QUADROTOR, MAV_TYPE_GENERIC}));
    QCOMPARE(MOXMAVLink::vehicleClassToString(MOXMAVLink::VehicleClassRoverBoat), QStringLiteral("Rover-Boat"));
    QCOMPARE(MOXMAVLink::vehicleClassToString(MOXMAVLink::VehicleClassMultiRotor), QStringLiteral("Multi-Rotor"));
    // A type that is not a class gives a fixed text, not an empty one.
    QCOMPARE(MOXMAVLink::vehicleClassToString(MAV_TYPE_KITE), QStringLiteral("Unknown"));
    QCOMPARE(MOXMAVLink::vehicleClassInternalName(MOXMAVLink::VehicleClassFixedWing), QStringLiteral("FixedWing"));
    QCOMPARE(MOXMAVLink::vehicleClassInternalName(MOXMAVLink::VehicleClassSpacecraft), QStringLiteral("Spacecraft"));
    QCOMPARE(MOXMAVLink::vehicleClassInternalName(MAV_TYPE_ROCKET), QStringLiteral("Unknown"));
}

void tst_MOXMAVLink::vehicleClassFromString_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("vehicleClass");
    // Outer spaces are trimmed while the one inside the name has to stay.
    QTest::newRow("spaces around") << "  Fixed Wing " << 1;
    QTest::newRow("multi-rotor") << "Multi-Rotor" << 2;
    // Two texts lead to class 10, so text to class and back does not always return the input:
    // "Rover" comes back as "Rover-Boat".
    QTest::newRow("rover") << "Rover" << 10;
    QTest::newRow("rover-boat") << "Rover-Boat" << 10;
    QTest::newRow("sub") << "Sub" << 12;
    // Unrecognised text gives 0, the same number as the generic class, so a caller cannot tell the
    // two apart from the result.
    QTest::newRow("VTOL not recognised") << "VTOL" << 0;
    QTest::newRow("Airship not recognised") << "Airship" << 0;
    QTest::newRow("case matters") << "sub" << 0;
}

void tst_MOXMAVLink::vehicleClassFromString()
{
    QFETCH(QString, text);
    QTEST(int(MOXMAVLink::vehicleClassFromString(text)), "vehicleClass");
}

void tst_MOXMAVLink::valueTexts()
{
    QCOMPARE(MOXMAVLink::mavTypeToString(MAV_TYPE_QUADROTOR), QStringLiteral("Quadrotor"));
    QCOMPARE(MOXMAVLink::mavTypeToString(MAV_TYPE_SPACECRAFT_ORBITER), QStringLiteral("Spacecraft, orbiter"));
    // An unlisted type loses its number in the text, whereas mavResultToString below appends it,
    // as in "MAV_RESULT unknown 6".
    QCOMPARE(MOXMAVLink::mavTypeToString(MAV_TYPE(30)), QStringLiteral("MAV_TYPE_UNKNOWN"));
    QCOMPARE(MOXMAVLink::mavResultToString(MAV_RESULT_DENIED), QStringLiteral("MAV_RESULT_DENIED"));
    QCOMPARE(MOXMAVLink::mavResultToString(5), QStringLiteral("MAV_RESULT_IN_PROGRESS"));
    QCOMPARE(MOXMAVLink::mavResultToString(6), QStringLiteral("MAV_RESULT unknown 6"));
}

void tst_MOXMAVLink::sysStatusSensorTexts()
{
    QCOMPARE(MOXMAVLink::mavSysStatusSensorToString(MAV_SYS_STATUS_SENSOR_3D_GYRO), QStringLiteral("Gyro"));
    QCOMPARE(MOXMAVLink::mavSysStatusSensorToString(MAV_SYS_STATUS_SENSOR(0x40000000)), QStringLiteral("Propulsion"));
    // The sensor values are single bits, and 3 has two of them set (1 and 2), so it matches no
    // name. The expected warning has to be announced before the call that logs it, and the test
    // fails if it does not come.
    QTest::ignoreMessage(QtWarningMsg, "MOXMAVLink::mavSysStatusSensorToString: Unknown sensor 3");
    QCOMPARE(MOXMAVLink::mavSysStatusSensorToString(MAV_SYS_STATUS_SENSOR(3)), QStringLiteral("Unknown sensor"));
}

void tst_MOXMAVLink::firmwareVersionTypes()
{
    QCOMPARE(MOXMAVLink::firmwareVersionTypeToString(FIRMWARE_VERSION_TYPE_BETA), QStringLiteral("beta"));
    // The official type has no suffix text, and the next line checks that no text reads back as
    // official.
    QCOMPARE(MOXMAVLink::firmwareVersionTypeToString(FIRMWARE_VERSION_TYPE_OFFICIAL), QString());
    QCOMPARE(MOXMAVLink::firmwareVersionTypeFromString(QString()), FIRMWARE_VERSION_TYPE_OFFICIAL);
    QCOMPARE(MOXMAVLink::firmwareVersionTypeFromString(QStringLiteral(" rc ")), FIRMWARE_VERSION_TYPE_RC);
    // Text that does not match as written falls back to official without any sign of failure,
    // while " rc " above matches once trimmed.
    QCOMPARE(MOXMAVLink::firmwareVersionTypeFromString(QStringLiteral("Dev")), FIRMWARE_VERSION_TYPE_OFFICIAL);
}

void tst_MOXMAVLink::motorCount_data()
{
    QTest::addColumn<int>("mavType");
    QTest::addColumn<int>("frame");
    QTest::addColumn<int>("count");
    QTest::newRow("quad") << 2 << 0 << 4;
    QTest::newRow("tailsitter quad") << 20 << 0 << 4;
    QTest::newRow("heli") << 4 << 0 << 1;
    QTest::newRow("hexa") << 13 << 0 << 6;
    QTest::newRow("octo") << 14 << 0 << 8;
    QTest::newRow("spacecraft") << 45 << 0 << 8;
    QTest::newRow("tri") << 15 << 0 << 3;
    QTest::newRow("duo tailsitter") << 19 << 0 << 2;
    // A type without a known motor count gives -1, which callers must handle before using the
    // result as a count.
    QTest::newRow("fixed wing") << 1 << 0 << -1;
    // The index is the frame number, so frame 4 expects 3 motors, and frames 8 and 9 expect -1.
    // The loop bound has to stay equal to the array length.
    const int subCounts[] = {6, 6, 8, 8, 3, 4, 5, 8, -1, -1};
    for (int frame = 0; frame < 10; ++frame) {
        QTest::addRow("sub frame %d", frame) << 12 << frame << subCounts[frame];
    }
}

void tst_MOXMAVLink::motorCount()
{
    QFETCH(int, mavType);
    QFETCH(int, frame);
    QTEST(MOXMAVLink::motorCount(MAV_TYPE(mavType), uint8_t(frame)), "count");
}

void tst_MOXMAVLink::componentNames_data()
{
    QTest::addColumn<int>("compId");
    QTest::addColumn<QString>("text");
    QTest::newRow("autopilot") << 1 << "Autopilot (1)";
    QTest::newRow("camera 6") << 105 << "Camera6 (105)";
    QTest::newRow("servo 14") << 153 << "Servo14 (153)";
    // Gimbal ids are not consecutive: counting on from 154 would put the sixth at 159, but it is
    // 175. One offset cannot serve them all, as the next row shows.
    QTest::newRow("gimbal 1") << 154 << "Gimbal1 (154)";
    QTest::newRow("gimbal 6") << 175 << "Gimbal6 (175)";
    QTest::newRow("onboard") << 191 << "Onboard Computer (191)";
    QTest::newRow("imu 3") << 202 << "IMU3 (202)";
    QTest::newRow("gps 2") << 221 << "GPS2 (221)";
    // An id without a name still shows its number.
    QTest::newRow("ground station") << 190 << "Unknown (190)";
}

void tst_MOXMAVLink::componentNames()
{
    QFETCH(int, compId);
    QTEST(MOXMAVLink::compIdToString(uint8_t(compId)), "text");
}

void tst_MOXMAVLink::ftpTexts()
{
    QCOMPARE(MavlinkFTP::opCodeToString(MavlinkFTP::kCmdBurstReadFile), QStringLiteral("Burst Read File"));
    QCOMPARE(MavlinkFTP::opCodeToString(16), QStringLiteral("List Directory With Time"));
    QCOMPARE(MavlinkFTP::opCodeToString(129), QStringLiteral("Nak"));
    // 17 directly follows the known code 16, so this guards the upper edge of that range; 129 lies
    // apart from it.
    QCOMPARE(MavlinkFTP::opCodeToString(17), QStringLiteral("Unknown OpCode"));
    QCOMPARE(MavlinkFTP::errorCodeToString(MavlinkFTP::kErrFailErrno), QStringLiteral("Fail Errorno"));
    QCOMPARE(MavlinkFTP::errorCodeToString(10), QStringLiteral("File Not Found"));
    QCOMPARE(MavlinkFTP::errorCodeToString(11), QStringLiteral("Unknown Error"));
    // The payload must start 12 bytes into the request, the header length of the MAVLink FTP
    // layout. An added field or padding would shift it.
    QCOMPARE(int(offsetof(MavlinkFTP::Request, data)), 12);
}

void tst_MOXMAVLink::metaTypesAndQml()
{
    // Lookup by name finds only types registered by then, so the object is made before the two
    // checks.
    MOXMAVLink names;
    QVERIFY(QMetaType::fromName("mavlink_message_t").isValid());
    QVERIFY(QMetaType::fromName("GRIPPER_ACTIONS").isValid());

    // MAVLink enumerations by name and value from code...
    const QMetaEnum cmd = QMetaEnum::fromType<MAVLinkEnums::MAV_CMD>();
    QCOMPARE(cmd.keyToValue("MAV_CMD_NAV_RETURN_TO_LAUNCH"), 20);
    // Wrapping the key compares characters, not pointers, and turns a null result for an unknown
    // value into an empty array that fails the comparison.
    QCOMPARE(QByteArray(QMetaEnum::fromType<MAVLinkEnums::FAILURE_UNIT>().valueToKey(4)), QByteArray("FAILURE_UNIT_SENSOR_GPS"));

    // ...and from QML, with the singleton's calibration enumeration.
    QQmlEngine engine;
    QQmlComponent component(&engine);
    // The expected values 20, 420, 1 and 5 are all non-zero, so a property left at its default of
    // 0 by an unresolved name is caught below.
    component.setData("import QtQml\nimport MOX\nQtObject {\n"
                      "property int rtl: MAVLinkEnums.MAV_CMD_NAV_RETURN_TO_LAUNCH\n"
                      "property int failure: MAVLinkEnums.MAV_CMD_INJECT_FAILURE\n"
                      "property int off: MAVLinkEnums.FAILURE_TYPE_OFF\n"
                      "property int level: MAVLink.CalibrationLevel\n}\n", QUrl());
    // The caller owns the created object. It is declared after the engine and so is destroyed
    // before it.
    std::unique_ptr<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    QCOMPARE(object->property("rtl").toInt(), 20);
    QCOMPARE(object->property("failure").toInt(), 420);
    QCOMPARE(object->property("off").toInt(), 1);
    QCOMPARE(object->property("level").toInt(), 5);
}

// Generates main() with an application object. The moc include after it is needed because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(tst_MOXMAVLink)
#include "tst_MOXMAVLink.moc"
