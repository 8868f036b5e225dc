/*
 * Fetches one file at a time into a part file and moves it to its destination when it is complete.
 * After start() the reply's signals drive the work: incoming data is appended, and the end of the
 * reply leads through the status check, the optional hash check, the rename and the optional
 * decompression. _state tells the handlers which phase they are in and whether a cancel has
 * already been reported. The various ends meet in _emitFinished, which lets one finished() through
 * per download. Failures inside start() itself are told by its return value and the error text
 * alone.
 */
#include "MOXFileDownload.h"

#include "MOXCompression.h"
#include "MOXCompressionJob.h"
#include "MOXFileHelper.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryFile>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkProxy>

#include <filesystem>
#include <system_error>

MOX_LOGGING_CATEGORY(MOXFileDownloadLog, "Utilities.MOXFileDownload")

MOXFileDownload::MOXFileDownload(QObject *parent)
    : QObject(parent)
    , _networkManager(new QNetworkAccessManager(this))
{
    // DefaultProxy makes the requests follow the proxy set for the whole application.
    _networkManager->setProxy(QNetworkProxy(QNetworkProxy::DefaultProxy));
    qCDebug(MOXFileDownloadLog) << "Created" << this;
}

MOXFileDownload::~MOXFileDownload()
{
    qCDebug(MOXFileDownloadLog) << "Destroying" << this;
    // Nothing may reach the owner from a destructor: drop the reply and the part file quietly.
    _finishedEmitted = true;
    cancel();
}

// Also decides when runningChanged is sent: _setState compares this value before and after each
// change.
bool MOXFileDownload::isRunning() const
{
    return (_state == State::Downloading) || (_state == State::Decompressing) || (_state == State::Verifying);
}

void MOXFileDownload::setAutoDecompress(bool autoDecompress)
{
    if (_autoDecompress != autoDecompress) {
        _autoDecompress = autoDecompress;
        emit autoDecompressChanged(autoDecompress);
    }
}

void MOXFileDownload::setOutputPath(const QString &outputPath)
{
    if (_outputPath != outputPath) {
        _outputPath = outputPath;
        emit outputPathChanged(outputPath);
    }
}

// An empty text switches the hash check off.
void MOXFileDownload::setExpectedHash(const QString &expectedHash)
{
    if (_expectedHash != expectedHash) {
        _expectedHash = expectedHash;
        emit expectedHashChanged(expectedHash);
    }
}

bool MOXFileDownload::start(const QString &remoteUrl)
{
    MOXNetworkHelper::RequestConfig config;
    // The stored timeout applies to this overload only; the other one takes the caller's config as
    // it is.
    config.timeoutMs = _transferTimeoutMs;
    config.allowRedirects = true;
    return start(remoteUrl, config);
}

