/*
 * Builds the overlay line on a timer that the setting starts and stops. A change of vehicle or a
 * saved layout only marks the facts stale; the next tick reloads them, so several changes in
 * between cost one reload. Listeners hear of the text only when it differs.
 */
#include "VideoTelemetryOverlay.h"

#include "Fact.h"
#include "FactValueGrid.h"
#include "MultiVehicleManager.h"
#include "Vehicle.h"

MOX_LOGGING_CATEGORY(VideoTelemetryOverlayLog, "Video.VideoTelemetryOverlay")

namespace {

constexpr int refreshMs = 500;
constexpr QChar noBreakSpace{0x00A0};
constexpr QLatin1StringView itemSeparator{"    "};

} // namespace

VideoTelemetryOverlay::VideoTelemetryOverlay(Fact *showOverlay, QObject *parent)
    : QObject(parent)
{
    _timer.setInterval(refreshMs);
    (void) connect(&_timer, &QTimer::timeout, this, &VideoTelemetryOverlay::_update);
    if (showOverlay) {
        (void) connect(showOverlay, &Fact::rawValueChanged, this, [this](const QVariant &value) { setEnabled(value.toBool()); });
    }
    if (MultiVehicleManager *manager = MultiVehicleManager::instance()) {
        (void) connect(manager, &MultiVehicleManager::activeVehicleChanged, this, [this]() { _stale = true; });
    }
    (void) connect(FactValueGridLayouts::instance(), &FactValueGridLayouts::saved, this, [this](const QString &group) {
        if (group == TelemetryBarValues::settingsGroup) {
            _stale = true;
        }
    });
    // The signal reports later changes only, so the present value is applied here; a null setting
    // leaves the overlay off.
    setEnabled(showOverlay && showOverlay->rawValue().toBool());
}

void VideoTelemetryOverlay::setEnabled(bool enabled)
{
    if (enabled) {
        // Facts are reloaded at the first tick, which comes one interval after enabling.
        _stale = true;
        _timer.start();
        return;
    }
    _timer.stop();
    if (!_text.isEmpty()) {
        _text.clear();
        emit textChanged();
    }
}

QString VideoTelemetryOverlay::formatLine(const QList<TelemetryBarValues::LabeledValue> &values)
{
    QStringList items;
    items.reserve(values.size());
    for (const TelemetryBarValues::LabeledValue &value : values) {
        // Both arguments are filled in one call, so a "%2" inside a label is not taken for a
        // placeholder.
        QString item = QStringLiteral("%1: %2").arg(value.first, value.second.trimmed());
        items.append(item.replace(QLatin1Char(' '), noBreakSpace));
    }
    // The separator is added after the replacement and keeps its ordinary spaces, so the line can
    // still wrap between items.
    return items.join(itemSeparator);
}

void VideoTelemetryOverlay::_update()
{
    if (_stale) {
        _facts = TelemetryBarValues::loadFacts();
        _stale = false;
    }
    const auto values = TelemetryBarValues::collect(_facts);
    const QString text = values ? formatLine(*values) : QString();
    if (text != _text) {
        _text = text;
        emit textChanged();
    }
}
