#pragma once

// One MAVLink system seen by the inspector: its message streams sorted by name, the components
// seen, and which stream is shown in detail.

#include "MOXLoggingCategory.h"

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtQmlIntegration/QtQmlIntegration>

MOX_DECLARE_LOGGING_CATEGORY(MAVLinkSystemLog)

class MOXMAVLinkMessage;
class QmlObjectListModel;

class MOXMAVLinkSystem : public QObject
{
    Q_OBJECT
    Q_MOC_INCLUDE("QmlObjectListModel.h")
    QML_ELEMENT
    QML_UNCREATABLE("Systems are made by the inspector")
    Q_PROPERTY(quint32 id READ id CONSTANT)
    Q_PROPERTY(QmlObjectListModel *messages READ messages CONSTANT)
    Q_PROPERTY(QList<int> compIDs READ compIDs NOTIFY compIDsChanged)
    Q_PROPERTY(QStringList compIDsStr READ compIDsStr NOTIFY compIDsChanged)
    Q_PROPERTY(int selected READ selected WRITE setSelected NOTIFY selectedChanged)

public:
    MOXMAVLinkSystem(quint32 id, QObject *parent = nullptr);
    ~MOXMAVLinkSystem() override;

    quint32 id() const { return _id; }
    QmlObjectListModel *messages() const { return _messages; }
    QList<int> compIDs() const { return _compIDs; }
    QStringList compIDsStr() const { return _compIDsStr; }
    int selected() const { return _selected; }
    void setSelected(int index);

    /// Inserts a new stream in name order, keeping the selection on the message it was on.
    void append(MOXMAVLinkMessage *message);
    MOXMAVLinkMessage *selectedMsg() const;
    /// The stream of (component, message id, instance value), or null.
    MOXMAVLinkMessage *findMessage(quint8 compId, quint32 msgId, const QString &instanceValue) const;
    /// The first stream of (component, message id), whatever its instance.
    MOXMAVLinkMessage *findFirstMessage(quint8 compId, quint32 msgId) const;
    /// Deletes every stream (deferred); the component lists and the selected index stay.
    void clearMessages();

signals:
    void compIDsChanged();
    void selectedChanged();

private:
    struct StreamKey {
        quint8 compId;
        quint32 msgId;
        QString instance;
        bool operator==(const StreamKey &other) const = default;
    };
    friend size_t qHash(const StreamKey &key, size_t seed) { return qHashMulti(seed, key.compId, key.msgId, key.instance); }

    void _noteComponent(int compId);

    quint32 _id = 0;
    QmlObjectListModel *_messages = nullptr;
    QHash<StreamKey, MOXMAVLinkMessage *> _streams;
    QList<int> _compIDs;
    QStringList _compIDsStr;
    int _selected = 0;
};