bool MOXFileDownload::start(const QString &remoteUrl, const MOXNetworkHelper::RequestConfig &config)
{
    // The running download keeps its state and error text.
    if (isRunning()) {
        qCWarning(MOXFileDownloadLog) << "Download already in progress";
        return false;
    }

    if (remoteUrl.isEmpty()) {
        qCWarning(MOXFileDownloadLog) << "Empty URL provided";
        _setErrorString(tr("Empty URL"));
        return false;
    }

    QUrl url;
    if (remoteUrl.startsWith(QStringLiteral("http:")) || remoteUrl.startsWith(QStringLiteral("https:"))) {
        // Checked first: a malformed web address is an error, not a local file name.
        url = QUrl(remoteUrl, QUrl::TolerantMode);
    } else if (MOXFileHelper::isLocalPath(remoteUrl)) {
        url = QUrl::fromLocalFile(MOXFileHelper::resolveLocalPath(remoteUrl));
    } else {
        // Text without a web scheme ends up as a local file name, which the network manager then
        // reads like any other URL.
        url = QUrl::fromLocalFile(remoteUrl);
    }

    if (!url.isValid()) {
        // Shown in redacted form because the text reaches both the log and the operator.
        const QString shown = MOXNetworkHelper::redactedUrl(remoteUrl);
        qCWarning(MOXFileDownloadLog) << "Invalid URL:" << shown;
        _setErrorString(tr("Invalid URL: %1").arg(shown));
        return false;
    }

    if (_reply) {
        // Disconnected before the new download begins, so late signals of an old reply cannot
        // write into the new part file.
        _reply->disconnect(this);
        _reply->deleteLater();
        _reply = nullptr;
    }
    _discardPartFile();

    _url = url;
    emit urlChanged(_url);
    _bytesReceived = 0;
    emit bytesReceivedChanged(_bytesReceived);
    // -1 stands for a size not known yet.
    _totalBytes = -1;
    emit totalBytesChanged(_totalBytes);
    _setProgress(0.0);
    _setErrorString(QString());
    // Lets _emitFinished report once more. The exits below still return false without a signal,
    // because the download never reached a running state.
    _finishedEmitted = false;
    _fromCache = false;
    _timedOut = false;

    _localPath = _resolveOutputPath(remoteUrl);
    if (_localPath.isEmpty()) {
        _setErrorString(tr("Unable to determine output path"));
        return false;
    }
    emit localPathChanged(_localPath);

    if (!MOXFileHelper::ensureParentExists(_localPath)) {
        _setErrorString(tr("Cannot create output directory"));
        return false;
    }

    // The body goes to a file of our own creation beside the destination (created exclusively,
    // so no planted file or link is written through) and replaces the destination only once
    // it is complete and verified.
    const QFileInfo destination(_localPath);
    // Being in the destination's own directory also keeps the later rename within one file system.
    _partFile = std::make_unique<QTemporaryFile>(MOXFileHelper::joinPath(destination.absolutePath(), destination.fileName() + QStringLiteral(".XXXXXX.part")));
    // _commitPartFile drops this object before it renames the file, so the file has to outlive it.
    // _discardPartFile deletes by path for the same reason.
    _partFile->setAutoRemove(false);
    if (!_partFile->open()) {
        _setErrorString(tr("Cannot open output file: %1").arg(_partFile->errorString()));
        _partFile.reset();
        return false;
    }
    // Read after open(), which is when the XXXXXX is replaced by the real characters.
    _partPath = _partFile->fileName();

    const QNetworkRequest request = MOXNetworkHelper::createRequest(url, config);
    qCDebug(MOXFileDownloadLog) << "Starting download:" << MOXNetworkHelper::redactedUrl(url) << "to" << _localPath;

    QNetworkReply *const reply = _networkManager->get(request);
    if (!reply) {
        qCWarning(MOXFileDownloadLog) << "QNetworkAccessManager::get failed";
        _setErrorString(tr("Failed to start download"));
        _discardPartFile();
        return false;
    }
    _reply = reply;

    MOXNetworkHelper::ignoreSslErrorsIfNeeded(reply);
    (void) connect(reply, &QNetworkReply::downloadProgress, this, &MOXFileDownload::_onDownloadProgress);
    (void) connect(reply, &QNetworkReply::readyRead, this, &MOXFileDownload::_onReadyRead);
    (void) connect(reply, &QNetworkReply::finished, this, &MOXFileDownload::_onDownloadFinished);
    (void) connect(reply, &QNetworkReply::errorOccurred, this, &MOXFileDownload::_onDownloadError);

    // From here on the outcome arrives through finished() and no longer through the return value.
    _setState(State::Downloading);
    return true;
}

QString MOXFileDownload::_resolveOutputPath(const QString &remoteUrl) const
{
    // A path set by the caller is used exactly as given; the cleaning below is for names taken
    // from a URL.
    if (!_outputPath.isEmpty()) {
        return _outputPath;
    }

    QString name = QUrl(remoteUrl, QUrl::TolerantMode).fileName(QUrl::FullyDecoded);
    // fileName() leaves out a real query, but an encoded question mark is decoded into the name:
    // "map.bin%3Fv=2" is cut to "map.bin".
    const qsizetype question = name.indexOf(QLatin1Char('?'));
    if (question >= 0) {
        name.truncate(question);
    }
    // The name comes from outside: keep it a plain file name inside the download directory.
    for (QChar &c : name) {
        // Separators, colons and control characters become underscores, so "log%3A1.bin" is stored
        // as "log_1.bin".
        if ((c == QLatin1Char('/')) || (c == QLatin1Char('\\')) || (c == QLatin1Char(':')) || (c.unicode() < 0x20)) {
            c = QLatin1Char('_');
        }
    }
    // The two dot names would mean a directory, and an empty one no file at all.
    if (name.isEmpty() || (name == QStringLiteral(".")) || (name == QStringLiteral(".."))) {
        name = QStringLiteral("DownloadedFile");
    }

    QString directory = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    if (directory.isEmpty()) {
        directory = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    }
    if (directory.isEmpty()) {
        qCWarning(MOXFileDownloadLog) << "No writable download location found";
        return QString();
    }
    return MOXFileHelper::joinPath(directory, name);
}

