/*
 * Feeds hand-written stores through settings start-up and checks what is left in them. Each table
 * row lists keys from before and after; migrations() writes the first list, constructs a manager
 * and reads the second list back through its own QSettings. Two further tests count the messages
 * that reach the app message callback during start-up. Store, manager and callback are shared by
 * the whole process, so cleanup() resets them between rows.
 */
#include <QtCore/QDir>
#include <QtCore/QSettings>
#include <QtTest/QtTest>

#include "SettingsProviders.h"
#include "SettingsTestHelpers.h"

using KeyValues = QList<QPair<QString, QVariant>>;
// The alias keeps the comma in QPair<QString, QVariant> out of the macro call, where the
// preprocessor would take it for a second argument.
Q_DECLARE_METATYPE(KeyValues)

// Every move of keys that older versions stored elsewhere: the store before the groups are
// constructed and what it holds afterwards (an invalid value means the key is gone).
class SettingsMigrationsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void migrations_data();
    void migrations();
    void flyViewCustomActionsMessageShownOnce();
    void joystickCommandsFileWarnsEveryStart();
};

void SettingsMigrationsTest::initTestCase()
{
    SettingsTestHelpers::setUpApplication(QStringLiteral("tst_SettingsMigrations"));
    SettingsTestHelpers::createCorePlugin();
}

// QtTest runs this after every data row as well as after every test function. The callbacks
// installed by the message tests refer to a list local to the test, so they must not stay
// installed for the next one.
void SettingsMigrationsTest::cleanup()
{
    SettingsTestHelpers::destroyManager();
    SettingsTestHelpers::resetStore();
    SettingsProviders::setAppMessage(nullptr);
}

