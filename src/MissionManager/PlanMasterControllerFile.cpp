// Plan files: the JSON document of one plan ("fileType" "Plan", version 1, with the sections
// "mission", "geoFence" and "rallyPoints") and legacy text missions. A file is read and checked
// whole before the plan changes; it is written through a temporary file that replaces the old
// one only once everything is on disk.

#include "PlanMasterController.h"

#include <memory>

#include "ComplexMissionItem.h"
#include "GeoFenceController.h"
#include "MOXAppMessage.h"
#include "MOXCompression.h"
#include "MOXCorePlugin.h"
#include "MissionController.h"
#include "PlanFileReader.h"
#include "PlanKmlDocument.h"
#include "QmlObjectListModel.h"
#include "MissionItem.h"
#include "RallyPointController.h"
#include "Vehicle.h"
#include "VisualMissionItem.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QFutureWatcher>
#include <QtCore/QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

namespace PlanMasterControllerFileDetail {

// A plan file's bytes as a worker thread read them: the checked plan, or the message.
struct ReadPlan
{
    std::shared_ptr<PlanFileData> data;
    QString errorString;
};

// What the user is told about plan files also goes to the log.
void showPlanMessage(const QString &text)
{
    qCWarning(PlanMasterControllerLog).noquote() << text;
    MOX::showAppMessage(text);
}

} // namespace PlanMasterControllerFileDetail

using namespace PlanMasterControllerFileDetail;

QJsonDocument PlanMasterController::saveToJson() const
{
    auto *self = const_cast<PlanMasterController *>(this);
    MOXCorePlugin *plugin = MOXCorePlugin::instance();
    QJsonObject plan;
    if (plugin) {
        plugin->beforePlanSave(self, plan);
    }
    plan[QStringLiteral("groundStation")] = QStringLiteral("Aerivon");
    plan[QStringLiteral("fileType")] = QStringLiteral("Plan");
    plan[QStringLiteral("version")] = PlanFileReader::planFileVersion;
    QJsonObject mission;
    if (plugin) {
        plugin->beforeMissionSave(self, mission);
    }
    _missionController->save(mission);
    if (plugin) {
        plugin->afterMissionSave(self, mission);
    }
    QJsonObject geoFence;
    _geoFenceController->save(geoFence);
    QJsonObject rallyPoints;
    _rallyPointController->save(rallyPoints);
    plan[QStringLiteral("mission")] = mission;
    plan[QStringLiteral("geoFence")] = geoFence;
    plan[QStringLiteral("rallyPoints")] = rallyPoints;
    if (plugin) {
        plugin->afterPlanSave(self, plan);
    }
    return QJsonDocument(plan);
}

bool PlanMasterController::saveToFile(const QString &filename)
{
    // A plan being taken in from the vehicle is completed first.
    _missionController->finishTakingIn();
    if (filename.isEmpty()) {
        return false;
    }
    QString target = filename;
    if (!QFileInfo(filename).fileName().contains(QLatin1Char('.'))) {
        target += QLatin1Char('.') + fileExtension();
    }
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        showPlanMessage(tr("Plan save error %1 : %2").arg(filename, file.errorString()));
        return false;
    }
    const QByteArray bytes = saveToJson().toJson(QJsonDocument::Indented);
    if ((file.write(bytes) != bytes.size()) || !file.commit()) {
        // The previous file stays as it was: only a complete temporary file replaces it.
        showPlanMessage(tr("Plan save error %1 : %2").arg(filename, file.errorString()));
        file.cancelWriting();
        return false;
    }
    _setCurrentPlanFile(target);
    _setDirtyForSave(false);
    return true;
}

bool PlanMasterController::saveToKml(const QString &filename)
{
    // A plan being taken in from the vehicle is completed first.
    _missionController->finishTakingIn();
    if (filename.isEmpty()) {
        return false;
    }
    QString target = filename;
    if (!QFileInfo(filename).fileName().contains(QLatin1Char('.'))) {
        target += QLatin1Char('.') + kmlFileExtension();
    }
    PlanKmlDocument kml(tr("%1 Plan KML").arg(QCoreApplication::applicationName()));
    QObject scratch;
    QList<MissionItem *> items;
    if (_missionController->containsItems()) {
        _missionController->convertToMissionItems(items, &scratch);
    }
    kml.addMissionPlacemarks(_controllerVehicle, items);
    // Patterns add their areas after the mission, in mission order.
    QmlObjectListModel *visualItems = _missionController->visualItems();
    for (int i = 0; i < visualItems->count(); i++) {
        if (const auto *complex = qobject_cast<const ComplexMissionItem *>(visualItems->get(i))) {
            complex->writeKMLVisuals(kml);
        }
    }
    const QByteArray bytes = kml.toByteArray(1);

    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text) || (file.write(bytes) != bytes.size()) || !file.commit()) {
        showPlanMessage(tr("KML save error %1 : %2").arg(filename, file.errorString()));
        file.cancelWriting();
        return false;
    }
    return true;
}