void MOXFileDownload::_onReadyRead()
{
    // A signal may still arrive after the reply or the part file has been dropped.
    if (!_reply || !_partFile) {
        return;
    }
    const QByteArray data = _reply->readAll();
    // Flushed after each block, so a full disk ends the download now and not after the whole
    // transfer.
    if (!data.isEmpty() && ((_partFile->write(data) != data.size()) || !_partFile->flush())) {
        _handleWriteError(QStringLiteral("readyRead"));
    }
}

void MOXFileDownload::_onDownloadProgress(qint64 bytesReceived, qint64 bytesTotal)
{
    _bytesReceived = bytesReceived;
    emit bytesReceivedChanged(_bytesReceived);
    if (bytesTotal != _totalBytes) {
        _totalBytes = bytesTotal;
        emit totalBytesChanged(_totalBytes);
    }
    // Skipped while the total is unknown (-1) or zero, which also avoids dividing by zero.
    if (bytesTotal > 0) {
        _setProgress(static_cast<double>(bytesReceived) / static_cast<double>(bytesTotal));
    }
    emit downloadProgress(bytesReceived, bytesTotal);
}

// Only records the text. The reply sends finished() after the error, and _onDownloadFinished ends
// the download there.
void MOXFileDownload::_onDownloadError(QNetworkReply::NetworkError code)
{
    // The abort in cancel() also arrives here as an error and must not replace the text "Download
    // cancelled".
    if (_state == State::Cancelled) {
        return;
    }

    QString message;
    switch (code) {
    case QNetworkReply::ConnectionRefusedError:
        message = tr("Connection refused");
        break;
    case QNetworkReply::HostNotFoundError:
        message = tr("Host not found");
        break;
    case QNetworkReply::TimeoutError:
        message = tr("Connection timed out");
        break;
    case QNetworkReply::OperationCanceledError:
        // Nobody cancelled (that is handled above): the transfer timeout aborted the reply.
        _timedOut = true;
        message = tr("Connection timed out");
        break;
    case QNetworkReply::SslHandshakeFailedError:
        message = tr("SSL handshake failed");
        break;
    case QNetworkReply::ContentNotFoundError:
        message = tr("File not found (404)");
        break;
    default:
        message = _reply ? MOXNetworkHelper::replyErrorText(_reply) : tr("Network error: %1").arg(static_cast<int>(code));
        break;
    }

    qCWarning(MOXFileDownloadLog) << "Download error:" << message << "url:" << MOXNetworkHelper::redactedUrl(_url);
    _setErrorString(message);
}

