#pragma once

#include <QtCore/QFutureWatcher>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtCore/QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "DroviMqttQrDecoder.h"
#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(DroviMqttImportLog)

/// The connection import of one MQTT connection: pasted text, a local file or a QR-code image
/// become a preview of the settings; only takeImport() with the preview's one-time token hands
/// them out. Never connects and never writes settings. Refused while the connection is active.
///
/// The connection's controller is watched through its "active" property (`watchController`):
/// becoming active cancels the import, and results that arrive while active are dropped.
class DroviMqttImport : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Use the core plugin MQTT controller")
    Q_PROPERTY(QVariantMap importPreview READ importPreview NOTIFY importChanged)
    Q_PROPERTY(QString importError READ importError NOTIFY importChanged)
    Q_PROPERTY(bool importBusy READ importBusy NOTIFY importChanged)

public:
    explicit DroviMqttImport(QObject *parent = nullptr);
    ~DroviMqttImport() override;

    /// Follows `controller`'s bool property "active" (with its notify signal); null stops watching.
    void watchController(QObject *controller);
    bool controllerActive() const;

    QVariantMap importPreview() const { return _importPreview; }
    QString importError() const { return _importError; }
    bool importBusy() const { return _importBusy; }

    Q_INVOKABLE bool prepareImportText(const QString &text);
    Q_INVOKABLE bool prepareImportFile(const QUrl &file);
    Q_INVOKABLE bool prepareImportImage(const QUrl &file);
    Q_INVOKABLE QVariantMap takeImport(const QString &token);
    Q_INVOKABLE void cancelImport();
    Q_INVOKABLE QString importRequestId() const;
    Q_INVOKABLE void cancelImportRequest(const QString &requestId);

    /// The message the view shows for a QR decoder status other than Decoded and Cancelled.
    static QString imageStatusMessage(int status);

signals:
    void importChanged();

private slots:
    void _controllerChanged();

private:
    bool _parse(const QString &text, const QString &source, const QVariantMap &imageSummary);
    bool _setError(const QString &message);
    void _clearStaged();
    void _imageTaskFinished(QFutureWatcher<DroviMqttQrDecoder::Result> *watcher, quint64 requestId,
                            const DroviMqttQrDecoder::CancelFlag &cancelFlag, const QUrl &file);

    QPointer<QObject> _controller;
    QMetaObject::Connection _controllerConnection;
    bool _controllerWasActive = false;

    QVariantMap _stagedOptions;
    QString _stagedUsername;
    QString _stagedPassword;
    QString _importToken;
    QVariantMap _importPreview;
    QString _importError;
    bool _importBusy = false;
    quint64 _importRequest = 0;
    DroviMqttQrDecoder::CancelFlag _importCancel;
};
