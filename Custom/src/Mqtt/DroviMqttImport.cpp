/*
 * Turns pasted text, a local file or a QR-code image into staged settings and a preview that tells
 * whether credentials are present, not what they are. Each prepare call first drops the previous
 * import through cancelImport; text and files then go straight to _parse, while an image is
 * decoded on the global thread pool and comes back in _imageTaskFinished. Every cancel raises
 * _importRequest, so a late image result no longer matches its number and is dropped. takeImport
 * hands the staged values out for the matching token and clears them.
 */
#include "DroviMqttImport.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QMetaProperty>
#include <QtCore/QStringDecoder>
#include <QtCore/QThreadPool>
#include <QtCore/QUuid>

#include "DroviMqttImportParser.h"

MOX_LOGGING_CATEGORY(DroviMqttImportLog, "Drovi.Mqtt.DroviMqttImport")

namespace {

// Looks texts up in the context "DroviMqttController", not under this class's name; translations
// are found only while both agree.
QString importText(const char *text)
{
    return QCoreApplication::translate("DroviMqttController", text);
}

QString importActiveMessage()
{
    return importText("Disconnect before importing connection settings.");
}

} // namespace

DroviMqttImport::DroviMqttImport(QObject *parent)
    : QObject(parent)
{
}

DroviMqttImport::~DroviMqttImport()
{
    // The worker shares ownership of the flag, so it can outlive this object. Nothing here waits
    // for it; the flag only asks it to stop.
    if (_importCancel) {
        _importCancel->store(true, std::memory_order_release);
    }
}

void DroviMqttImport::watchController(QObject *controller)
{
    QObject::disconnect(_controllerConnection);
    _controller = controller;
    _controllerWasActive = false;
    if (!controller) {
        return;
    }
    const QMetaObject *meta = controller->metaObject();
    const int propertyIndex = meta->indexOfProperty("active");
    if (propertyIndex < 0) {
        qCWarning(DroviMqttImportLog) << "the watched controller has no active property";
        return;
    }
    const QMetaProperty active = meta->property(propertyIndex);
    if (active.hasNotifySignal()) {
        // The notify signal is known only as a QMetaMethod, so the slot must be looked up the same
        // way. The name is a string: renaming the slot compiles but loses the connection.
        const QMetaMethod slot = metaObject()->method(metaObject()->indexOfSlot("_controllerChanged()"));
        _controllerConnection = QObject::connect(controller, active.notifySignal(), this, slot);
    }
    // Records the starting state, so the first notification is compared with the controller's real
    // value.
    _controllerWasActive = controllerActive();
}

bool DroviMqttImport::controllerActive() const
{
    return _controller && _controller->property("active").toBool();
}

void DroviMqttImport::_controllerChanged()
{
    const bool active = controllerActive();
    // Reacts only to the change from inactive to active; a signal repeated while still active does
    // nothing.
    if (active && !_controllerWasActive) {
        // A connection being started takes whatever the form holds; a preview left open is stale.
        cancelImport();
    }
    _controllerWasActive = active;
}

QString DroviMqttImport::importRequestId() const
{
    return QString::number(_importRequest);
}

// Lets a caller cancel just the import it knows: once request 5 has been replaced by 6, cancelling
// "5" has no effect.
void DroviMqttImport::cancelImportRequest(const QString &requestId)
{
    if (requestId == importRequestId()) {
        cancelImport();
    }
}

void DroviMqttImport::cancelImport()
{
    // Raised even when nothing is staged, because an image may still be decoding: a task started
    // as request 5 finds 6 here and its result is dropped. _importBusy stays set until that task
    // has really finished.
    ++_importRequest;
    if (_importCancel) {
        _importCancel->store(true, std::memory_order_release);
    }
    const bool wasShowing = !_importPreview.isEmpty() || !_importError.isEmpty();
    _clearStaged();
    _importError.clear();
    if (wasShowing) {
        emit importChanged();
    }
}

