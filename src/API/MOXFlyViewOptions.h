#pragma once

#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(MOXFlyViewOptionsLog)

class MOXOptions;

/// Switches of the fly view: guided-action bar buttons, instrument panel, map scale and the
/// multi-vehicle list. Every switch is a virtual accessor; a build changes one by overriding it.
/// The object has no parent: its owning MOXOptions deletes it.
class MOXFlyViewOptions : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(bool showMultiVehicleList READ showMultiVehicleList CONSTANT)
    Q_PROPERTY(bool showInstrumentPanel READ showInstrumentPanel CONSTANT)
    Q_PROPERTY(bool showMapScale READ showMapScale CONSTANT)
    Q_PROPERTY(bool guidedBarShowEmergencyStop READ guidedBarShowEmergencyStop NOTIFY guidedBarShowEmergencyStopChanged)
    Q_PROPERTY(bool guidedBarShowOrbit READ guidedBarShowOrbit NOTIFY guidedBarShowOrbitChanged)
    Q_PROPERTY(bool guidedBarShowROI READ guidedBarShowROI NOTIFY guidedBarShowROIChanged)

public:
    explicit MOXFlyViewOptions(MOXOptions *options);
    ~MOXFlyViewOptions() override;

    virtual bool showMultiVehicleList() const { return true; }
    virtual bool showMapScale() const { return true; }
    virtual bool showInstrumentPanel() const { return true; }
    virtual bool guidedBarShowEmergencyStop() const { return true; }
    virtual bool guidedBarShowOrbit() const { return true; }
    virtual bool guidedBarShowROI() const { return true; }

    MOXOptions *options() const { return _options; }

signals:
    void guidedBarShowEmergencyStopChanged(bool show);
    void guidedBarShowOrbitChanged(bool show);
    void guidedBarShowROIChanged(bool show);

protected:
    MOXOptions *_options = nullptr;
};
