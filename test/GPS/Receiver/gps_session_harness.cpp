// Runs one receiver session from the command line and prints every signal of the receiver worker
// as one JSON line on standard output, for trying a receiver (or a scripted one) by hand:
//   gps_session_harness --port /dev/ttyACM0 [--type ublox] [--baud 0] [--survey 2.0,60 | --fixed lat,lon,alt,acc]
//                       [--compact] [--seconds 30]

#include <QtCore/QCommandLineParser>
#include <QtCore/QCoreApplication>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QMetaEnum>
#include <QtCore/QTimer>

#include <cstdio>

#include "GPSReceiverWorker.h"
#include "SerialGPSTransport.h"

namespace {

// Adds the signal name to the fields and prints them as one line. The key "signal" is reserved:
// insert() would replace a field of that name.
void printLine(const QString &signal, QJsonObject fields)
{
    fields.insert(QStringLiteral("signal"), signal);
    // The temporary byte array lives until the end of this statement, so its pointer stays valid
    // for fputs. JSON escapes a null character inside a string, so the text cannot be cut short at
    // one.
    std::fputs(QJsonDocument(fields).toJson(QJsonDocument::Compact).constData(), stdout);
    std::fputc('\n', stdout);
    // Pushes the line out at once, which matters when standard output is a pipe and not a
    // terminal.
    std::fflush(stdout);
}

// Turns NaN into null, so a field without a value stays visible in the line.
QJsonValue number(double value)
{
    return qIsNaN(value) ? QJsonValue() : QJsonValue(value);
}

// Gives the enum's key as text, for enums known to Qt's meta-object system. A value without a key
// yields a null pointer, which fromLatin1() turns into an empty string.
template<typename Enum>
QString enumName(Enum value)
{
    return QString::fromLatin1(QMetaEnum::fromType<Enum>().valueToKey(int(value)));
}

} // namespace