// Neither touches _importError nor emits importChanged; callers do both once the state is
// complete.
void DroviMqttImport::_clearStaged()
{
    _stagedOptions.clear();
    _stagedUsername.clear();
    _stagedPassword.clear();
    _importToken.clear();
    _importPreview.clear();
}

// Drops whatever is staged, so an error and a preview are never shown together. Returns false so
// that callers can report and leave in one statement.
bool DroviMqttImport::_setError(const QString &message)
{
    _clearStaged();
    _importError = message;
    emit importChanged();
    return false;
}

bool DroviMqttImport::prepareImportText(const QString &text)
{
    cancelImport();
    return _parse(text, importText("Pasted text"), {});
}

bool DroviMqttImport::prepareImportFile(const QUrl &file)
{
    cancelImport();
    if (controllerActive()) {
        return _setError(importActiveMessage());
    }
    const QString path = DroviMqttQrDecoder::localRegularFile(file);
    if (path.isEmpty()) {
        return _setError(importText("Choose a local UTF-8 JSON or CSV configuration file."));
    }
    QFile input(path);
    if (!input.open(QIODevice::ReadOnly)) {
        return _setError(importText("Could not read the configuration file."));
    }
    // Asks for one byte more than allowed: a file of exactly the limit passes, a larger one is
    // noticed without loading it whole.
    const QByteArray bytes = input.read(DroviMqttImportParser::kMaximumSize + 1);
    if (bytes.size() > DroviMqttImportParser::kMaximumSize || !input.atEnd()) {
        return _setError(DroviMqttImportParser::tooLargeMessage());
    }
    if (input.error() != QFileDevice::NoError) {
        return _setError(importText("Could not read the configuration file."));
    }
    // Stateless makes a multi-byte sequence cut off at the end of the file an error instead of
    // leaving it pending.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (utf8.hasError()) {
        return _setError(importText("Configuration files must use valid UTF-8 text."));
    }
    return _parse(text, path, {});
}

bool DroviMqttImport::prepareImportImage(const QUrl &file)
{
    cancelImport();
    if (controllerActive()) {
        return _setError(importActiveMessage());
    }
    // The cancelImport above has already made the running image stale, so asking for a second one
    // gives up the first as well; the user has to choose again once it finishes.
    if (_importBusy) {
        return _setError(importText("Wait for the current image to finish processing before loading another."));
    }
    _importBusy = true;
    // Taken after cancelImport, so it is the number of this import. True from this method means
    // only that decoding has started.
    const quint64 requestId = _importRequest;
    auto cancelFlag = std::make_shared<std::atomic_bool>(false);
    _importCancel = cancelFlag;

    auto *watcher = new QFutureWatcher<DroviMqttQrDecoder::Result>(this);
    (void) connect(watcher, &QFutureWatcherBase::finished, this,
                   [this, watcher, requestId, cancelFlag, file]() { _imageTaskFinished(watcher, requestId, cancelFlag, file); });
    watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), &DroviMqttQrDecoder::decode, file, cancelFlag));
    emit importChanged();
    return true;
}

void DroviMqttImport::_imageTaskFinished(QFutureWatcher<DroviMqttQrDecoder::Result> *watcher, quint64 requestId,
                                         const DroviMqttQrDecoder::CancelFlag &cancelFlag, const QUrl &file)
{
    const DroviMqttQrDecoder::Result result = watcher->result();
    // Cleared before the stale check, since a cancelled task must also make room for the next
    // image; both paths below then announce it.
    _importBusy = false;
    if (_importCancel == cancelFlag) {
        _importCancel.reset();
    }
    watcher->deleteLater();

    // Three ways to be out of date: a newer request, a raised flag or a connection that became
    // active. An error set in the meantime stays.
    if (_importRequest != requestId || cancelFlag->load(std::memory_order_acquire) || controllerActive()) {
        emit importChanged();
        return;
    }
    switch (result.status) {
    case DroviMqttQrDecoder::Decoded:
        (void) _parse(result.text, file.toLocalFile(), result.image);
        break;
    // The empty message leaves no error to show; the signal still reports the end of the busy
    // state.
    case DroviMqttQrDecoder::Cancelled:
        (void) _setError(QString());
        break;
    default:
        qCDebug(DroviMqttImportLog) << "QR-code image refused with status" << result.status;
        (void) _setError(imageStatusMessage(result.status));
        break;
    }
}

