#pragma once

// The page controller of the ArduPilot power page: a plain parameter controller that also offers
// the known power modules with their sensor scales, read from ":/json/PowerModulePresets.json".

#include "FactPanelController.h"

#include <QtCore/QVariantList>

MOX_DECLARE_LOGGING_CATEGORY(PowerModulePresetControllerLog)

class PowerModulePresetController : public FactPanelController
{
    Q_OBJECT
    QML_ELEMENT

public:
    static constexpr const char *presetsFile = ":/json/PowerModulePresets.json";

    explicit PowerModulePresetController(QObject *parent = nullptr);

    /// One map per preset ("name", "voltMult", "ampPerVolt", "ampOffset"), in file order; empty
    /// when the file or any one of its entries is malformed.
    Q_INVOKABLE QVariantList powerModulePresets() const;

    static QVariantList loadPresets(const QString &fileName);
};
