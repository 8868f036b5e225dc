#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtNetwork/QNetworkReply>

#include <memory>

#include "MOXLoggingCategory.h"
#include "MOXNetworkHelper.h"

MOX_DECLARE_LOGGING_CATEGORY(MOXFileDownloadLog)

class MOXCompressionJob;
class QNetworkAccessManager;
class QTemporaryFile;

/// Downloads one URL at a time into a local file (HTTP, HTTPS, local paths and resources), with
/// progress, an optional SHA-256 check and an optional background decompression of a
/// single-stream compressed file. Every started download ends in exactly one finished signal.
///
/// The body is streamed into a private ".part" file beside the destination and moved onto the
/// destination only when the transfer and the hash check have succeeded, so a failed, cancelled
/// or unverified download never leaves a file under the destination name.
class MOXFileDownload : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(bool running READ isRunning NOTIFY runningChanged)
    Q_PROPERTY(QString errorString READ errorString NOTIFY errorStringChanged)
    Q_PROPERTY(QUrl url READ url NOTIFY urlChanged)
    Q_PROPERTY(QString localPath READ localPath NOTIFY localPathChanged)
    Q_PROPERTY(qlonglong totalBytes READ totalBytes NOTIFY totalBytesChanged)
    Q_PROPERTY(qlonglong bytesReceived READ bytesReceived NOTIFY bytesReceivedChanged)
    Q_PROPERTY(bool autoDecompress READ autoDecompress WRITE setAutoDecompress NOTIFY autoDecompressChanged)
    Q_PROPERTY(QString outputPath READ outputPath WRITE setOutputPath NOTIFY outputPathChanged)
    Q_PROPERTY(QString expectedHash READ expectedHash WRITE setExpectedHash NOTIFY expectedHashChanged)
    Q_PROPERTY(State state READ state NOTIFY stateChanged)

public:
    enum class State {
        Idle = 0,
        Downloading = 1,
        Decompressing = 2,
        Verifying = 3,
        Completed = 4,
        Failed = 5,
        Cancelled = 6,
    };
    Q_ENUM(State)

    explicit MOXFileDownload(QObject *parent = nullptr);
    ~MOXFileDownload() override;

    double progress() const { return _progress; }
    bool isRunning() const;
    QString errorString() const { return _errorString; }
    QUrl url() const { return _url; }
    QString localPath() const { return _localPath; }
    qlonglong totalBytes() const { return _totalBytes; }
    qlonglong bytesReceived() const { return _bytesReceived; }
    bool autoDecompress() const { return _autoDecompress; }
    void setAutoDecompress(bool autoDecompress);
    QString outputPath() const { return _outputPath; }
    /// The destination file; empty means the temporary-files directory under the URL's name.
    void setOutputPath(const QString &outputPath);
    QString expectedHash() const { return _expectedHash; }
    /// SHA-256 as hex (any letter case); empty means no check.
    void setExpectedHash(const QString &expectedHash);
    State state() const { return _state; }

    /// The transfer timeout used by start(url).
    int transferTimeoutMs() const { return _transferTimeoutMs; }
    void setTransferTimeoutMs(int timeoutMs) { _transferTimeoutMs = timeoutMs; }

    /// The last reply was served from the network manager's cache.
    bool fromCache() const { return _fromCache; }
    /// The network access manager of this download (a cache can be installed on it).
    QNetworkAccessManager *networkManager() const { return _networkManager; }

public slots:
    /// Starts a download with the default request settings; false (and no finished) when it
    /// cannot start, with the reason in errorString.
    bool start(const QString &remoteUrl);
    bool start(const QString &remoteUrl, const MOXNetworkHelper::RequestConfig &config);
    void cancel();

signals:
    void progressChanged(double progress);
    void runningChanged(bool running);
    void errorStringChanged(const QString &errorString);
    void urlChanged(const QUrl &url);
    void localPathChanged(const QString &localPath);
    void totalBytesChanged(qlonglong totalBytes);
    void bytesReceivedChanged(qlonglong bytesReceived);
    void autoDecompressChanged(bool autoDecompress);
    void outputPathChanged(const QString &outputPath);
    void expectedHashChanged(const QString &expectedHash);
    void stateChanged(MOXFileDownload::State state);
    void finished(bool success, const QString &localPath, const QString &errorMessage);
    void downloadProgress(qlonglong bytesReceived, qlonglong totalBytes);
    void decompressionProgress(double progress);

private slots:
    void _onDownloadProgress(qint64 bytesReceived, qint64 bytesTotal);
    void _onDownloadFinished();
    void _onDownloadError(QNetworkReply::NetworkError code);
    void _onDecompressionFinished(bool success);
    void _onReadyRead();

private:
    void _setState(State state);
    void _setProgress(double progress);
    void _setErrorString(const QString &errorString);
    void _emitFinished(bool success, const QString &localPath, const QString &message);
    void _cleanup();
    void _handleWriteError(const QString &context);
    QString _resolveOutputPath(const QString &remoteUrl) const;
    bool _verifyHash(const QString &filePath);
    bool _commitPartFile(QString *errorText);
    void _discardPartFile();
    void _startDecompression();

    QNetworkAccessManager *_networkManager = nullptr;
    QPointer<QNetworkReply> _reply;
    MOXCompressionJob *_decompressionJob = nullptr;
    std::unique_ptr<QTemporaryFile> _partFile;
    QString _partPath;

    QUrl _url;
    QString _localPath;
    QString _outputPath;
    QString _expectedHash;
    QString _errorString;
    QString _compressedPath;

    double _progress = 0.0;
    qlonglong _totalBytes = -1;
    qlonglong _bytesReceived = 0;
    int _transferTimeoutMs = 30000;
    State _state = State::Idle;
    bool _autoDecompress = false;
    bool _finishedEmitted = false;
    bool _fromCache = false;
    bool _timedOut = false;
};
