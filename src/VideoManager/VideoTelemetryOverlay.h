#pragma once

#include <QtCore/QObject>
#include <QtCore/QTimer>

#include "MOXLoggingCategory.h"
#include "TelemetryBarValues.h"

MOX_DECLARE_LOGGING_CATEGORY(VideoTelemetryOverlayLog)

class Fact;

/// One line with the telemetry bar's values, refreshed twice a second while the overlay setting
/// is on; the video views show it as the video sink's subtitle. Spaces inside an item are
/// no-break spaces so that an item never wraps inside itself.
class VideoTelemetryOverlay : public QObject
{
    Q_OBJECT

public:
    /// `showOverlay` is the setting that switches the overlay on and off.
    explicit VideoTelemetryOverlay(Fact *showOverlay, QObject *parent = nullptr);

    QString text() const { return _text; }
    void setEnabled(bool enabled);

    /// The overlay line of labelled values.
    static QString formatLine(const QList<TelemetryBarValues::LabeledValue> &values);

signals:
    void textChanged();

private:
    void _update();

    QList<TelemetryBarValues::FactRef> _facts;
    bool _stale = true;
    QTimer _timer;
    QString _text;
};
