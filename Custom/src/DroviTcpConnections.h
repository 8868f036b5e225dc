#pragma once

#include <QtCore/QObject>
#include <QtCore/QVariant>
#include <QtQml/qqmlregistration.h>

#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(DroviTcpConnectionsLog)

/// Adds one TCP client link per reruzaraz radio in direct TCP server mode: a batch of
/// consecutive radio addresses on one port. Existing endpoints are left alone. The batch panel of
/// the reruzaraz settings page creates one; the panel keeps the last batch as a global setting
/// (the JSON text this class hands back). GUI thread only.
class DroviTcpConnections : public QObject
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit DroviTcpConnections(QObject *parent = nullptr);

    /// The global setting that keeps the last batch.
    Q_INVOKABLE static QString lastBatchKey() { return QStringLiteral("DroviTcpConnections/lastBatch"); }

    /// The fields of a stored batch ("firstHost", "aircraftCount", "serverPort", "connectNow")
    /// when the JSON text is a version 1 batch that passes the batch check; else an empty map.
    Q_INVOKABLE QVariantMap restoredBatch(const QString &json) const;

    /// Creates and (with `connectNow`) connects the batch's links. The result map holds the
    /// "message" for the operator and "batch", the JSON text to keep as the last batch (empty when
    /// nothing is to be kept: the batch was refused or a creation failed).
    Q_INVOKABLE QVariantMap addConnections(const QVariant &firstHost, const QVariant &aircraftCount, const QVariant &serverPort,
                                           const QVariant &connectNow);
};
