/*
 * Fills the model of selectable frame classes and fetches a frame's parameter file in two
 * downloads: the first brings a JSON description with the file's address, the second the file
 * itself. loadParameters() raises the downloading flag, which stays up across both steps and
 * blocks another request until _fail() or the parsed result lowers it. The parsed lines then wait
 * in _pendingChanges until they are applied or discarded. Both completion handlers remove their
 * downloaded file on the way out.
 */
#include "APMAirframeComponentController.h"

#include "APMFrameClass.h"
#include "ArduCopterFirmwarePlugin.h"
#include "ArduRoverFirmwarePlugin.h"
#include "Fact.h"
#include "FactMetaData.h"
#include "MOXApplication.h"
#include "MOXFileDownload.h"
#include "ParameterManager.h"
#include "QmlObjectListModel.h"
#include "Vehicle.h"

#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QScopeGuard>
#include <QtGui/QGuiApplication>

MOX_LOGGING_CATEGORY(APMAirframeComponentControllerLog, "AutoPilotPlugins.APMAirframeComponentController")

namespace {
QString &contentsBase()
{
    // One string for the whole process: a new address set through the reference holds for all
    // controllers, including those already built.
    static QString base = QLatin1String(APMAirframeComponentController::defaultContentsBaseUrl);
    return base;
}
} // namespace

QString APMAirframeComponentController::contentsBaseUrl()
{
    return contentsBase();
}

void APMAirframeComponentController::setContentsBaseUrl(const QString &url)
{
    // An empty address restores the default. loadParameters() appends the file name as it is, so
    // the address has to end in a slash.
    contentsBase() = url.isEmpty() ? QLatin1String(defaultContentsBaseUrl) : url;
}

APMAirframeComponentController::APMAirframeComponentController(QObject *parent)
    : FactPanelController(parent)
    , _frameClassModel(new QmlObjectListModel(this))
{
    // Both facts stay null when the vehicle lacks the parameter. They are looked up before the
    // model is filled, which reads the one and hands the other to its entries.
    if (parameterExists(-1, QStringLiteral("FRAME_CLASS"))) {
        _frameClassFact = getParameterFact(-1, QStringLiteral("FRAME_CLASS"));
    }
    if (parameterExists(-1, QStringLiteral("FRAME_TYPE"))) {
        _frameTypeFact = getParameterFact(-1, QStringLiteral("FRAME_TYPE"));
    }
    _fillFrameClassModel();
}

APMAirframeComponentController::~APMAirframeComponentController()
{
    // Gives back the wait cursor when the controller goes away in the middle of a download; the
    // override belongs to the application and would otherwise outlive it.
    _setDownloading(false);
}

void APMAirframeComponentController::_fillFrameClassModel()
{
    FirmwarePlugin *plugin = _vehicle ? _vehicle->firmwarePlugin() : nullptr;
    if (!_frameClassFact || !plugin) {
        return;
    }
    const bool copter = qobject_cast<ArduCopterFirmwarePlugin *>(plugin) != nullptr;
    const bool rover = qobject_cast<ArduRoverFirmwarePlugin *>(plugin) != nullptr;
    // For other firmware the model stays empty.
    if (!copter && !rover) {
        return;
    }
    const QStringList strings = _frameClassFact->enumStrings();
    const QVariantList values = _frameClassFact->enumValues();
    // The first enum entry is left out, and the shorter list sets the end: with 5 strings and 4
    // values, indexes 1 to 3 are used.
    for (int i = 1; i < strings.size() && i < values.size(); ++i) {
        const int frameClass = values[i].toInt();
        if (copter && frameClass == 6) {
            continue;
        }
        _frameClassModel->append(new APMFrameClass(strings[i], copter, frameClass, _frameTypeFact, _frameClassModel));
    }
}

void APMAirframeComponentController::_setDownloading(bool downloading)
{
    // Override cursors are stacked, so each push needs exactly one pop. Returning early on an
    // unchanged flag keeps them paired, however often false is asked for.
    if (_downloading == downloading) {
        return;
    }
    _downloading = downloading;
    // Under a plain QCoreApplication there is no cursor to change, but the flag and its signal
    // work the same.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        if (downloading) {
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        } else {
            QGuiApplication::restoreOverrideCursor();
        }
    }
    emit downloadingChanged();
}

void APMAirframeComponentController::_fail(const QString &message)
{
    // One failure, one message: showAppMessage() already writes what the operator is told to the
    // log, so it is not logged here a second time (the technical detail, where there is any, is
    // logged where the failure is found).
    MOX::showAppMessage(message);
    _setDownloading(false);
}

