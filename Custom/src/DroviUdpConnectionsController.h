#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtCore/QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(DroviUdpConnectionsControllerLog)

class LinkConfiguration;
class LinkManager;

/// Creates up to 16 UDP listening configurations on consecutive local ports in one step for the
/// reruzaraz radios in station mode: the operator previews the range, applies it, and then watches
/// per port whether the listener is up and which aircraft are heard on it. Keeps the last batch in
/// the settings file and backs the saved link settings up once before its first write; a stored
/// batch changed behind its back (another page, another instance) is never written over.
/// Created by the batch panel of the reruzaraz settings page; GUI thread only.
class DroviUdpConnectionsController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap lastOptions READ lastOptions NOTIFY changed)
    Q_PROPERTY(QVariantList preview READ preview NOTIFY changed)
    Q_PROPERTY(QVariantList results READ results NOTIFY changed)
    Q_PROPERTY(bool canApply READ canApply NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)

public:
    explicit DroviUdpConnectionsController(QObject *parent = nullptr);

    static const QString lastBatchKey;
    static const QString beforeFirstWriteKey;
    static constexpr int maxListeners = 16;
    static constexpr int resultsIntervalMs = 250;

    /// The normalised batch options ("version" 1, "firstPort", "count", "connectNow",
    /// "autoConnect"), or nothing when a value is missing, of the wrong type or out of range.
    static std::optional<QVariantMap> checkOptions(const QVariantMap &options);

    QVariantMap lastOptions() const { return _lastOptions; }
    QVariantList preview() const;
    QVariantList results() const { return _results; }
    bool canApply() const { return !_preparedOptions.isEmpty(); }
    QString message() const { return _message; }

    /// Checks the options and lists, per port of the range, the UDP configurations already on it.
    Q_INVOKABLE bool prepare(const QVariantMap &options);
    /// Creates the previewed listeners on the ports that have none, after checking that nothing
    /// changed since the preview; false with `message` set when it refuses or saving fails.
    Q_INVOKABLE bool apply();
    Q_INVOKABLE void clearPreview();

signals:
    void changed();

private:
    struct Entry {
        int port = 0;
        QList<QPointer<LinkConfiguration>> configurations;
        bool created = false;
        bool connectRequested = false;
    };

    void _readStoredBatch();
    std::optional<QList<Entry>> _buildEntries(const QVariantMap &options) const;
    static bool _sameConfigurations(const QList<Entry> &before, const QList<Entry> &now);
    /// Checks that the stored batch is the one this controller read and writes the one-time
    /// backup; the refusal text, empty when the write may go ahead.
    QString _checkStoredBatchAndBackUp();
    QString _uniqueConfigurationName(int port) const;
    bool _writeLastBatch(const QVariantMap &batch);
    void _refreshResults();
    void _fail(const QString &message);

    QPointer<LinkManager> _linkManager;
    QTimer _resultsTimer;
    QVariantMap _lastOptions;
    QVariant _storedBatchValue;
    bool _batchPresent = false;
    bool _storedBatchValid = true;
    QVariant _initialBatchValue;  ///< "lastBatch" as read at construction, for the backup
    bool _initialBatchPresent = false;
    QVariantMap _preparedOptions;
    QList<Entry> _previewEntries;
    QList<Entry> _appliedEntries;
    QVariantList _results;
    QString _message;
};