// Only the keys named in "after" are checked, so a row has to list a key as gone if its removal
// matters.
void SettingsMigrationsTest::migrations_data()
{
    QTest::addColumn<KeyValues>("before");
    QTest::addColumn<KeyValues>("after");
    // A default constructed QVariant is invalid, which migrations() reads as "this key must be
    // absent".
    const QVariant gone;

    // Both groups hold udpListenPort: the old 14551 replaces the 14999 already stored under the
    // new name.
    QTest::newRow("LinkManager moves to AutoConnect and wins")
        << KeyValues{ { "LinkManager/autoConnectUDP", false }, { "LinkManager/udpListenPort", 14551 }, { "AutoConnect/udpListenPort", 14999 } }
        << KeyValues{ { "AutoConnect/autoConnectUDP", false }, { "AutoConnect/udpListenPort", 14551 }, { "LinkManager/autoConnectUDP", gone }, { "LinkManager/udpListenPort", gone } };

    QTest::newRow("Mavlink old keys move when new absent")
        << KeyValues{ { "gcsHeartbeatEnabled", false }, { "noInitialDownloadWhenFlying", true }, { "MOX_MAVLINK_PROTOCOL/GCS_SYSTEM_ID", 200 } }
        << KeyValues{ { "sendGCSHeartbeat", false }, { "gcsHeartbeatEnabled", gone }, { "noInitialDownloadWhenArmed", true }, { "noInitialDownloadWhenFlying", gone },
                      { "gcsMavlinkSystemID", 200 }, { "MOX_MAVLINK_PROTOCOL/GCS_SYSTEM_ID", gone } };
    // The opposite rule to LinkManager: a stored new key wins, and the old one is left in the
    // store untouched.
    QTest::newRow("Mavlink new key present keeps both")
        << KeyValues{ { "gcsHeartbeatEnabled", false }, { "sendGCSHeartbeat", true } }
        << KeyValues{ { "sendGCSHeartbeat", true }, { "gcsHeartbeatEnabled", false } };

    QTest::newRow("RTK manufacturer 7 becomes passive")
        << KeyValues{ { "RTK/baseReceiverManufacturers", 7 } }
        << KeyValues{ { "RTK/receiverRole", 1 }, { "RTK/baseReceiverManufacturers", gone }, { "RTK/manufacturerMigrated", true } };
    // The stored role 2 keeps manufacturer 4 from being converted, yet the migrated flag is set
    // here as well.
    QTest::newRow("RTK manufacturer kept with a role")
        << KeyValues{ { "RTK/baseReceiverManufacturers", 4 }, { "RTK/receiverRole", 2 } }
        << KeyValues{ { "RTK/baseReceiverManufacturers", 4 }, { "RTK/receiverRole", 2 }, { "RTK/manufacturerMigrated", true } };
    // The old port and baud rate arrive as serialDevice and serialBaudRate with connectionType 0;
    // the UDP row below ends with connectionType 2 instead.
    QTest::newRow("RTK NMEA serial port becomes passive receiver")
        << KeyValues{ { "AutoConnect/autoConnectNmeaPort", "COM7" }, { "AutoConnect/autoConnectNmeaBaud", 9600 } }
        << KeyValues{ { "RTK/receiverRole", 1 }, { "RTK/forwardReceiverRtcm", false }, { "RTK/autoConnect", true }, { "RTK/connectionType", 0 },
                      { "RTK/serialDevice", "COM7" }, { "RTK/serialBaudRate", 9600 }, { "AutoConnect/autoConnectNmeaPort", gone }, { "AutoConnect/autoConnectNmeaBaud", gone } };
    // The port key holds a text choice here, not a device name, so the number comes from
    // nmeaUdpPort (10110) and ends up in udpPort.
    QTest::newRow("RTK NMEA UDP becomes passive UDP receiver")
        << KeyValues{ { "AutoConnect/autoConnectNmeaPort", "UDP Port" }, { "AutoConnect/nmeaUdpPort", 10110 } }
        << KeyValues{ { "RTK/receiverRole", 1 }, { "RTK/connectionType", 2 }, { "RTK/udpPort", 10110 }, { "AutoConnect/nmeaUdpPort", gone } };
    // The placeholder text is not a device: the old keys are removed, but no role or connection
    // type may be written.
    QTest::newRow("RTK NMEA none available moves nothing")
        << KeyValues{ { "AutoConnect/autoConnectNmeaPort", "Serial <none available>" }, { "AutoConnect/nmeaSource", 0 } }
        << KeyValues{ { "RTK/receiverRole", gone }, { "RTK/connectionType", gone }, { "AutoConnect/autoConnectNmeaPort", gone }, { "AutoConnect/nmeaSource", gone } };
    // The old auto-connect flag carries over to RTK/autoConnect, and COM7 is then dropped rather
    // than moved.
    QTest::newRow("RTK old auto-connect keeps NMEA from becoming passive")
        << KeyValues{ { "AutoConnect/autoConnectRTKGPS", true }, { "AutoConnect/autoConnectNmeaPort", "COM7" } }
        << KeyValues{ { "RTK/autoConnect", true }, { "RTK/receiverRole", gone }, { "RTK/serialDevice", gone }, { "AutoConnect/autoConnectRTKGPS", gone },
                      { "AutoConnect/autoConnectNmeaPort", gone } };
    QTest::newRow("RTK configured serial device keeps NMEA from moving")
        << KeyValues{ { "RTK/serialDevice", "/dev/ttyACM0" }, { "AutoConnect/autoConnectNmeaPort", "COM7" } }
        << KeyValues{ { "RTK/serialDevice", "/dev/ttyACM0" }, { "RTK/receiverRole", gone } };

    // The port has no new counterpart yet, so 5000 moves. The enable flag has one, so the stored
    // false survives and the old true is discarded.
    QTest::newRow("GPSCorrection UDP forwarding keys move")
        << KeyValues{ { "NTRIP/ntripUdpTargetPort", 5000 }, { "NTRIP/ntripUdpForwardEnabled", true }, { "NTRIP/rtcmUdpOutputEnabled", false },
                      { "NTRIP/rtcmUdpValidate", true }, { "NTRIP/correctionSource", 4 }, { "NTRIP/correctionSourceInstance", 2 } }
        << KeyValues{ { "NTRIP/rtcmUdpOutputPort", 5000 }, { "NTRIP/ntripUdpTargetPort", gone }, { "NTRIP/rtcmUdpOutputEnabled", false },
                      { "NTRIP/ntripUdpForwardEnabled", gone }, { "NTRIP/rtcmUdpValidate", gone }, { "NTRIP/correctionSource", gone },
                      { "NTRIP/correctionSourceInstance", gone } };
    // Counterpart to the row above, where source 4 is removed: the cleanup must depend on the
    // value, not just on the key being there.
    QTest::newRow("GPSCorrection source 3 stays")
        << KeyValues{ { "NTRIP/correctionSource", 3 } } << KeyValues{ { "NTRIP/correctionSource", 3 } };

    // The dash and what follows it are cut off, leaving the 16 characters "FIN87astrdge12k8".
    QTest::newRow("RemoteID EU operator id keeps its public part")
        << KeyValues{ { "RemoteID/operatorID", "FIN87astrdge12k8-xyz" }, { "RemoteID/operatorIDValid", true } }
        << KeyValues{ { "RemoteID/operatorIDEU", "FIN87astrdge12k8" }, { "RemoteID/operatorID", gone }, { "RemoteID/operatorIDValid", gone } };
    QTest::newRow("RemoteID FAA operator id")
        << KeyValues{ { "RemoteID/operatorID", "FA3ABCDEFG" }, { "RemoteID/operatorIDEUValid", false }, { "RemoteID/operatorIDValid", true } }
        << KeyValues{ { "RemoteID/operatorIDFAA", "FA3ABCDEFG" }, { "RemoteID/operatorIDEU", gone }, { "RemoteID/operatorIDEUValid", gone } };
    QTest::newRow("RemoteID old flags removed without id")
        << KeyValues{ { "RemoteID/operatorIDValid", true } } << KeyValues{ { "RemoteID/operatorIDValid", gone } };

    // The meaning is inverted by the move: zero copy false is stored as force CPU true. A
    // streamEnabled of false is removed, while the next row shows that true stays.
    QTest::newRow("Video zero copy off becomes CPU path")
        << KeyValues{ { "Video/gpuZeroCopyEnabled", false }, { "Video/streamEnabled", false } }
        << KeyValues{ { "Video/forceCpuVideoPath", true }, { "Video/gpuZeroCopyEnabled", gone }, { "Video/streamEnabled", gone } };
    // Converting the old key would give true, so the false found afterwards proves that a stored
    // new key is not overwritten.
    QTest::newRow("Video CPU path already stored")
        << KeyValues{ { "Video/gpuZeroCopyEnabled", false }, { "Video/forceCpuVideoPath", false }, { "Video/streamEnabled", true } }
        << KeyValues{ { "Video/forceCpuVideoPath", false }, { "Video/gpuZeroCopyEnabled", gone }, { "Video/streamEnabled", true } };

    QTest::newRow("Maps old sizes win")
        << KeyValues{ { "MaxDiskCache", 2048 }, { "Maps/maxCacheDiskSize", 512 }, { "MaxMemoryCache", 256 } }
        << KeyValues{ { "Maps/maxCacheDiskSize", 2048 }, { "MaxDiskCache", gone }, { "Maps/maxCacheMemorySize", 256 }, { "MaxMemoryCache", gone } };

    // CameraVFov and cameraVFov differ only in the case of the first letter; the old spelling's 60
    // replaces 70.
    QTest::newRow("GimbalController keys renamed")
        << KeyValues{ { "GimbalController/CameraVFov", 60 }, { "GimbalController/cameraVFov", 70 }, { "GimbalController/ControlType", 1 } }
        << KeyValues{ { "GimbalController/cameraVFov", 60 }, { "GimbalController/CameraVFov", gone }, { "GimbalController/clickAndDrag", 1 },
                      { "GimbalController/ControlType", gone } };
}

