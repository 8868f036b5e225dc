// ADS-B: how many aircraft records per second the station takes from an SBS-1 feed of 1,000
// aircraft (callsign, position and velocity lines), decoding alone and decoding plus merging into
// the traffic list. The reference decoder is the plain Qt way: QString, split and toDouble.

#include "ADSB.h"
#include "ADSBVehicleManager.h"
#include "QmlObjectListModel.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QStringList>

#include <benchmark/benchmark.h>

namespace bench_ADSB_detail {

// BM_DecodeAndMerge compares its list with this number, so feedLines() has to give each index an
// address of its own.
constexpr int aircraftCount = 1000;

// Gives three lines per aircraft, 3,000 in all, with an aircraft's lines next to each other. The
// comma runs matter: they put each value at the field index that referenceParse() reads.
QList<QByteArray> feedLines()
{
    QList<QByteArray> lines;
    for (int i = 0; i < aircraftCount; ++i) {
        // The addresses run from 400000 to 4003E7 in hexadecimal, one per aircraft, so merging has
        // a separate key for each.
        const QByteArray icao = QByteArray::number(0x400000 + i, 16).toUpper();
        // The positions form a grid of 100 by 10 points; the integer division picks the column.
        // Index 234 gives latitude 45.34 and longitude 7.02.
        const double latitude = 45.0 + (i % 100) * 0.01;
        const double longitude = 7.0 + (i / 100) * 0.01;
        lines.append("MSG,1,111,11111," + icao + ",111111,2024/05/01,12:00:00.000,2024/05/01,12:00:00.000,TEST" + QByteArray::number(i)
                     + ",,,,,,,,,,,0\r\n");
        lines.append("MSG,3,111,11111," + icao + ",111111,2024/05/01,12:00:00.000,2024/05/01,12:00:00.000,," + QByteArray::number(10000 + i)
                     + ",,," + QByteArray::number(latitude, 'f', 5) + "," + QByteArray::number(longitude, 'f', 5) + ",,,0,0,0,0\r\n");
        lines.append("MSG,4,111,11111," + icao + ",111111,2024/05/01,12:00:00.000,2024/05/01,12:00:00.000,,,"
                     + QByteArray::number(400 + i % 50) + "," + QByteArray::number(i % 360) + ",,,-640,,,,,0\r\n");
    }
    return lines;
}

// The reference: the line as QString, QString::split and the QString number conversions.
bool referenceParse(const QByteArray &bytes, ADSB::VehicleInfo_t &info)
{
    const QString line = QString::fromLocal8Bit(bytes).trimmed();
    // The size test also guards line.at(4) below, the digit right after "MSG,".
    if (line.size() <= 4 || !line.startsWith(QLatin1String("MSG"))) {
        return false;
    }
    const QStringList fields = line.split(QLatin1Char(','));
    bool ok = false;
    // The caller reuses one record for the whole feed, so values left from the previous line are
    // wiped first.
    info = ADSB::VehicleInfo_t();
    // value() returns an empty string for a field that is not there, so a short line fails the
    // conversion instead of reading out of range.
    info.icaoAddress = fields.value(4).toUInt(&ok, 16);
    if (!ok) {
        return false;
    }
    // A character that is not a digit gives -1 and ends in the default branch.
    switch (line.at(4).digitValue()) {
    case 1:
        info.callsign = fields.value(10).trimmed();
        info.availableFlags = ADSB::CallsignAvailable;
        return !info.callsign.isEmpty();
    case 3: {
        QString altitude = fields.value(11);
        if (altitude.endsWith(QLatin1Char('H'))) {
            altitude.chop(1);
        }
        bool okAlt = false, okLat = false, okLon = false, okEmergency = false;
        const int feet = altitude.toInt(&okAlt);
        const double latitude = fields.value(14).toDouble(&okLat);
        const double longitude = fields.value(15).toDouble(&okLon);
        const int emergency = fields.value(19).toInt(&okEmergency);
        // All four must convert; an empty altitude or emergency field rejects the line just as a
        // bad position does.
        if (!(okAlt && okLat && okLon && okEmergency)) {
            return false;
        }
        // Feet become metres: 10000 ft is stored as 3048 m.
        info.location = QGeoCoordinate(latitude, longitude, feet * 0.3048);
        info.alert = (emergency == 1);
        info.availableFlags = ADSB::LocationAvailable | ADSB::AltitudeAvailable | ADSB::AlertAvailable;
        return true;
    }
    case 4: {
        bool okSpeed = false, okTrack = false, okRate = false;
        // Knots become metres per second: 400 gives about 205.8.
        info.velocity = fields.value(12).toDouble(&okSpeed) * 0.514444;
        info.heading = fields.value(13).toDouble(&okTrack);
        // Feet per minute become metres per second: -640 gives about -3.25. This field is
        // optional: if it does not convert, its flag stays unset and the line can still be
        // accepted.
        info.verticalVel = fields.value(16).toDouble(&okRate) * 0.00508;
        info.availableFlags = ADSB::HeadingAvailable | ADSB::VelocityAvailable | (okRate ? ADSB::VerticalVelAvailable : 0u);
        return okSpeed && okTrack;
    }
    default:
        return false;
    }
}

// Times decoding alone. The feed is built before the loop, and one iteration decodes all of it.
void BM_DecodeSbs1(benchmark::State &state)
{
    const QList<QByteArray> lines = feedLines();
    ADSB::VehicleInfo_t info;
    for (auto _ : state) {
        for (const QByteArray &line : lines) {
            // Without this the compiler could drop a call whose result nobody reads.
            benchmark::DoNotOptimize(ADSB::parseSbs1Line(line, info));
        }
    }
    // An item is one line, so the reported rate is lines per second, in all three benchmarks
    // alike.
    state.SetItemsProcessed(state.iterations() * lines.size());
}

// Keeps the same loop and feed as BM_DecodeSbs1, so the two rates differ by the decoder alone.
void BM_DecodeSbs1Reference(benchmark::State &state)
{
    const QList<QByteArray> lines = feedLines();
    ADSB::VehicleInfo_t info;
    for (auto _ : state) {
        for (const QByteArray &line : lines) {
            benchmark::DoNotOptimize(referenceParse(line, info));
        }
    }
    state.SetItemsProcessed(state.iterations() * lines.size());
}

// Decoding and merging into a traffic list that already holds the 1,000 aircraft (the steady
// state of a busy feed).
void BM_DecodeAndMerge(benchmark::State &state)
{
    const QList<QByteArray> lines = feedLines();
    ADSBVehicleManager manager(nullptr);
    ADSB::VehicleInfo_t info;
    // This untimed pass creates the entries; the timed passes then send the same addresses again.
    for (const QByteArray &line : lines) {
        if (ADSB::parseSbs1Line(line, info) == ADSB::Sbs1Result::Record) {
            manager.adsbVehicleUpdate(info);
        }
    }
    // A shorter list would mean that the timed loop measures something other than the full
    // traffic, so the run is reported as an error.
    if (manager.adsbVehicles()->count() != aircraftCount) {
        state.SkipWithError("the feed did not create every aircraft");
        return;
    }
    for (auto _ : state) {
        for (const QByteArray &line : lines) {
            if (ADSB::parseSbs1Line(line, info) == ADSB::Sbs1Result::Record) {
                manager.adsbVehicleUpdate(info);
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * lines.size());
}

} // namespace bench_ADSB_detail

BENCHMARK(bench_ADSB_detail::BM_DecodeSbs1);
BENCHMARK(bench_ADSB_detail::BM_DecodeSbs1Reference);
BENCHMARK(bench_ADSB_detail::BM_DecodeAndMerge);

int main(int argc, char **argv)
{
    // Lives until the benchmarks have finished, since the Qt objects they create expect an
    // application object.
    QCoreApplication application(argc, argv);
    // Takes the benchmark library's own flags out of argc and argv before the run.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
