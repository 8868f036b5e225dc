// Re-evaluating a camera's option ranges when a setting changes: 200 range records over 20
// target settings, each under a two-test condition, re-evaluated as the source setting steps
// through its ten values (each step narrows all 20 targets to another list).

#include "CameraDefinition.h"
#include "CameraSettingFacts.h"
#include "CameraSettingRules.h"
#include "Fact.h"
#include "FactMetaData.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>

namespace bench_CameraSettingRules_detail {

// Builds a camera definition in memory, turns its parameters into facts and loads the rules from
// both, then times how long the rules take to react to one changed fact. The XML generator and the
// benchmark share the two constants below, so the number of loaded ranges can be checked against
// their product before timing starts. Parsing, fact creation and loading stay outside the measured
// loop.
constexpr int kSourceValues = 10;
constexpr int kTargets = 20;

QByteArray rangesDefinition()
{
    QByteArray xml = R"(<?xml version="1.0"?><mavlinkcamera><definition version="1"><model>Bench</model><vendor>Aerivon</vendor></definition><parameters>)";
    xml += R"(<parameter name="CAM_MODE" type="uint32" default="0"><description>Mode</description></parameter>)";
    xml += R"(<parameter name="CAM_EV" type="float" default="0.5" decimalPlaces="1"><description>EV</description></parameter>)";
    xml += R"(<parameter name="CAM_SOURCE" type="uint32" default="0"><description>Source</description><options>)";
    for (int v = 0; v < kSourceValues; v++) {
        xml += QStringLiteral(R"(<option name="Value %1" value="%1"><parameterranges>)").arg(v).toUtf8();
        for (int t = 0; t < kTargets; t++) {
            // The declared defaults, 0 for CAM_MODE and 0.5 for CAM_EV, satisfy both tests. The
            // benchmark changes neither fact afterwards.
            xml += QStringLiteral(R"(<parameterrange parameter="CAM_T%1" condition="CAM_MODE=0 AND CAM_EV!=0">)").arg(t).toUtf8();
            // Value v allows options 0 to v % 4: value 2 gives three options, value 3 gives four
            // and value 4 one again. Neighbouring values never give the same list, nor does the
            // wrap from 9 (two options) to 0 (one).
            for (int o = 0; o <= v % 4; o++) {
                xml += QStringLiteral(R"(<roption name="Option %1" value="%1"/>)").arg(o).toUtf8();
            }
            xml += "</parameterrange>";
        }
        xml += "</parameterranges></option>";
    }
    xml += "</options></parameter>";
    for (int t = 0; t < kTargets; t++) {
        xml += QStringLiteral(R"(<parameter name="CAM_T%1" type="uint32" default="0"><description>Target</description><options>)").arg(t).toUtf8();
        for (int o = 0; o < 8; o++) {
            xml += QStringLiteral(R"(<option name="Option %1" value="%1"/>)").arg(o).toUtf8();
        }
        xml += "</options></parameter>";
    }
    xml += "</parameters></mavlinkcamera>";
    return xml;
}

} // namespace bench_CameraSettingRules_detail

static void BM_UpdateRanges200(benchmark::State &state)
{
    using namespace bench_CameraSettingRules_detail;
    CameraDefinition definition;
    if (!definition.parse(rangesDefinition())) {
        state.SkipWithError("definition not read");
        return;
    }
    QObject owner;
    QHash<QString, Fact *> facts;
    for (const CameraDefinition::Parameter &parameter : definition.parameters()) {
        FactMetaData *metaData = CameraSettingFacts::makeMetaData(parameter, &owner);
        facts.insert(parameter.name, CameraSettingFacts::makeFact(100, parameter.name, metaData, &owner));
    }
    CameraSettingRules rules;
    rules.load(definition.parameters(), facts);
    // Anything but 10 * 20 = 200 ranges means the rules hold a different workload, and the timing
    // would not be comparable.
    if (rules.ranges().count() != kSourceValues * kTargets) {
        state.SkipWithError("ranges not loaded");
        return;
    }
    Fact *source = facts.value(QStringLiteral("CAM_SOURCE"));
    uint value = 0;
    for (auto _ : state) {
        // The first pass sets 1, and 9 wraps to 0, so the source gets a new value on every
        // iteration.
        value = (value + 1) % kSourceValues;
        source->containerSetRawValue(value);
        rules.updateRanges(source);
    }
    state.counters["ranges"] = double(rules.ranges().count());
}
BENCHMARK(BM_UpdateRanges200)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