void MOXFileDownload::_onDownloadFinished()
{
    QNetworkReply *const reply = _reply.data();
    // Cleared first, so that a finished() handler that calls start() finds no old reply. The local
    // pointer stays usable because deleteLater() waits for the event loop.
    _reply = nullptr;
    if (!reply) {
        return;
    }
    reply->deleteLater();

    // cancel() has already reported the end, so only the part file is left to remove.
    if (_state == State::Cancelled) {
        _discardPartFile();
        return;
    }

    _fromCache = reply->attribute(QNetworkRequest::SourceIsFromCacheAttribute).toBool();

    if (_partFile) {
        // Picks up bytes that no readyRead has delivered. If writing them fails, _handleWriteError
        // finds no reply to abort and just removes the file and reports.
        const QByteArray rest = reply->readAll();
        if (!rest.isEmpty() && (_partFile->write(rest) != rest.size())) {
            _handleWriteError(QStringLiteral("finished"));
            return;
        }
        if (!_partFile->flush()) {
            _handleWriteError(QStringLiteral("finished"));
            return;
        }
        // Closed before the hash check, which opens the file again by its path.
        _partFile->close();
    }

    if (reply->error() != QNetworkReply::NoError) {
        if ((_state == State::Downloading) || (_state == State::Verifying)) {
            _discardPartFile();
            _setState(State::Failed);
            // After a timeout the reply itself only knows that it was aborted, so the flag selects
            // the clearer text.
            _emitFinished(false, QString(), _timedOut ? tr("Connection timed out") : MOXNetworkHelper::replyErrorText(reply));
        }
        return;
    }

    const bool localFile = reply->url().isLocalFile();
    const int status = MOXNetworkHelper::httpStatusCode(reply);
    // Local files have no HTTP status and skip this test. For the web only 200 to 299 passes, so a
    // 304 fails even when the reply reports no error.
    if (!localFile && ((status < 200) || (status > 299))) {
        const QString message = tr("HTTP error %1: %2").arg(status).arg(MOXNetworkHelper::httpStatusText(status));
        _discardPartFile();
        _setErrorString(message);
        _setState(State::Failed);
        _emitFinished(false, QString(), message);
        return;
    }

    qCDebug(MOXFileDownloadLog) << "Download finished:" << _localPath << "size:" << QFileInfo(_partPath).size();

    // Checked on the part file, before the rename, so a wrong download leaves an existing file at
    // the destination as it was.
    if (!_expectedHash.isEmpty()) {
        _setState(State::Verifying);
        if (!_verifyHash(_partPath)) {
            _discardPartFile();
            _setState(State::Failed);
            _emitFinished(false, QString(), _errorString);
            return;
        }
    }

    QString commitError;
    if (!_commitPartFile(&commitError)) {
        const QString message = tr("Failed to write downloaded file (%1): %2").arg(QStringLiteral("finished"), commitError);
        qCWarning(MOXFileDownloadLog) << message;
        _discardPartFile();
        _setErrorString(message);
        _setState(State::Failed);
        _emitFinished(false, QString(), message);
        return;
    }

    // Runs on the renamed file, whose name no longer ends in ".part". The download stays running
    // until the job reports back.
    if (_autoDecompress && MOXCompression::isCompressionFormat(MOXCompression::detectFormat(_localPath))) {
        _startDecompression();
        return;
    }

    _setState(State::Completed);
    _emitFinished(true, _localPath, QString());
}

bool MOXFileDownload::_verifyHash(const QString &filePath)
{
    qCDebug(MOXFileDownloadLog) << "Verifying hash for:" << _localPath;
    // An empty result means that the file could not be hashed, which fails the check just like a
    // mismatch.
    const QString hash = MOXFileHelper::computeFileHash(filePath);
    if (hash.isEmpty()) {
        _setErrorString(tr("Failed to compute file hash"));
        return false;
    }
    // Hex digits may be in either case.
    if (hash.compare(_expectedHash, Qt::CaseInsensitive) != 0) {
        _setErrorString(tr("Hash verification failed. Expected: %1, Got: %2").arg(_expectedHash, hash));
        return false;
    }
    qCDebug(MOXFileDownloadLog) << "Hash verified successfully";
    return true;
}

bool MOXFileDownload::_commitPartFile(QString *errorText)
{
    if (!_partFile) {
        *errorText = tr("No downloaded data");
        return false;
    }
    // The object is closed and dropped before the rename; from here only _partPath knows the file.
    _partFile->close();
    _partFile.reset();

    // rename(2) replaces the destination (a link there is replaced, not followed).
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(_partPath.toStdString()), std::filesystem::path(_localPath.toStdString()), error);
    // _partPath stays set on failure, so the caller's _discardPartFile can still delete the file.
    if (error) {
        *errorText = QString::fromStdString(error.message());
        return false;
    }
    _partPath.clear();
    return true;
}

// Copes with both stages: an open part file, or only the path left after the object is gone. With
// neither it does nothing, so repeated calls do no harm.
void MOXFileDownload::_discardPartFile()
{
    if (_partFile) {
        _partFile->close();
        _partFile.reset();
    }
    if (!_partPath.isEmpty()) {
        (void) QFile::remove(_partPath);
        _partPath.clear();
    }
}