MOXFileDownload *APMAirframeComponentController::_startDownload(const QString &url,
                                                                void (APMAirframeComponentController::*done)(bool, const QString &, const QString &),
                                                                const QString &failedToStart)
{
    // One object per request, owned by the controller. deleteLater() leaves the deletion to the
    // event loop, so the object still exists while it emits finished and the handler runs.
    auto *download = new MOXFileDownload(this);
    (void) connect(download, &MOXFileDownload::finished, download, &QObject::deleteLater);
    (void) connect(download, &MOXFileDownload::finished, this, done);
    if (!download->start(url)) {
        // The failedToStart text carries a %1 for the reason, which is read from the download
        // before it is given up.
        _fail(failedToStart.arg(download->errorString()));
        download->deleteLater();
        return nullptr;
    }
    return download;
}

void APMAirframeComponentController::loadParameters(const QString &paramFile)
{
    // One request at a time: _contentsUrl and _pendingChanges hold the state of a single fetch,
    // and a second one would overwrite them under the first.
    if (_downloading) {
        return;
    }
    // Done before the name is checked, so after a refused name there are no changes of an earlier
    // file left to apply.
    discardParameterChanges();
    // The file name is a path inside the frame-parameter folder: nothing that climbs out of it.
    if (paramFile.isEmpty() || paramFile.contains(QLatin1String("..")) || paramFile.startsWith(QLatin1Char('/'))
        || paramFile.contains(QLatin1Char('\\')) || paramFile.contains(QLatin1Char('?')) || paramFile.contains(QLatin1Char('#'))) {
        // The name becomes part of an address, where a '?' or '#' would begin a query or fragment.
        // "Sub/x.param" passes, "../x.param" does not.
        MOX::showAppMessage(tr("Param file name not allowed: %1").arg(paramFile));
        return;
    }
    // Raised before the start, since a download that cannot start lowers it again through _fail().
    _setDownloading(true);
    // Kept beyond this call: the address in the answer is later compared with this one's scheme
    // and host.
    _contentsUrl = QUrl(contentsBaseUrl() + paramFile);
    (void) _startDownload(_contentsUrl.toString(), &APMAirframeComponentController::_githubJsonDownloadComplete,
                          tr("Param file github json download failed to start: %1"));
}

void APMAirframeComponentController::_githubJsonDownloadComplete(bool success, const QString &localFile, const QString &errorMsg)
{
    // The downloaded answer is read once here: it is not left in the temporary folder.
    const auto removeDownload = qScopeGuard([&localFile]() { _removeDownloadedFile(localFile); });
    if (!success) {
        _fail(tr("Param file github json download failed: %1").arg(errorMsg.isEmpty() ? tr("unknown error") : errorMsg));
        return;
    }
    // Declared after the scope guard and so closed before the guard removes the file; some
    // platforms refuse to delete an open one.
    QFile jsonFile(localFile);
    if (!jsonFile.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qCWarning(APMAirframeComponentControllerLog) << "Unable to open github json file" << localFile << jsonFile.errorString();
        _fail(tr("Param file github json download failed: %1").arg(jsonFile.errorString()));
        return;
    }
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(jsonFile.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        // Well-formed JSON such as [1] gives no parse error, so it needs a reason of its own.
        const QString reason = parseError.error != QJsonParseError::NoError ? parseError.errorString() : tr("not a JSON object");
        qCWarning(APMAirframeComponentControllerLog) << "Unable to open json document" << localFile << reason;
        _fail(tr("Param file github json download failed: %1").arg(reason));
        return;
    }
    // A missing or non-string entry gives an empty address, which is not valid and is refused
    // below.
    const QUrl downloadUrl(document.object().value(QLatin1String("download_url")).toString());
    if (!downloadUrlTrusted(downloadUrl, _contentsUrl)) {
        _fail(tr("Param file download refused: the address %1 is not on the parameter file service").arg(downloadUrl.toString()));
        return;
    }
    (void) _startDownload(downloadUrl.toString(), &APMAirframeComponentController::_paramFileDownloadComplete,
                          tr("Param file download failed to start: %1"));
}

void APMAirframeComponentController::_paramFileDownloadComplete(bool success, const QString &localFile, const QString &errorMsg)
{
    const auto removeDownload = qScopeGuard([&localFile]() { _removeDownloadedFile(localFile); });
    if (!success) {
        _fail(tr("Param file download failed: %1").arg(errorMsg.isEmpty() ? tr("unknown error") : errorMsg));
        return;
    }
    // Reads the file in full and closes it before returning, ahead of the guard's removal.
    _loadParametersFromDownloadFile(localFile);
}

void APMAirframeComponentController::_removeDownloadedFile(const QString &localFile)
{
    if (!localFile.isEmpty() && QFile::exists(localFile) && !QFile::remove(localFile)) {
        qCWarning(APMAirframeComponentControllerLog) << "Unable to remove downloaded file" << localFile;
    }
}

