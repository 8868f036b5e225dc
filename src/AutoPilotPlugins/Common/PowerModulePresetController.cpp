/*
 * Loads the power module list from JSON and checks it from the outside in: the file, then the
 * array, then each entry. The work sits in a static function that takes the file name, so it runs
 * without a controller; the page's call only supplies the built-in path. Nothing is cached, so
 * each call reads the file again.
 */
#include "PowerModulePresetController.h"

#include "JsonParsing.h"

#include <QtCore/QJsonArray>

MOX_LOGGING_CATEGORY(PowerModulePresetControllerLog, "AutoPilotPlugins.PowerModulePresetController")

PowerModulePresetController::PowerModulePresetController(QObject *parent)
    : FactPanelController(parent)
{
}

QVariantList PowerModulePresetController::powerModulePresets() const
{
    return loadPresets(QLatin1String(presetsFile));
}

QVariantList PowerModulePresetController::loadPresets(const QString &fileName)
{
    int version = 0;
    QString error;
    const QJsonObject root = JsonParsing::openJsonFile(fileName, QStringLiteral("PowerModulePresets"), version, error);
    // An empty root object is the sign of failure here; the reason is in the error text filled by
    // the call above.
    if (root.isEmpty()) {
        qCCritical(PowerModulePresetControllerLog) << error;
        return {};
    }
    const QJsonValue modules = root.value(QLatin1String("powerModules"));
    if (!modules.isArray()) {
        qCCritical(PowerModulePresetControllerLog) << "Missing or invalid 'powerModules' array";
        return {};
    }
    static const QList<JsonParsing::KeyValidateInfo> keys = {
        {"name", QJsonValue::String, true},
        {"voltMult", QJsonValue::Double, true},
        {"ampPerVolt", QJsonValue::Double, true},
        {"ampOffset", QJsonValue::Double, true},
    };
    QVariantList presets;
    const QJsonArray array = modules.toArray();
    for (qsizetype i = 0; i < array.size(); ++i) {
        if (!array.at(i).isObject()) {
            qCCritical(PowerModulePresetControllerLog).noquote() << QStringLiteral("powerModules[%1] is not an object").arg(i);
            return {};
        }
        const QJsonObject module = array.at(i).toObject();
        // One bad entry drops the presets gathered so far as well, so the page gets the complete
        // list or none; the logged index counts from 0.
        if (!JsonParsing::validateKeysStrict(module, keys, error)) {
            qCCritical(PowerModulePresetControllerLog).noquote() << QStringLiteral("powerModules[%1]: %2").arg(i).arg(error);
            return {};
        }
        presets.append(module.toVariantMap());
    }
    return presets;
}
