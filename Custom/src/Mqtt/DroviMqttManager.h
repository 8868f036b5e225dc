#pragma once

#include <QtCore/QObject>
#include <QtCore/QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>

#include "DroviMqttSession.h"
#include "MOXLoggingCategory.h"
#include "QmlObjectListModel.h"

MOX_DECLARE_LOGGING_CATEGORY(DroviMqttManagerLog)

/// The catalogue of named MQTT connections (at most 16, "default" first), stored as one map value
/// under "<group>/sessionCatalog" in the per-user settings. Another copy of the program or a hand
/// edit may change the same value, so every write first proves the stored value is still the one
/// read, keeps a one-time backup of the value found before the first write, and reads the written
/// value back. Any doubt makes the catalogue read-only for the rest of the run; stored data this
/// program does not understand is never overwritten.
class DroviMqttManager : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Use the core plugin MQTT manager")
    Q_PROPERTY(QmlObjectListModel *sessions READ sessions CONSTANT)
    Q_PROPERTY(DroviMqttSession *selectedSession READ selectedSession NOTIFY changed)
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY changed)
    Q_PROPERTY(bool editable READ editable NOTIFY changed)
    Q_PROPERTY(bool canAdd READ canAdd NOTIFY changed)
    Q_PROPERTY(int maximumSessions READ maximumSessions CONSTANT)
    Q_PROPERTY(QString message READ message NOTIFY changed)

public:
    static constexpr int kMaximumSessions = 16;
    static inline const QString kDefaultId = QStringLiteral("default");

    /// Makes a session's bridge controller for its settings group; the session adopts it.
    using ControllerFactory = std::function<DroviMqttController *(const QString &settingsGroup)>;

    DroviMqttManager(QObject *parent, const QString &settingsGroup, ControllerFactory controllerFactory = {});
    ~DroviMqttManager() override;

    QmlObjectListModel *sessions() const { return _sessions; }
    DroviMqttSession *selectedSession() const { return _findSession(_selectedId); }
    int selectedIndex() const;
    bool editable() const { return _editable; }
    bool canAdd() const;
    int maximumSessions() const { return kMaximumSessions; }
    QString message() const { return _message; }

    /// The session's settings group: the manager's own for "default", else "<group>/sessions/<id>".
    QString sessionSettingsGroup(const QString &id) const;

    Q_INVOKABLE QString addSession(const QString &name);
    Q_INVOKABLE bool renameSession(const QString &id, const QString &name);
    Q_INVOKABLE bool selectSession(const QString &id);
    Q_INVOKABLE bool removeSession(const QString &id);

    static bool validSessionName(const QString &name);

signals:
    void changed();

private:
    void _loadCatalog();
    bool _validCatalog(const QVariant &value, QVariantMap &extra, QString &selectedId, QVariantList &sessions) const;
    bool _writeCatalog(const QVariantList &sessions, const QString &selectedId);
    QVariantList _catalogSessions() const;
    DroviMqttSession *_createSession(const QString &id, const QString &name, const QVariantMap &entryExtra);
    DroviMqttSession *_findSession(const QString &id) const;
    bool _nameAvailable(const QString &name, const QString &excludedId) const;
    void _setMessage(const QString &message, bool makeReadOnly);
    QString _catalogKey() const;
    QString _backupKey() const;

    const QString _settingsGroup;
    const ControllerFactory _controllerFactory;
    QmlObjectListModel *_sessions = nullptr;
    QVariantMap _catalogExtra;
    QVariant _storedCatalog;
    bool _catalogPresent = false;
    QString _selectedId = kDefaultId;
    bool _editable = true;
    QString _message;
};