// Returns 2 as soon as one option is found wrong, before a worker exists; otherwise returns the
// result of the event loop.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("port"), QStringLiteral("Serial port of the receiver."), QStringLiteral("path")});
    parser.addOption({QStringLiteral("type"), QStringLiteral("Receiver family (ublox, trimble, septentrio, femto, unicore, quectel, passive, automatic)."),
                      QStringLiteral("name"), QStringLiteral("automatic")});
    parser.addOption({QStringLiteral("baud"), QStringLiteral("Link rate, 0 for automatic."), QStringLiteral("rate"), QStringLiteral("0")});
    parser.addOption({QStringLiteral("survey"), QStringLiteral("Survey-in accuracy (m) and minimum duration (s)."), QStringLiteral("acc,dur")});
    parser.addOption({QStringLiteral("fixed"), QStringLiteral("Fixed base latitude, longitude, altitude (m) and accuracy (m)."),
                      QStringLiteral("lat,lon,alt,acc")});
    parser.addOption({QStringLiteral("compact"), QStringLiteral("Compact (MSM4) corrections.")});
    parser.addOption({QStringLiteral("seconds"), QStringLiteral("Session length."), QStringLiteral("s"), QStringLiteral("30")});
    // Handles --help and unknown options by ending the process, so the checks below deal only with
    // missing or malformed values.
    parser.process(app);

    // The port has no default, unlike type, baud and seconds, so its presence has to be tested.
    if (!parser.isSet(QStringLiteral("port"))) {
        std::fputs("gps_session_harness: --port is required\n", stderr);
        return 2;
    }
    bool ok = false;
    // Looks the name up among the enum's keys, with exact case. ok tells a real match from the
    // value returned for an unknown name.
    const int typeValue = QMetaEnum::fromType<GPSType>().keyToValue(parser.value(QStringLiteral("type")).toLatin1().constData(), &ok);
    if (!ok) {
        std::fputs("gps_session_harness: unknown --type\n", stderr);
        return 2;
    }

    GPSSessionConfig config;
    config.baudRate = parser.value(QStringLiteral("baud")).toUInt();
    config.baseStation.compactRtcm = parser.isSet(QStringLiteral("compact"));
    // A fixed position takes precedence: when both options are given, the survey is not even
    // parsed.
    if (parser.isSet(QStringLiteral("fixed"))) {
        // The comma separates fields, so decimals need a point: "47.5,8.25,400,0.02" gives four
        // parts, latitude 47.5, longitude 8.25, altitude 400 m and accuracy 0.02 m.
        const QStringList parts = parser.value(QStringLiteral("fixed")).split(QLatin1Char(','));
        if (parts.size() != 4) {
            std::fputs("gps_session_harness: --fixed needs lat,lon,alt,acc\n", stderr);
            return 2;
        }
        config.baseStation.mode = GPSBaseFixed{parts[0].toDouble(), parts[1].toDouble(), parts[2].toDouble(), parts[3].toFloat()};
    } else if (parser.isSet(QStringLiteral("survey"))) {
        const QStringList parts = parser.value(QStringLiteral("survey")).split(QLatin1Char(','));
        if (parts.size() != 2) {
            std::fputs("gps_session_harness: --survey needs acc,dur\n", stderr);
            return 2;
        }
        // "2.0,60" asks for 2.0 m and at least 60 s. The duration is parsed as a whole number.
        config.baseStation.mode = GPSBaseSurveyIn{parts[0].toDouble(), parts[1].toLongLong()};
    }
    // The role follows from the base options: with neither of them the receiver runs as a plain
    // one, and --compact alone does not make it a base.
    const bool baseRole = parser.isSet(QStringLiteral("fixed")) || parser.isSet(QStringLiteral("survey"));

    const QString port = parser.value(QStringLiteral("port"));
    // The factory holds its own copy of the port and builds a new transport on each call. The
    // worker lives on the stack and is declared after app, so it is destroyed first, while the
    // application object still exists.
    GPSReceiverWorker worker([port](GPSCancelToken token) { return std::make_unique<SerialGPSTransport>(port, 3000, std::move(token)); },
                             GPSType(typeValue), config);
    worker.setBaseRole(baseRole);

    // These connections name no context object, so each printer runs directly in the thread that
    // emits the signal. Only the finished handler below is tied to the application's thread.
    QObject::connect(&worker, &GPSReceiverWorker::positionUpdated, [](const GPSPositionReport &r) {
        // Missing numbers and an absent satellite count are printed as null, so the set of keys is
        // the same for each position.
        printLine(QStringLiteral("position"),
                  {{QStringLiteral("fix"), enumName(r.fixQuality)}, {QStringLiteral("lat"), number(r.latitude)},
                   {QStringLiteral("lon"), number(r.longitude)}, {QStringLiteral("altMsl"), number(r.altitudeMsl)},
                   {QStringLiteral("hAcc"), number(r.horizontalAccuracy)}, {QStringLiteral("hdop"), number(r.hdop)},
                   {QStringLiteral("satellitesUsed"), r.satellitesUsed ? QJsonValue(int(*r.satellitesUsed)) : QJsonValue()}});
    });
    QObject::connect(&worker, &GPSReceiverWorker::satelliteInfoUpdated, [](const GPSSatelliteReport &r) {
        printLine(QStringLiteral("satellites"), {{QStringLiteral("inView"), r.satellitesInView ? QJsonValue(*r.satellitesInView) : QJsonValue()},
                                                 {QStringLiteral("used"), r.satellitesUsed ? QJsonValue(*r.satellitesUsed) : QJsonValue()}});
    });
    QObject::connect(&worker, &GPSReceiverWorker::rtcmDataReceived, [](const QByteArray &frame, qint64 atMs) {
        // Two hex digits per byte, since JSON text cannot hold raw binary data.
        printLine(QStringLiteral("rtcm"), {{QStringLiteral("bytes"), QString::fromLatin1(frame.toHex())}, {QStringLiteral("atMs"), atMs}});
    });
    // The accuracy is optional and must be tested before it is dereferenced; without one the field
    // is null.
    QObject::connect(&worker, &GPSReceiverWorker::surveyInStatusUpdated, [](const GPSSurveyReport &r) {
        printLine(QStringLiteral("survey"), {{QStringLiteral("lat"), number(r.latitude)}, {QStringLiteral("lon"), number(r.longitude)},
                                             {QStringLiteral("alt"), number(r.altitude)},
                                             {QStringLiteral("accuracy"), r.accuracyM ? QJsonValue(*r.accuracyM) : QJsonValue()},
                                             {QStringLiteral("duration"), r.durationS}, {QStringLiteral("valid"), r.valid},
                                             {QStringLiteral("active"), r.active}});
    });
    QObject::connect(&worker, &GPSReceiverWorker::connectionError, [](GPSConnectionError error, const QString &detail) {
        printLine(QStringLiteral("connectionError"), {{QStringLiteral("error"), enumName(error)}, {QStringLiteral("detail"), detail}});
    });
    QObject::connect(&worker, &GPSReceiverWorker::receiverDetected,
                     [](GPSType type) { printLine(QStringLiteral("receiverDetected"), {{QStringLiteral("type"), enumName(type)}}); });
    QObject::connect(&worker, &GPSReceiverWorker::inputProblem,
                     [](GPSInputProblem problem) { printLine(QStringLiteral("inputProblem"), {{QStringLiteral("problem"), enumName(problem)}}); });
    QObject::connect(&worker, &GPSReceiverWorker::receiverReady,
                     [](const QString &identity) { printLine(QStringLiteral("receiverReady"), {{QStringLiteral("identity"), identity}}); });
    // Using app as context brings this handler into the application's thread, queued if the signal
    // comes from another one. Capturing app by reference is fine because it outlives the worker.
    QObject::connect(&worker, &GPSReceiverWorker::finished, &app, [&app] {
        // With no extra fields the line is just {"signal":"finished"}, which a script can take as
        // the end marker.
        printLine(QStringLiteral("finished"), {});
        app.quit();
    });

    // The session has a limit even without the option: the default "30" gives 30000 ms. Whole
    // seconds are expected here. The timer only requests the stop; the event loop ends when the
    // worker reports finished.
    QTimer::singleShot(parser.value(QStringLiteral("seconds")).toInt() * 1000, &worker, &GPSReceiverWorker::stop);
    worker.start();
    // Both the timer and handlers queued to this thread need this loop. It returns after the
    // finished handler calls quit().
    return app.exec();
}