bool APMAirframeComponentController::downloadUrlTrusted(const QUrl &downloadUrl, const QUrl &contentsUrl)
{
    // A relative address such as "/a/x.param" fails here, as does one with a user part before the
    // host.
    if (!downloadUrl.isValid() || downloadUrl.isRelative() || downloadUrl.host().isEmpty() || !downloadUrl.userInfo().isEmpty()) {
        return false;
    }
    // An answer fetched over https thus cannot lead on to a plain http address.
    if (downloadUrl.scheme() != contentsUrl.scheme()) {
        return false;
    }
    // Whole host names are compared, not their endings: a subdomain of an accepted host does not
    // match.
    const QString host = downloadUrl.host().toLower();
    return host == contentsUrl.host().toLower() || host == QLatin1String(rawContentHost);
}

QList<APMAirframeComponentController::ParameterChange> APMAirframeComponentController::parseParameterFile(
    const QByteArray &contents, const std::function<Fact *(const QString &)> &factFor)
{
    QList<ParameterChange> changes;
    for (const QByteArray &rawLine : contents.split('\n')) {
        // trimmed() also takes off the carriage return of a CRLF line.
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) {
            continue;
        }
        // "FRAME_CLASS, 2" gives the name FRAME_CLASS and the value "2"; fields after the second
        // are ignored.
        const QStringList parts = line.split(QLatin1Char(','));
        Fact *fact = factFor(parts.first().trimmed());
        // A name that factFor does not know leaves no entry, whereas a known name with a bad value
        // is kept with its error, so that it can be shown.
        if (!fact) {
            continue;
        }
        ParameterChange change;
        change.name = fact->name();
        change.currentValue = fact->rawValueString();
        if (parts.size() < 2 || parts.at(1).trimmed().isEmpty()) {
            change.error = tr("no value");
        } else {
            change.newValue = parts.at(1).trimmed();
            QVariant typed;
            QString error;
            // Only the verdict is used here: the change keeps the text, and the typed value is
            // worked out again when it is applied. A fact without metadata counts as not valid.
            if (!fact->metaData() || !fact->metaData()->convertAndValidateRaw(change.newValue, false, typed, error)) {
                change.error = error.isEmpty() ? tr("not a valid value") : error;
            }
        }
        changes.append(change);
    }
    return changes;
}

void APMAirframeComponentController::_loadParametersFromDownloadFile(const QString &localFile)
{
    QFile file(localFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qCWarning(APMAirframeComponentControllerLog) << "Unable to open downloaded parameter file" << localFile << file.errorString();
        _fail(tr("Param file download failed: %1").arg(file.errorString()));
        return;
    }
    _pendingChanges = parseParameterFile(file.readAll(), [this](const QString &name) -> Fact * {
        return !name.isEmpty() && parameterExists(-1, name) ? getParameterFact(-1, name) : nullptr;
    });
    // Lowered before the signals, so a handler may already ask for another file. Both signals go
    // out even when no line matched, with an empty list.
    _setDownloading(false);
    emit pendingChangesChanged();
    emit parameterChangesReady();
}

QVariantList APMAirframeComponentController::pendingChanges() const
{
    QVariantList list;
    for (const ParameterChange &change : _pendingChanges) {
        list.append(QVariantMap{{QStringLiteral("name"), change.name},
                                {QStringLiteral("currentValue"), change.currentValue},
                                {QStringLiteral("newValue"), change.newValue},
                                {QStringLiteral("error"), change.error}});
    }
    return list;
}

void APMAirframeComponentController::applyParameterChanges()
{
    if (_pendingChanges.isEmpty()) {
        return;
    }
    for (const ParameterChange &change : std::as_const(_pendingChanges)) {
        // The list may have waited a while for confirmation, so the parameter is looked up and the
        // value checked once more instead of relying on the parsing.
        if (!change.error.isEmpty() || !parameterExists(-1, change.name)) {
            continue;
        }
        Fact *fact = getParameterFact(-1, change.name);
        QVariant typed;
        QString error;
        if (fact->metaData() && fact->metaData()->convertAndValidateRaw(change.newValue, false, typed, error)) {
            fact->setRawValue(typed);
        }
    }
    // Skipped entries go as well, so a second call finds nothing to write.
    _pendingChanges.clear();
    emit pendingChangesChanged();
    if (_vehicle && _vehicle->parameterManager()) {
        _vehicle->parameterManager()->refreshAllParameters();
    }
}

void APMAirframeComponentController::discardParameterChanges()
{
    if (!_pendingChanges.isEmpty()) {
        _pendingChanges.clear();
        emit pendingChangesChanged();
    }
}