bool PlanMasterController::saveToCurrent()
{
    return !_currentPlanFile.isEmpty() && saveToFile(_currentPlanFile);
}

bool PlanMasterController::_readPlanBytes(const QByteArray &bytes, PlanFileData &data, QString &errorString)
{
    QByteArray json = bytes;
    if (MOXCompression::isCompressionFormat(MOXCompression::detectFormatFromData(bytes))) {
        json = MOXCompression::decompressData(bytes, PlanFileReader::maxFileBytes);
        if (json.isEmpty()) {
            errorString = tr("The compressed plan file could not be read or is larger than %1 MB.").arg(PlanFileReader::maxFileBytes / (1024 * 1024));
            return false;
        }
    }
    return PlanFileReader::read(json, data, errorString);
}

bool PlanMasterController::loadFromBytes(const QByteArray &bytes, QString &errorString, const LoadFinished &finished)
{
    // A plan being taken in from the vehicle is completed first.
    _missionController->finishTakingIn();
    auto data = std::make_shared<PlanFileData>();
    if (!_readPlanBytes(bytes, *data, errorString)) {
        return false;
    }
    return _takeReadPlan(data, errorString, finished);
}

void PlanMasterController::_readPlanInBackground(const QByteArray &bytes, const LoadFinished &taken, const LoadFinished &replaced)
{
    // As for bytes read here: a plan being taken in from the vehicle is completed first, and a
    // build under way would replace this plan when done.
    _missionController->finishTakingIn();
    _missionController->cancelBuilding();
    const quint64 cancellations = _missionController->buildCancellations();
    auto *watcher = new QFutureWatcher<PlanMasterControllerFileDetail::ReadPlan>(this);
    (void) connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, cancellations, taken, replaced]() {
        watcher->deleteLater();
        const PlanMasterControllerFileDetail::ReadPlan read = watcher->result();
        if (_missionController->buildCancellations() != cancellations) {
            // The plan was replaced (or another build started) while the file was read: that
            // one stays, and this file is not reported as failed.
            qCDebug(PlanMasterControllerLog) << "a plan file read in the background was overtaken by another plan";
            if (replaced) {
                replaced(false, QString());
            }
            return;
        }
        QString errorString = read.errorString;
        if (!read.data || !_takeReadPlan(read.data, errorString, taken)) {
            taken(false, errorString);
        }
    });
    watcher->setFuture(QtConcurrent::run([bytes]() {
        PlanMasterControllerFileDetail::ReadPlan read;
        read.data = std::make_shared<PlanFileData>();
        if (!_readPlanBytes(bytes, *read.data, read.errorString)) {
            read.data.reset();
        }
        return read;
    }));
}

bool PlanMasterController::_takeReadPlan(const std::shared_ptr<PlanFileData> &data, QString &errorString, const LoadFinished &finished)
{
    // The items are built for the file's firmware and vehicle; the controller vehicle goes back
    // to what it was when they cannot be built.
    Vehicle *vehicle = _controllerVehicle;
    const int previousFirmware = vehicle->firmwareType();
    const int previousVehicleType = vehicle->vehicleType();
    vehicle->stopTrackingFirmwareVehicleTypeChanges();
    vehicle->setOfflineEditingTypes(data->firmwareType, (data->vehicleType >= 0) ? data->vehicleType : previousVehicleType);
    const auto restoreTypes = [vehicle, previousFirmware, previousVehicleType]() {
        vehicle->setOfflineEditingTypes(previousFirmware, previousVehicleType);
    };

    if (finished && (data->itemCount > MissionController::stepwiseItemCount)) {
        // A large mission is built a few items at a time; the plan changes when all are built.
        _missionController->buildFromJsonInSteps(data->mission, [this, data, restoreTypes, finished](const QList<VisualMissionItem *> &items,
                                                                                                     const QString &missionError) {
            if (items.isEmpty()) {
                restoreTypes();
                finished(false, tr("Mission: %1").arg(missionError));
                return;
            }
            // Built in steps: the items are connected to the controller already, and are taken
            // into the plan and its views over several passes as well.
            _missionController->adoptVisualItemsInStages(items, [this, data, finished](bool editedMeanwhile) {
                _applyLoadedPlanBesideMission(*data);
                finished(true, QString());
                // The file's plan is clean; an edit made while it was taken in stays.
                if (editedMeanwhile) {
                    _missionController->setDirty(false);
                    _missionController->setDirty(true);
                }
            });
        });
        return true;
    }

    _missionController->cancelBuilding();
    QString missionError;
    const QList<VisualMissionItem *> items = _missionController->buildFromJson(data->mission, missionError);
    if (items.isEmpty()) {
        restoreTypes();
        errorString = tr("Mission: %1").arg(missionError);
        return false;
    }
    _applyLoadedPlan(*data, items, false);
    if (finished) {
        finished(true, QString());
    }
    return true;
}

