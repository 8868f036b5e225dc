// Loading a camera definition: a file of about 1 MB with 1,000 settings of 8 options each and a
// translation block of 2,000 strings, read in a German locale (every description and option name
// looked up). Measured: the read itself, which the camera runs on a worker thread, and what is
// left for the GUI thread: turning the read definition into the camera's settings.

#include "CameraDefinition.h"
#include "VehicleCameraControl.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QStandardPaths>

namespace bench_CameraDefinition_detail {

QByteArray largeDefinition()
{
    QByteArray xml = R"(<?xml version="1.0" encoding="UTF-8" ?><mavlinkcamera><definition version="3"><model>Bench</model><vendor>Aerivon</vendor></definition><parameters>)";
    for (int p = 0; p < 1000; p++) {
        xml += QStringLiteral(R"(<parameter name="CAM_P%1" type="uint32" default="0"><description>Setting number %1 of the bench camera</description><options>)")
                   .arg(p)
                   .toUtf8();
        for (int o = 0; o < 8; o++) {
            xml += QStringLiteral(R"(<option name="Option %1" value="%1"><exclusions><exclude>CAM_P%2</exclude></exclusions></option>)")
                       .arg(o)
                       .arg((p + 1) % 1000)
                       .toUtf8();
        }
        xml += "</options></parameter>";
    }
    xml += R"(</parameters><localization><locale name="de_DE">)";
    for (int s = 0; s < 2000; s++) {
        xml += QStringLiteral(R"(<strings original="Setting number %1 of the bench camera" translated="Einstellung Nummer %1 der Testkamera" />)")
                   .arg(s)
                   .toUtf8();
    }
    xml += "</locale></localization></mavlinkcamera>";
    return xml;
}

} // namespace bench_CameraDefinition_detail

static void BM_ReadDefinitionGerman(benchmark::State &state)
{
    const QByteArray xml = bench_CameraDefinition_detail::largeDefinition();
    for (auto _ : state) {
        CameraDefinition definition;
        const bool ok = definition.parse(xml, QStringLiteral("de_de"));
        benchmark::DoNotOptimize(ok);
        if (!ok || definition.parameters().count() != 1000) {
            state.SkipWithError("definition not read");
            break;
        }
    }
    state.counters["bytes"] = double(xml.size());
}
BENCHMARK(BM_ReadDefinitionGerman)->Unit(benchmark::kMillisecond);

static void BM_ApplyDefinitionOnGuiThread(benchmark::State &state)
{
    const QByteArray xml = bench_CameraDefinition_detail::largeDefinition();
    CameraDefinition definition;
    if (!definition.parse(xml, QStringLiteral("de_de"))) {
        state.SkipWithError("definition not read");
        return;
    }
    mavlink_camera_information_t info{};
    for (auto _ : state) {
        VehicleCameraControl camera(info, nullptr, MAV_COMP_ID_CAMERA);
        const bool ok = camera.applyDefinition(definition, xml);
        benchmark::DoNotOptimize(ok);
        if (!ok || (camera.activeSettings().count() != 1000)) {
            state.SkipWithError("definition not applied");
            break;
        }
    }
}
BENCHMARK(BM_ApplyDefinitionOnGuiThread)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
