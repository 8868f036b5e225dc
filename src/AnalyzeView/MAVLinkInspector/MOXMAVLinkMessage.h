#pragma once

// One message stream of one MAVLink system, as the inspector shows it: the latest copy of the
// message, its count and rates, and its fields. A stream is (component, message id, instance
// value); the instance value separates messages that carry an instance number or name.

#include "MAVLinkLib.h"
#include "MOXLoggingCategory.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPair>
#include <QtQmlIntegration/QtQmlIntegration>

MOX_DECLARE_LOGGING_CATEGORY(MAVLinkMessageLog)

class MOXMAVLinkMessageField;
class QmlObjectListModel;

class MOXMAVLinkMessage : public QObject
{
    Q_OBJECT
    Q_MOC_INCLUDE("QmlObjectListModel.h")
    QML_ELEMENT
    QML_UNCREATABLE("Messages are made by the inspector")
    Q_PROPERTY(quint32 id READ id CONSTANT)
    Q_PROPERTY(quint32 sysId READ sysId CONSTANT)
    Q_PROPERTY(quint32 compId READ compId CONSTANT)
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString instanceValue READ instanceValue CONSTANT)
    Q_PROPERTY(double actualRateHz READ actualRateHz NOTIFY actualRateHzChanged)
    Q_PROPERTY(qint32 targetRateHz READ targetRateHz NOTIFY targetRateHzChanged)
    Q_PROPERTY(quint64 count READ count NOTIFY countChanged)
    Q_PROPERTY(QmlObjectListModel *fields READ fields CONSTANT)
    Q_PROPERTY(bool fieldSelected READ fieldSelected NOTIFY fieldSelectedChanged)
    Q_PROPERTY(bool selected READ selected NOTIFY selectedChanged)

public:
    MOXMAVLinkMessage(const mavlink_message_t &message, const QString &instanceValue, QObject *parent = nullptr);
    ~MOXMAVLinkMessage() override;

    static QString computeInstanceValue(const mavlink_message_t &message);

    quint32 id() const { return _message.msgid; }
    quint32 sysId() const { return _message.sysid; }
    quint32 compId() const { return _message.compid; }
    QString name() const { return _name; }
    QString instanceValue() const { return _instanceValue; }
    double actualRateHz() const { return _actualRateHz; }
    qint32 targetRateHz() const { return _targetRateHz; }
    quint64 count() const { return _count; }
    QmlObjectListModel *fields() const { return _fields; }
    bool fieldSelected() const { return _fieldSelected; }
    bool selected() const { return _selected; }

    /// A new copy of this stream arrived: counts it, keeps it and decodes it when someone looks.
    void update(const mavlink_message_t &message);
    /// Decodes every field from the latest copy.
    void _updateFields();
    void setSelected(bool selected);
    /// fieldSelected becomes whether any field is charted.
    void updateFieldSelection();
    /// One tick of the rate timer: smooths the count since the last tick into actualRateHz.
    void updateFrequency();
    void setTargetRateHz(qint32 rate);

signals:
    void countChanged();
    void actualRateHzChanged();
    void targetRateHzChanged();
    void fieldSelectedChanged();
    void selectedChanged();

private:
    mavlink_message_t _message;
    QmlObjectListModel *_fields = nullptr;
    QList<QPair<int, int>> _fieldMapping;  ///< (descriptor index, element index or -1), one per field
    QString _name;
    QString _instanceValue;
    double _actualRateHz = 0.0;
    qint32 _targetRateHz = 0;
    quint64 _count = 1;
    quint64 _lastCount = 0;
    bool _fieldSelected = false;
    bool _selected = false;
};
