// Joystick: the CPU cost of one axis cycle (settings reads, calibration of every stick, shaping
// and the button mask) and of one button cycle, the two things the polling thread does up to
// 200 times a second.

#include "Joystick.h"
#include "SettingsManager.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QSettings>

#include <benchmark/benchmark.h>

namespace bench_Joystick_detail {

// Times the joystick's axis and button cycles on a device without hardware, whose readings depend
// only on the index asked for, so each cycle sees the same input. Both benchmarks share one
// device, configured on first use, which is why main must set up the application and the settings
// before running them.
class BenchDevice : public Joystick
{
public:
    BenchDevice() : Joystick(QStringLiteral("Bench Stick"), 8, 32, 1) {}

protected:
    bool _open() override { return true; }
    void _close() override {}
    bool _update() override { return true; }
    bool _readButton(int button) override { return (button % 3) == 0; }
    // Spreads the axes over the signed 16-bit range: axis 0 gives -32768, axis 1 gives -24849,
    // axis 7 gives 22665.
    int _readAxis(int axis) override { return (axis * 7919) % 65535 - 32768; }
    bool _readHatDirection(int, int direction) override { return direction == 0; }
};

// Built on the first call and never deleted, so no destructor runs after the application object is
// gone.
BenchDevice &device()
{
    static BenchDevice *joystick = [] {
        auto *d = new BenchDevice;
        d->clearAxisFunctions();
        // Function f reads axis f, for 0 to 3, after any stored mapping is cleared.
        for (int f = 0; f < 4; ++f) {
            d->_setJoystickAxisForAxisFunction(Joystick::AxisFunction_t(f), f);
        }
        d->settings()->calibrated()->setRawValue(true);
        d->settings()->exponentialPct()->setRawValue(30);
        d->settings()->circleCorrection()->setRawValue(true);
        return d;
    }();
    return *joystick;
}

} // namespace bench_Joystick_detail

static void BM_AxisCycle(benchmark::State &state)
{
    auto &joystick = bench_Joystick_detail::device();
    for (auto _ : state) {
        auto frame = joystick.buildManualControlFrame(true, false);
        benchmark::DoNotOptimize(frame);
    }
}
BENCHMARK(BM_AxisCycle);

static void BM_ButtonStates(benchmark::State &state)
{
    auto &joystick = bench_Joystick_detail::device();
    for (auto _ : state) {
        joystick._updateButtonEventStates();
    }
}
BENCHMARK(BM_ButtonStates);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("DroviStationBench"));
    QCoreApplication::setApplicationName(QStringLiteral("bench_Joystick"));
    // Must precede the settings' init, since the default format applies only to QSettings objects
    // created afterwards.
    QSettings::setDefaultFormat(QSettings::IniFormat);
    SettingsManager::instance()->init();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
