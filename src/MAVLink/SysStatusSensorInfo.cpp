/*
 * Mirrors the latest SYS_STATUS in _sensors, one entry per present bit. update() signals only when
 * an entry appears, changes or goes, so a repeated identical message costs no refresh. Both
 * getters walk the map through _forEachInDisplayOrder(), so position i means the same sensor in
 * both lists if no update() comes between the two calls.
 */
#include "SysStatusSensorInfo.h"
#include "MOXMAVLink.h"

SysStatusSensorInfo::SysStatusSensorInfo(QObject *parent)
    : QObject(parent)
{
}

void SysStatusSensorInfo::update(const mavlink_sys_status_t &sysStatus)
{
    bool changed = false;
    for (int bitIndex = 0; bitIndex < 32; ++bitIndex) {
        // An unsigned one keeps the shift defined up to bit 31; the resulting mask, not the bit
        // index, is the map key.
        const uint32_t bit = uint32_t(1) << bitIndex;
        const bool present = sysStatus.onboard_control_sensors_present & bit;
        const bool enabled = sysStatus.onboard_control_sensors_enabled & bit;
        const bool healthy = sysStatus.onboard_control_sensors_health & bit;
        const auto it = _sensors.find(bit);
        if (present) {
            if (it == _sensors.end()) {
                _sensors.emplace(bit, SensorInfo{enabled, healthy});
                changed = true;
            } else if (it->second.enabled != enabled || it->second.healthy != healthy) {
                it->second = SensorInfo{enabled, healthy};
                changed = true;
            }
        } else if (it != _sensors.end()) {
            _sensors.erase(it);
            changed = true;
        }
    }
    if (changed) {
        emit sensorInfoChanged();
    }
}

template<typename Visit>
void SysStatusSensorInfo::_forEachInDisplayOrder(Visit visit) const
{
    // Three passes group the entries; within a group the map gives ascending masks. With 1
    // healthy, 2 unhealthy and 4 disabled the visits are 2, 1, 4.
    for (const auto &[bit, info] : _sensors) {
        if (info.enabled && !info.healthy) {
            visit(bit, tr("Error"));
        }
    }
    for (const auto &[bit, info] : _sensors) {
        if (info.enabled && info.healthy) {
            visit(bit, tr("Normal"));
        }
    }
    for (const auto &[bit, info] : _sensors) {
        if (!info.enabled) {
            visit(bit, tr("Disabled"));
        }
    }
}

QStringList SysStatusSensorInfo::sensorNames() const
{
    QStringList names;
    _forEachInDisplayOrder([&names](uint32_t bit, const QString &) {
        names.append(MOXMAVLink::mavSysStatusSensorToString(static_cast<MAV_SYS_STATUS_SENSOR>(bit)));
    });
    return names;
}

QStringList SysStatusSensorInfo::sensorStatus() const
{
    QStringList states;
    _forEachInDisplayOrder([&states](uint32_t, const QString &state) { states.append(state); });
    return states;
}
