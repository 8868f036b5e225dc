// gnss_session: runs one receiver session with the station's worker and prints every signal as a
// JSON line on standard output, for trying a receiver (or a scripted one) by hand and for
// end-to-end tests driven from a script.
//
//   gnss_session --serial PATH | --tcp HOST:PORT | --udp PORT
//                [--type automatic|ublox|trimble|septentrio|femto|unicore|quectel|passive]
//                [--baud N] [--survey ACCURACY_M:MIN_DURATION_S | --fixed LAT:LON:ALT:ACCURACY_M |
//                 --averaging DURATION_S] [--compact] [--persistent] [--not-base] [--seconds N]
//
// Ends after --seconds (when given) by stopping the session, or when the worker finishes.

#include <QtCore/QCommandLineParser>
#include <QtCore/QCoreApplication>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QMetaEnum>
#include <QtCore/QTimer>

#include <cmath>
#include <cstdio>

#include "GPSReceiverWorker.h"
#include "SerialGPSTransport.h"
#include "TCPGPSTransport.h"
#include "UDPGPSTransport.h"

namespace {

// Writes one object as a single line. Compact JSON holds no raw line breaks, so the newline added
// here is the only record separator. Qt keeps object keys sorted, so "signal" need not come first
// and a reader should look fields up by name.
void printLine(QJsonObject object)
{
    const QByteArray line = QJsonDocument(object).toJson(QJsonDocument::Compact);
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    // A pipe is normally block-buffered, so without this flush a script reading the output could
    // wait long after the signal was emitted.
    std::fflush(stdout);
}

// JSON has no NaN or infinity. Such a value becomes null, so the key stays in the line and a
// reader can tell "no value" from 0.
QJsonValue number(double value)
{
    return std::isfinite(value) ? QJsonValue(value) : QJsonValue();
}

// Turns an enum value into its name through Qt's meta-object data, so Enum must be registered with
// Q_ENUM or Q_ENUM_NS. A value without a key gives a null pointer, and its number is printed
// instead: an unnamed 42 becomes "42".
template<typename Enum>
QString keyOf(Enum value)
{
    const char *key = QMetaEnum::fromType<Enum>().valueToKey(int(value));
    return key ? QString::fromLatin1(key) : QString::number(int(value));
}

// Fills config.baseStation from the command line. The options are tested in the order survey,
// fixed, averaging, and the first one set wins; with none of them the mode keeps its default. A
// wrong number of fields sets error and returns false before the mode is touched.
bool parseBase(const QCommandLineParser &parser, GPSSessionConfig &config, QString &error)
{
    // Splitting keeps empty fields, so "2.0:" still counts as two parts while "2.0" is one and is
    // refused.
    const auto parts = [](const QString &text) { return text.split(QLatin1Char(':')); };
    if (parser.isSet(QStringLiteral("survey"))) {
        const QStringList p = parts(parser.value(QStringLiteral("survey")));
        if (p.size() != 2) {
            error = QStringLiteral("--survey takes ACCURACY_M:MIN_DURATION_S");
            return false;
        }
        // With "2.0:60" the accuracy is 2.0 m and the minimum duration 60 s. The duration is read
        // as a whole number, unlike the accuracy.
        config.baseStation.mode = GPSBaseSurveyIn{p[0].toDouble(), p[1].toLongLong()};
    } else if (parser.isSet(QStringLiteral("fixed"))) {
        const QStringList p = parts(parser.value(QStringLiteral("fixed")));
        if (p.size() != 4) {
            error = QStringLiteral("--fixed takes LAT:LON:ALT:ACCURACY_M");
            return false;
        }
        config.baseStation.mode = GPSBaseFixed{p[0].toDouble(), p[1].toDouble(), p[2].toDouble(), p[3].toFloat()};
    } else if (parser.isSet(QStringLiteral("averaging"))) {
        config.baseStation.mode = GPSBaseReceiverAveraging{parser.value(QStringLiteral("averaging")).toLongLong()};
    }
    // Set whatever the mode, so --compact also takes effect without a base option.
    config.baseStation.compactRtcm = parser.isSet(QStringLiteral("compact"));
    return true;
}

// Picks the link and returns a callable that builds the transport later, when it is given a cancel
// token; nothing is opened here. The order is serial, tcp, udp, and the first one set wins. On a
// bad or absent option the result is an empty function and error is set, so the caller must look
// at error before using the factory.
GPSReceiverWorker::TransportFactory transportFactory(const QCommandLineParser &parser, QString &error)
{
    if (parser.isSet(QStringLiteral("serial"))) {
        const QString port = parser.value(QStringLiteral("serial"));
        // The port is captured by value because the callable outlives this function and its
        // locals.
        return [port](GPSCancelToken token) { return std::make_unique<SerialGPSTransport>(port, 3000, std::move(token)); };
    }
    if (parser.isSet(QStringLiteral("tcp"))) {
        const QString endpoint = parser.value(QStringLiteral("tcp"));
        // Splits at the last colon, so a host that itself contains colons stays whole. For
        // "localhost:2101" the colon is at index 9, which gives host "localhost" and port 2101.
        const qsizetype colon = endpoint.lastIndexOf(QLatin1Char(':'));
        bool ok = false;
        // Without a colon the index is -1, and with an empty host it is 0. In both cases the
        // conversion is skipped and ok stays false, so the check below refuses the endpoint.
        const quint16 port = (colon > 0) ? endpoint.mid(colon + 1).toUShort(&ok) : 0;
        // The conversion fails for text and for numbers above 65535, such as 70000. Port 0
        // converts well and therefore needs its own test.
        if (!ok || port == 0) {
            error = QStringLiteral("--tcp takes HOST:PORT");
            return {};
        }
        const QString host = endpoint.left(colon);
        return [host, port](GPSCancelToken token) { return std::make_unique<TCPGPSTransport>(host, port, std::move(token)); };
    }
    if (parser.isSet(QStringLiteral("udp"))) {
        bool ok = false;
        const quint16 port = parser.value(QStringLiteral("udp")).toUShort(&ok);
        if (!ok || port == 0) {
            error = QStringLiteral("--udp takes a local port");
            return {};
        }
        return [port](GPSCancelToken token) { return std::make_unique<UDPGPSTransport>(port, 5000, std::move(token)); };
    }
    error = QStringLiteral("one of --serial, --tcp or --udp is needed");
    return {};
}

// Connects a printer to each signal that is reported. The worker is also the context object, so Qt
// runs the lambdas in the thread the worker object belongs to, queued if the signal comes from
// another thread, and output lines do not interleave. Call it before start(), or early signals go
// unprinted.
void connectPrinters(GPSReceiverWorker *worker)
{
    QObject::connect(worker, &GPSReceiverWorker::positionUpdated, worker, [](const GPSPositionReport &r) {
        printLine({{QStringLiteral("signal"), QStringLiteral("positionUpdated")},
                   {QStringLiteral("latitude"), number(r.latitude)},
                   {QStringLiteral("longitude"), number(r.longitude)},
                   {QStringLiteral("altitudeMsl"), number(r.altitudeMsl)},
                   {QStringLiteral("ellipsoidHeight"), number(r.ellipsoidHeight)},
                   {QStringLiteral("horizontalAccuracy"), number(r.horizontalAccuracy)},
                   {QStringLiteral("verticalAccuracy"), number(r.verticalAccuracy)},
                   {QStringLiteral("fixQuality"), int(r.fixQuality)},
                   {QStringLiteral("satellitesUsed"), r.satellitesUsed ? QJsonValue(int(*r.satellitesUsed)) : QJsonValue()},
                   {QStringLiteral("utcTimeUs"), double(r.utcTimeUs)}});
    });
    // Both counts are optional. One that is absent is printed as null rather than 0, which would
    // read as "no satellites".
    QObject::connect(worker, &GPSReceiverWorker::satelliteInfoUpdated, worker, [](const GPSSatelliteReport &r) {
        printLine({{QStringLiteral("signal"), QStringLiteral("satelliteInfoUpdated")},
                   {QStringLiteral("satellitesInView"), r.satellitesInView ? QJsonValue(*r.satellitesInView) : QJsonValue()},
                   {QStringLiteral("satellitesUsed"), r.satellitesUsed ? QJsonValue(*r.satellitesUsed) : QJsonValue()}});
    });
    // The frame is binary and cannot go into a JSON string as it is, so it is written as hex, two
    // digits per byte.
    QObject::connect(worker, &GPSReceiverWorker::rtcmDataReceived, worker, [](const QByteArray &frame, qint64 receivedAtMs) {
        printLine({{QStringLiteral("signal"), QStringLiteral("rtcmDataReceived")},
                   {QStringLiteral("hex"), QString::fromLatin1(frame.toHex())},
                   {QStringLiteral("receivedAtMs"), double(receivedAtMs)}});
    });
    // The accuracy is optional, so it is tested before it is read, and it then still passes
    // through number() in case it is not finite.
    QObject::connect(worker, &GPSReceiverWorker::surveyInStatusUpdated, worker, [](const GPSSurveyReport &r) {
        printLine({{QStringLiteral("signal"), QStringLiteral("surveyInStatusUpdated")},
                   {QStringLiteral("latitude"), number(r.latitude)},
                   {QStringLiteral("longitude"), number(r.longitude)},
                   {QStringLiteral("altitude"), number(r.altitude)},
                   {QStringLiteral("accuracyM"), r.accuracyM ? number(*r.accuracyM) : QJsonValue()},
                   {QStringLiteral("durationS"), double(r.durationS)},
                   {QStringLiteral("valid"), r.valid},
                   {QStringLiteral("active"), r.active}});
    });
    QObject::connect(worker, &GPSReceiverWorker::connectionError, worker, [](GPSConnectionError error, const QString &detail) {
        printLine({{QStringLiteral("signal"), QStringLiteral("connectionError")},
                   {QStringLiteral("error"), keyOf(error)},
                   {QStringLiteral("detail"), detail}});
    });
    QObject::connect(worker, &GPSReceiverWorker::receiverDetected, worker, [](GPSType type) {
        printLine({{QStringLiteral("signal"), QStringLiteral("receiverDetected")}, {QStringLiteral("type"), keyOf(type)}});
    });
    QObject::connect(worker, &GPSReceiverWorker::inputProblem, worker, [](GPSInputProblem problem) {
        printLine({{QStringLiteral("signal"), QStringLiteral("inputProblem")}, {QStringLiteral("problem"), keyOf(problem)}});
    });
    QObject::connect(worker, &GPSReceiverWorker::receiverReady, worker, [](const QString &identity) {
        printLine({{QStringLiteral("signal"), QStringLiteral("receiverReady")}, {QStringLiteral("identity"), identity}});
    });
    // The normal end of the program: this prints the last line and then leaves the event loop in
    // main(). Stopping the session does not quit by itself; it relies on this signal.
    QObject::connect(worker, &GPSReceiverWorker::finished, worker, [] {
        printLine({{QStringLiteral("signal"), QStringLiteral("finished")}});
        QCoreApplication::quit();
    });
}

} // namespace