QString DroviMqttImport::imageStatusMessage(int status)
{
    switch (status) {
    case DroviMqttQrDecoder::NotLocalFile:
        return importText("Choose a local PNG, JPEG or BMP QR-code image.");
    case DroviMqttQrDecoder::ReadFailed:
        return importText("Could not read the QR-code image.");
    case DroviMqttQrDecoder::FileTooLarge:
        return importText("QR-code images are limited to 16 MiB.");
    case DroviMqttQrDecoder::UnsupportedFormat:
        return importText("QR-code images must use PNG, JPEG or BMP format.");
    case DroviMqttQrDecoder::ImageTooLarge:
        return importText("QR-code images are limited to 16 megapixels and 8192 pixels per side. Crop or resize the image first.");
    case DroviMqttQrDecoder::ImageDamaged:
        return importText("The QR-code image is damaged or could not be decoded.");
    case DroviMqttQrDecoder::NoCode:
        return importText("No QR code was found. Choose a clear image containing the complete code and its border.");
    case DroviMqttQrDecoder::SeveralCodes:
        return importText("More than one QR code was found. Crop the image to one device configuration.");
    case DroviMqttQrDecoder::CodeDamaged:
        return importText("The QR code is damaged or is part of a multi-code sequence. Choose one complete configuration code.");
    case DroviMqttQrDecoder::NotUtf8Text:
        return importText("The QR code must contain UTF-8 configuration text with matching character encoding.");
    default:
        return importText("Could not process the QR-code image.");
    }
}

bool DroviMqttImport::_parse(const QString &text, const QString &source, const QVariantMap &imageSummary)
{
    // Checked here too, because pasted text arrives without an earlier check.
    if (controllerActive()) {
        return _setError(importActiveMessage());
    }
    const DroviMqttImportParser::Parsed parsed = DroviMqttImportParser::parse(text);
    if (!parsed.ok) {
        return _setError(parsed.error);
    }
    _stagedOptions = parsed.options;
    _stagedUsername = parsed.username;
    _stagedPassword = parsed.password;
    // A fresh token for each preview, so a token from an earlier preview cannot fetch these
    // settings.
    _importToken = QUuid::createUuid().toString(QUuid::WithoutBraces);
    _importError.clear();

    // "defaultTls" tells whether the field was absent, not its value: an import with "tls": false
    // gives false here.
    _importPreview = {
        {QStringLiteral("token"), _importToken},
        {QStringLiteral("source"), source},
        {QStringLiteral("format"), parsed.format},
        {QStringLiteral("options"), _stagedOptions},
        {QStringLiteral("hasUsername"), !_stagedUsername.isEmpty()},
        {QStringLiteral("hasPassword"), !_stagedPassword.isEmpty()},
        {QStringLiteral("defaultTls"), !parsed.tlsGiven},
        {QStringLiteral("localSettings"), parsed.localSettings},
    };
    if (!imageSummary.isEmpty()) {
        _importPreview.insert(QStringLiteral("image"), imageSummary);
    }
    emit importChanged();
    return true;
}

QVariantMap DroviMqttImport::takeImport(const QString &token)
{
    // _importToken is empty while nothing is staged, so an empty token must be refused separately
    // or it would match.
    if (controllerActive() || token.isEmpty() || token != _importToken) {
        return {};
    }
    // Copied before cancelImport wipes the staged values; that wipe also makes a second call with
    // the same token return an empty map.
    const QVariantMap taken = {
        {QStringLiteral("options"), _stagedOptions},
        {QStringLiteral("username"), _stagedUsername},
        {QStringLiteral("password"), _stagedPassword},
    };
    cancelImport();
    return taken;
}
