// The MAVLink inspector's costs on the GUI thread.
//
// BM_InspectorIntake: one received message taken in by the inspector, with 3 systems of 150 streams
// each already known (a fast telemetry link plus a companion computer). Each system has its first
// stream selected, as the page does, so a share of the messages is decoded. The counter
// "gui_percent_at_3000_per_s" is the share of one core that 3,000 messages a second take.
//
// BM_InspectorCharts: one second of 12 charted fields (two charts of six) fed at 200 Hz, with the
// 66 ms refreshes that push every line into its series, at a plot width of 600 and 3840 pixels on
// the shortest (5 s) time scale, where the buckets are narrowest. Runs on a manual clock, so the
// figure is the work alone.

#include "MAVLinkChartController.h"
#include "MAVLinkInspectorController.h"
#include "MOXMAVLinkMessage.h"
#include "MOXMAVLinkMessageField.h"
#include "MOXMAVLinkSystem.h"
#include "QmlObjectListModel.h"

#include <QtCharts/QLineSeries>
#include <QtWidgets/QApplication>

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace {

/// 150 distinct streams of a system: known messages with random payloads, some of them instance
/// streams (batteries, named values).
std::vector<mavlink_message_t> streamsOf(uint32_t sysId, std::mt19937 &random)
{
    std::vector<mavlink_message_t> streams;
    size_t count = 0;
    const mavlink_message_info_t *infos = mavlink_get_message_infos(&count);
    std::uniform_int_distribution<int> byte(0, 255);
    for (size_t i = 0; (i < count) && (streams.size() < 140); ++i) {
        const mavlink_msg_entry_t *entry = mavlink_get_msg_entry(infos[i].msgid);
        if (!entry || (infos[i].msgid == MAVLINK_MSG_ID_BATTERY_STATUS) || (infos[i].msgid == MAVLINK_MSG_ID_NAMED_VALUE_FLOAT)) {
            continue;
        }
        mavlink_message_t message{};
        message.sysid = sysId;
        message.compid = 1;
        message.msgid = infos[i].msgid;
        message.len = entry->max_msg_len;
        for (int b = 0; b < message.len; ++b) {
            _MAV_PAYLOAD_NON_CONST(&message)[b] = static_cast<char>(byte(random));
        }
        streams.push_back(message);
    }
    for (uint8_t id = 0; id < 4; ++id) {
        mavlink_message_t message{};
        uint16_t voltages[10] = {16000};
        uint16_t voltagesExt[4] = {};
        mavlink_msg_battery_status_pack_chan(sysId, 1, 0, &message, id, 0, 0, 2500, voltages, 1000, 500, 100, 80, 0, 1, voltagesExt, 0, 0);
        streams.push_back(message);
    }
    const char *names[] = {"rpm", "temp", "volt", "amps", "alt", "load"};
    for (const char *name : names) {
        char padded[10] = {};
        std::strncpy(padded, name, sizeof(padded));
        mavlink_message_t message{};
        mavlink_msg_named_value_float_pack_chan(sysId, 1, 0, &message, 10, padded, 1.0f);
        streams.push_back(message);
    }
    return streams;
}

void BM_InspectorIntake(benchmark::State &state)
{
    std::mt19937 random(47);
    MAVLinkInspectorController controller;
    std::vector<mavlink_message_t> traffic;
    for (uint32_t sysId = 1; sysId <= 3; ++sysId) {
        const std::vector<mavlink_message_t> streams = streamsOf(sysId, random);
        traffic.insert(traffic.end(), streams.begin(), streams.end());
    }
    std::shuffle(traffic.begin(), traffic.end(), random);
    for (const mavlink_message_t &message : traffic) {
        controller._receiveMessage(nullptr, message);
    }

    size_t next = 0;
    for (auto _ : state) {
        controller._receiveMessage(nullptr, traffic[next]);
        next = (next + 1 == traffic.size()) ? 0 : next + 1;
    }
    state.counters["streams"] = static_cast<double>(traffic.size());
    state.counters["ns_per_message"] = benchmark::Counter(static_cast<double>(state.iterations()) * 1e-9,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["gui_percent_at_3000_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()) / (3000.0 * 100.0),
                                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_InspectorIntake);

void BM_InspectorCharts(benchmark::State &state)
{
    const int plotWidth = static_cast<int>(state.range(0));
    double now = 1000.0;
    MAVLinkChartController::setClockForTesting([&now]() { return now; });

    MAVLinkInspectorController controller;
    mavlink_message_t imu{};
    mavlink_msg_highres_imu_pack_chan(1, 1, 0, &imu, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 0, 0);
    controller._receiveMessage(nullptr, imu);
    MOXMAVLinkMessage *message = static_cast<MOXMAVLinkSystem *>(controller.systems()->objectAt(0))->selectedMsg();

    MAVLinkChartController charts[2];
    std::vector<std::unique_ptr<QLineSeries>> series;
    for (int c = 0; c < 2; ++c) {
        charts[c].setInspectorController(&controller);
        charts[c].setChartIndex(c);
        charts[c].setPlotPixelWidth(plotWidth);
        for (int f = 0; f < 6; ++f) {
            // Fields 1..12: the floats after the time stamp.
            auto *field = static_cast<MOXMAVLinkMessageField *>(message->fields()->objectAt(1 + c * 6 + f));
            series.push_back(std::make_unique<QLineSeries>());
            charts[c].addSeries(field, series.back().get());
        }
    }

    std::mt19937 random(47);
    std::normal_distribution<float> noise(0.0f, 1.0f);
    auto runOneSecond = [&]() {
        double nextRefresh = now + MAVLinkChartController::refreshIntervalMs;
        for (int sample = 0; sample < 200; ++sample) {
            now += 5.0;
            mavlink_msg_highres_imu_pack_chan(1, 1, 0, &imu, 0, noise(random), noise(random), noise(random), noise(random), noise(random),
                                              noise(random), noise(random), noise(random), noise(random), noise(random), noise(random),
                                              noise(random), noise(random), 0, 0);
            controller._receiveMessage(nullptr, imu);
            if (now >= nextRefresh) {
                charts[0]._refreshSeries();
                charts[1]._refreshSeries();
                nextRefresh += MAVLinkChartController::refreshIntervalMs;
            }
        }
    };
    // Fill the window first: the lines are then as long as they get.
    for (int s = 0; s < 6; ++s) {
        runOneSecond();
    }
    for (auto _ : state) {
        runOneSecond();
    }
    state.counters["points_per_series"] = static_cast<double>(series.front()->count());
    state.counters["gui_percent"] = benchmark::Counter(static_cast<double>(state.iterations()) / 100.0,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    MAVLinkChartController::setClockForTesting({});
}
BENCHMARK(BM_InspectorCharts)->Arg(600)->Arg(3840)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