// Checks the whole command line before it creates a worker. Returns 2 for a bad option value,
// otherwise the result of the event loop.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Runs one GNSS receiver session and prints its signals as JSON lines."));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("serial"), QStringLiteral("Serial device."), QStringLiteral("path")},
        {QStringLiteral("tcp"), QStringLiteral("TCP endpoint."), QStringLiteral("host:port")},
        {QStringLiteral("udp"), QStringLiteral("Local UDP port."), QStringLiteral("port")},
        {QStringLiteral("type"), QStringLiteral("Receiver family or automatic."), QStringLiteral("type"), QStringLiteral("automatic")},
        {QStringLiteral("baud"), QStringLiteral("Link rate, 0 for automatic."), QStringLiteral("rate"), QStringLiteral("0")},
        {QStringLiteral("survey"), QStringLiteral("Survey-in base."), QStringLiteral("accuracy:duration")},
        {QStringLiteral("fixed"), QStringLiteral("Fixed base."), QStringLiteral("lat:lon:alt:accuracy")},
        {QStringLiteral("averaging"), QStringLiteral("Receiver averaging base."), QStringLiteral("duration")},
        {QStringLiteral("compact"), QStringLiteral("Compact (MSM4) corrections.")},
        {QStringLiteral("persistent"), QStringLiteral("Allow saving the receiver's settings.")},
        {QStringLiteral("not-base"), QStringLiteral("The receiver is not a configured base.")},
        {QStringLiteral("seconds"), QStringLiteral("Stop the session after this long."), QStringLiteral("seconds")},
    });
    // For --help and for unknown options this call ends the process itself, so the code below sees
    // only options declared above.
    parser.process(app);

    QString error;
    const GPSReceiverWorker::TransportFactory factory = transportFactory(parser, error);
    bool typeOk = false;
    // The name must match an enum key exactly, including case. For an unknown name typeOk is false
    // and typeValue must not be used; the error exit below ensures that.
    const int typeValue = QMetaEnum::fromType<GPSType>().keyToValue(parser.value(QStringLiteral("type")).toLatin1().constData(), &typeOk);
    // The later checks run only while error is empty, so the first problem found is the one
    // reported.
    if (error.isEmpty() && !typeOk) {
        error = QStringLiteral("unknown --type");
    }
    GPSSessionConfig config;
    config.baudRate = parser.value(QStringLiteral("baud")).toUInt();
    config.persistentConfiguration = parser.isSet(QStringLiteral("persistent"));
    // The return value can be dropped because parseBase() also sets error whenever it fails.
    if (error.isEmpty()) {
        (void) parseBase(parser, config, error);
    }
    if (!error.isEmpty()) {
        // Messages go to standard error, so standard output carries nothing but JSON lines.
        std::fprintf(stderr, "gnss_session: %s\n", qPrintable(error));
        return 2;
    }

    // The application object is the parent and owns the worker, so there is no delete here.
    auto *worker = new GPSReceiverWorker(factory, GPSType(typeValue), config, &app);
    // The base role is on unless --not-base is given, even when no survey, fixed or averaging
    // option was set.
    worker->setBaseRole(!parser.isSet(QStringLiteral("not-base")));
    connectPrinters(worker);
    worker->start();
    if (parser.isSet(QStringLiteral("seconds"))) {
        // Fractions of a second are allowed: "1.5" becomes 1500 ms. The timer can fire only once
        // the event loop below runs, and it asks the worker to stop; the program ends when
        // finished arrives.
        QTimer::singleShot(qRound(parser.value(QStringLiteral("seconds")).toDouble() * 1000), worker, &GPSReceiverWorker::stop);
    }
    return app.exec();
}
