#pragma once

// One parameter of a DroneCAN module as read by the session: a Fact that keeps the value as the
// module sent it (strings as raw bytes) and offers text and hex editing forms for strings.

#include "DroviDroneCanCodec.h"
#include "Fact.h"

class DroviDroneCanParameter : public Fact
{
    Q_OBJECT
    Q_PROPERTY(quint64 generation READ generation CONSTANT)
    Q_PROPERTY(QString observed READ observed NOTIFY observedChanged)
    Q_PROPERTY(bool stringValue READ stringValue CONSTANT)
    Q_PROPERTY(bool textEditable READ textEditable NOTIFY observedChanged)
    Q_PROPERTY(QString textInput READ textInput NOTIFY observedChanged)
    Q_PROPERTY(QString hexInput READ hexInput NOTIFY observedChanged)

public:
    /// Built from one decoded GetSet response; parent owns it.
    DroviDroneCanParameter(const DroviDroneCan::Parameter &decoded, quint64 generation, QObject *parent);

    quint64 generation() const { return _generation; }
    QByteArray rawName() const { return _rawName; }
    uint8_t kind() const { return _kind; }
    QString observed() const;
    bool stringValue() const { return _kind == DroviDroneCan::KindString; }
    bool textEditable() const;
    QString textInput() const;
    QString hexInput() const;

    /// The current value in the module's terms.
    DroviDroneCan::Value value() const;
    /// Stores a value the module reported.
    void setReported(const DroviDroneCan::Value &value);
    /// Parses what the operator typed into a value of this parameter's kind; the error text otherwise.
    std::optional<DroviDroneCan::Value> parseInput(const QString &text, bool hex, QString &error) const;

signals:
    void observedChanged();

private:
    static FactMetaData::ValueType_t _typeOf(uint8_t kind);
    void _applyBounds(const DroviDroneCan::Parameter &decoded, FactMetaData *metaData);

    QByteArray _rawName;
    uint8_t _kind = DroviDroneCan::KindEmpty;
    quint64 _generation = 0;
};