void PlanMasterController::_applyLoadedPlan(const PlanFileData &data, const QList<VisualMissionItem *> &items, bool initialised)
{
    // Everything has been read: the plan changes now, all at once.
    _dirtyUpdateGuard = true;
    _missionController->adoptVisualItems(items, initialised);
    _applyLoadedPlanBesideMission(data);
}

void PlanMasterController::_applyLoadedPlanBesideMission(const PlanFileData &data)
{
    _dirtyUpdateGuard = true;
    if (data.mission.contains(QStringLiteral("globalPlanAltitudeMode"))) {
        _missionController->setGlobalAltitudeFrame(data.mission.value(QStringLiteral("globalPlanAltitudeMode")).toInt());
    } else {
        _missionController->setGlobalAltitudeFrame(MOXAltitudeFrame::AltitudeFrameMixed);
    }
    _geoFenceController->setData(data.geoFence);
    _rallyPointController->setPointEntries(data.rallyPoints);
    _dirtyUpdateGuard = false;
    if (MOXCorePlugin *plugin = MOXCorePlugin::instance()) {
        plugin->afterPlanLoad(this, data.root);
    }
    if (!data.warnings.isEmpty()) {
        showPlanMessage(data.warnings.join(QLatin1Char('\n')));
    }
}

bool PlanMasterController::importKmlFromFile(const QString &filename)
{
    // A plan being taken in from the vehicle is completed first.
    _missionController->finishTakingIn();
    if (_flyView || syncInProgress()) {
        MOX::showAppMessage(tr("Open Plan View and finish the current transfer before importing a KML route."));
        return false;
    }
    QString errorString;
    if (!_missionController->importKmlRoute(filename, errorString)) {
        MOX::showAppMessage(tr("KML route import failed. %1").arg(errorString));
        return false;
    }
    _setCurrentPlanFile(QString());
    _setDirtyFlags(true, true);
    return true;
}

bool PlanMasterController::loadFromFile(const QString &filename)
{
    return loadFromFileThen(filename, [this](bool ok, const QString &) { emit fileLoadFinished(ok); });
}

bool PlanMasterController::loadFromFileThen(const QString &filename, const LoadFinished &finished)
{
    // A file replaces a vehicle's plan still being taken in.
    _showingVehiclePlan = false;
    // Every outcome reaches `finished` exactly once: at once, or after a build in steps.
    const auto report = [&finished](bool ok) {
        if (finished) {
            finished(ok, QString());
        }
        return ok;
    };
    if (filename.isEmpty()) {
        return report(false);
    }
    // The name is held by value: a large plan reports its outcome after this call returned.
    const auto fail = [this, filename](const QString &text) {
        showPlanMessage(tr("Error loading Plan file (%1). %2").arg(filename, text));
    };
    const QFileInfo info(filename);
    if (info.suffix().compare(QLatin1String("kml"), Qt::CaseInsensitive) == 0) {
        return report(importKmlFromFile(filename));
    }
    QFile file(filename);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(file.errorString() + QLatin1Char(' ') + filename);
        return report(false);
    }
    if (file.size() > PlanFileReader::maxFileBytes) {
        fail(tr("The plan file is larger than %1 MB.").arg(PlanFileReader::maxFileBytes / (1024 * 1024)));
        return report(false);
    }
    const QByteArray bytes = file.read(PlanFileReader::maxFileBytes + 1);
    QString errorString;
    const QString suffix = info.suffix();
    if ((suffix == QLatin1String("waypoints")) || (suffix == QLatin1String("txt"))) {
        const QList<VisualMissionItem *> items = _missionController->buildFromText(QString::fromUtf8(bytes), errorString);
        if (items.isEmpty()) {
            fail(tr("Mission: %1").arg(errorString));
            return report(false);
        }
        _missionController->cancelBuilding();
        _dirtyUpdateGuard = true;
        _missionController->adoptVisualItems(items);
        _missionController->setGlobalAltitudeFrame(MOXAltitudeFrame::AltitudeFrameMixed);
        _dirtyUpdateGuard = false;
    } else {
        // A large plan is taken when all its items are built (finished then runs later).
        const QString planFile = info.absoluteDir().filePath(info.completeBaseName() + QLatin1Char('.') + fileExtension());
        const auto taken = [this, fail, planFile, finished](bool ok, const QString &text) {
            if (ok) {
                _setCurrentPlanFile(planFile);
                _setDirtyFlags(false, true);
            } else {
                fail(text);
            }
            if (finished) {
                finished(ok, text);
            }
        };
        if (bytes.size() >= backgroundReadBytes) {
            // Checked on a worker thread; the outcome comes as for a large mission's build.
            _readPlanInBackground(bytes, taken, finished);
            return true;
        }
        if (!loadFromBytes(bytes, errorString, taken)) {
            fail(errorString);
            return report(false);
        }
        return true;
    }
    _setCurrentPlanFile(info.absoluteDir().filePath(info.completeBaseName() + QLatin1Char('.') + fileExtension()));
    _setDirtyFlags(false, true);
    return report(true);
}