// The store has to be filled before freshManager(), because the moves happen while the settings
// groups are constructed.
void SettingsMigrationsTest::migrations()
{
    QFETCH(KeyValues, before);
    QFETCH(KeyValues, after);

    QVariantMap initial;
    for (const auto &[key, value] : std::as_const(before)) {
        initial.insert(key, value);
    }
    SettingsTestHelpers::resetStore(initial);
    SettingsTestHelpers::freshManager();

    QSettings settings;
    // Brings this instance up to date with changes made to the same store through other QSettings
    // objects.
    settings.sync();
    for (const auto &[key, value] : std::as_const(after)) {
        if (!value.isValid()) {
            QVERIFY2(!settings.contains(key), qPrintable(key));
        } else {
            // Checked first so that a missing key is reported by name instead of as an empty
            // string that fails to match.
            QVERIFY2(settings.contains(key), qPrintable(key));
            // Compared as text because a file-backed store may hand back strings: 14551 and
            // "14551", or false and "false", must count as equal.
            QCOMPARE(settings.value(key).toString(), value.toString());
        }
    }
}

void SettingsMigrationsTest::flyViewCustomActionsMessageShownOnce()
{
    QStringList messages;
    // Installed before the manager is constructed, since the message is sent during construction.
    SettingsProviders::setAppMessage([&messages](const QString &message, const QString &) { messages << message; });
    SettingsTestHelpers::resetStore({ { QStringLiteral("FlyView/customActionsDefinitions"), QStringLiteral("old.json") } });
    SettingsTestHelpers::freshManager();
    QCOMPARE(messages.count(), 1);
    QVERIFY(messages.first().startsWith(QLatin1String("Support for Fly View custom actions has changed.")));
    QVERIFY(!QSettings().contains(QStringLiteral("FlyView/customActionsDefinitions")));
    // The store is deliberately not reset in between: the first start removed the key, so this one
    // finds nothing to report and the count stays at 1.
    SettingsTestHelpers::freshManager();
    QCOMPARE(messages.count(), 1);
}

// Unlike the custom actions key, the file is not removed by start-up, so two starts must give two
// messages.
void SettingsMigrationsTest::joystickCommandsFileWarnsEveryStart()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString previous = QDir::currentPath();
    // The file is created by a relative name, so the working directory decides where it lands; a
    // temporary one keeps it out of the real directory.
    QDir::setCurrent(dir.path());
    QFile file(QStringLiteral("JoystickMavCommands.json"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // An empty file is enough to bring up the warning.
    file.close();

    QStringList messages;
    SettingsProviders::setAppMessage([&messages](const QString &message, const QString &) { messages << message; });
    SettingsTestHelpers::freshManager();
    SettingsTestHelpers::freshManager();
    // Restored before the comparisons, because a failing QCOMPARE returns at once and would leave
    // the process in a directory about to be deleted.
    QDir::setCurrent(previous);
    QCOMPARE(messages.count(), 2);
    QVERIFY(messages.first().endsWith(QLatin1String("Delete the JoystickMavCommands.json file to disable this warning")));
}

QTEST_MAIN(SettingsMigrationsTest)
#include "tst_SettingsMigrations.moc"