void MOXFileDownload::_startDecompression()
{
    // Remembered separately because _localPath switches to the unpacked file on success.
    _compressedPath = _localPath;
    const QString output = MOXCompression::strippedOutputPath(_localPath);
    qCDebug(MOXFileDownloadLog) << "Starting decompression:" << _compressedPath << "->" << output;
    _setState(State::Decompressing);

    // The job is created once and reused, so its signals are connected once and do not arrive
    // twice in a later download.
    if (!_decompressionJob) {
        _decompressionJob = new MOXCompressionJob(this);
        (void) connect(_decompressionJob, &MOXCompressionJob::progressChanged, this, &MOXFileDownload::decompressionProgress);
        (void) connect(_decompressionJob, &MOXCompressionJob::finished, this, &MOXFileDownload::_onDecompressionFinished);
    }
    _decompressionJob->decompressFile(_compressedPath, output);
}

void MOXFileDownload::_onDecompressionFinished(bool success)
{
    // After a cancel the end has already been reported, and only the remembered path is cleared.
    if (_state != State::Cancelled) {
        if (success) {
            const QString output = _decompressionJob->outputPath();
            qCDebug(MOXFileDownloadLog) << "Decompression completed:" << output;
            // The compressed file goes only after a successful unpacking, and not when the output
            // has the same path, as that would delete the result.
            if ((output != _compressedPath) && QFile::exists(_compressedPath)) {
                (void) QFile::remove(_compressedPath);
            }
            _localPath = output;
            emit localPathChanged(_localPath);
            _setState(State::Completed);
            _emitFinished(true, _localPath, QString());
        } else {
            const QString message = tr("Decompression failed: %1").arg(_decompressionJob->errorString());
            qCWarning(MOXFileDownloadLog) << message;
            _setErrorString(message);
            _setState(State::Failed);
            // Passes on the path of the compressed file, which is not removed here, so the caller
            // can still use or delete it.
            _emitFinished(false, _compressedPath, message);
        }
    }
    _compressedPath.clear();
}

void MOXFileDownload::cancel()
{
    if (isRunning()) {
        // The state changes before the abort, because abort() calls the error and finished
        // handlers directly and they look for Cancelled to stay quiet.
        _setState(State::Cancelled);
        _setErrorString(tr("Download cancelled"));
        _emitFinished(false, QString(), _errorString);
    }
    if (_reply) {
        qCDebug(MOXFileDownloadLog) << "Cancelling download";
        _reply->abort();
    }
    if (_decompressionJob && _decompressionJob->isRunning()) {
        _decompressionJob->cancel();
    }
    // Also runs when nothing was under way, to clear away a leftover reply or part file.
    _cleanup();
}

void MOXFileDownload::_handleWriteError(const QString &context)
{
    // Built before _cleanup(), which destroys the part file and its error text with it.
    const QString message = tr("Failed to write downloaded file (%1): %2").arg(context, _partFile ? _partFile->errorString() : QString());
    qCWarning(MOXFileDownloadLog) << message;
    _setErrorString(message);
    _setState(State::Failed);
    if (_reply) {
        // Disconnected before the abort, which would otherwise call the handlers again and be
        // taken for a timeout.
        _reply->disconnect(this);
        _reply->abort();
    }
    _cleanup();
    // Comes last, when the reply and the part file are gone, so a handler can start a new
    // download.
    _emitFinished(false, QString(), message);
}

void MOXFileDownload::_cleanup()
{
    if (_reply) {
        _reply->disconnect(this);
        _reply->deleteLater();
        _reply = nullptr;
    }
    _discardPartFile();
}

void MOXFileDownload::_setState(State state)
{
    if (_state == state) {
        return;
    }
    // Going from Downloading to Verifying sends stateChanged alone; going from Verifying to Failed
    // sends runningChanged as well.
    const bool wasRunning = isRunning();
    _state = state;
    emit stateChanged(state);
    if (wasRunning != isRunning()) {
        emit runningChanged(isRunning());
    }
}

void MOXFileDownload::_setProgress(double progress)
{
    if (!qFuzzyCompare(_progress, progress)) {
        _progress = progress;
        emit progressChanged(progress);
    }
}

void MOXFileDownload::_setErrorString(const QString &errorString)
{
    if (_errorString != errorString) {
        _errorString = errorString;
        emit errorStringChanged(errorString);
    }
}

void MOXFileDownload::_emitFinished(bool success, const QString &localPath, const QString &message)
{
    if (_finishedEmitted) {
        return;
    }
    // Set before the signal: a handler may call start(), which clears the flag for the new
    // download, and setting it afterwards would silence that one's report.
    _finishedEmitted = true;
    emit finished(success, localPath, message);
}
