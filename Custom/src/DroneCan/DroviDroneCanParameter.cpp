/*
 * Wraps one decoded parameter in a Fact whose kind is fixed at construction and decides the Fact
 * type, the range and later conversions. Reported values pass a kind check before they are stored,
 * then come out as display, text or hex strings, and one signal announces a change to all of
 * these. Operator input is only turned into a Value for the caller; the stored value is not
 * touched.
 */
#include "DroviDroneCanParameter.h"

#include "FactMetaData.h"
#include "MOXNumberText.h"

#include <cmath>

using namespace DroviDroneCan;

namespace {

bool isBound(const Value &bound)
{
    return bound.kind != KindEmpty;
}

} // namespace

DroviDroneCanParameter::DroviDroneCanParameter(const Parameter &decoded, quint64 generation, QObject *parent)
    : Fact(0, displayText(decoded.name), _typeOf(decoded.value.kind), parent)
    , _rawName(decoded.name)
    , _kind(decoded.value.kind)
    , _generation(generation)
{
    connect(this, &Fact::rawValueChanged, this, &DroviDroneCanParameter::observedChanged);

    auto *metaData = new FactMetaData(_typeOf(_kind), name(), this);
    if (_kind == KindBoolean) {
        metaData->setRawMin(0);
        metaData->setRawMax(1);
    }
    _applyBounds(decoded, metaData);

    // Runs after the bounds are set, so the default is validated against them. One of another
    // kind, not finite or failing validation is left out, and its error text is dropped.
    if ((decoded.defaultValue.kind == _kind) && (_kind != KindEmpty)
        && ((_kind != KindReal) || std::isfinite(decoded.defaultValue.value.toFloat()))) {
        QVariant typed;
        QString error;
        if (metaData->convertAndValidateRaw(decoded.defaultValue.value, false, typed, error)) {
            metaData->setRawDefaultValue(typed);
        }
    }
    setMetaData(metaData, false);
    setReported(decoded.value);
}

// Static and given the kind, because the constructor needs the type for the base class before
// _kind is set.
FactMetaData::ValueType_t DroviDroneCanParameter::_typeOf(uint8_t kind)
{
    switch (kind) {
    case KindInteger:
        return FactMetaData::valueTypeInt64;
    case KindReal:
        return FactMetaData::valueTypeFloat;
    case KindBoolean:
        return FactMetaData::valueTypeUint8;
    case KindString:
        return FactMetaData::valueTypeCustom;
    default:
        return FactMetaData::valueTypeString;
    }
}

// Ends in one of three states. Without bounds the range stays as it was; integer bounds 0 and 10,
// or 5 and 5, become the range; 10 and 0, or a lone 0, make the parameter read-only. Only integers
// and reals can be ordered here, so a boolean or string with any bound is read-only too.
void DroviDroneCanParameter::_applyBounds(const Parameter &decoded, FactMetaData *metaData)
{
    const Value &min = decoded.minValue;
    const Value &max = decoded.maxValue;
    if (_kind == KindEmpty) {
        metaData->setReadOnly(true);
        return;
    }
    if (!isBound(min) && !isBound(max)) {
        return;
    }
    bool ordered = false;
    if ((min.kind == _kind) && (max.kind == _kind)) {
        if (_kind == KindInteger) {
            ordered = min.value.toLongLong() <= max.value.toLongLong();
        } else if (_kind == KindReal) {
            const float lo = min.value.toFloat();
            const float hi = max.value.toFloat();
            // The comparison alone would accept infinite bounds, as -inf <= inf is true.
            ordered = std::isfinite(lo) && std::isfinite(hi) && (lo <= hi);
        }
    }
    if (!ordered) {
        // One bound only, a bound of another kind, or bounds that make no range: not writable.
        metaData->setReadOnly(true);
        return;
    }
    metaData->setRawMin(min.value);
    metaData->setRawMax(max.value);
}

Value DroviDroneCanParameter::value() const
{
    return Value{_kind, rawValue()};
}

// A report of another kind is ignored and the old value stays, because type and range were chosen
// for _kind.
void DroviDroneCanParameter::setReported(const Value &value)
{
    if (value.kind == _kind) {
        containerSetRawValue(value.value);
    }
}

QString DroviDroneCanParameter::observed() const
{
    const QVariant raw = rawValue();
    switch (_kind) {
    case KindInteger:
        return QString::number(raw.toLongLong());
    case KindReal:
        // Nine significant digits are enough to tell any two 32-bit floats apart.
        return MOXNumberText::significant(double(raw.toFloat()), 9);
    case KindBoolean:
        return QString::number(raw.toInt());
    case KindString:
        return displayText(raw.toByteArray());
    default:
        return QString();
    }
}

bool DroviDroneCanParameter::textEditable() const
{
    return stringValue() && utf8Text(rawValue().toByteArray()).has_value();
}

// An empty result can also mean that the bytes have no text form; textEditable() is false then.
QString DroviDroneCanParameter::textInput() const
{
    return stringValue() ? utf8Text(rawValue().toByteArray()).value_or(QString()) : QString();
}

QString DroviDroneCanParameter::hexInput() const
{
    return stringValue() ? QString::fromLatin1(rawValue().toByteArray().toHex()) : QString();
}

std::optional<Value> DroviDroneCanParameter::parseInput(const QString &text, bool hex, QString &error) const
{
    if (_kind == KindString) {
        if (hex) {
            QByteArray digits;
            for (const QChar c : text) {
                if ((c == u' ') || (c == u'\t') || (c == u'\n') || (c == u'\r')) {
                    continue;
                }
                const bool isHex = ((c >= u'0') && (c <= u'9')) || ((c >= u'a') && (c <= u'f')) || ((c >= u'A') && (c <= u'F'));
                if (!isHex || (digits.size() == 2 * kMaxStringBytes)) {
                    digits.clear();
                    // Clearing alone would leave zero digits, an even count that passes as an
                    // empty string.
                    digits.append('x'); // marks the error below
                    break;
                }
                digits.append(char(c.unicode()));
            }
            if (digits == "x" || (digits.size() % 2) != 0) {
                error = tr("Use complete hexadecimal byte pairs, at most 128 bytes; spaces are allowed.");
                return std::nullopt;
            }
            return Value{KindString, QByteArray::fromHex(digits)};
        }
        // Each UTF-16 unit takes at least one byte in UTF-8, so longer text cannot fit. The later
        // size check is still needed: 100 letters of two bytes each pass here but encode to 200.
        if (text.size() > kMaxStringBytes) {
            error = tr("The encoded string exceeds 128 bytes.");
            return std::nullopt;
        }
        const QByteArray bytes = text.toUtf8();
        // Decoded again and compared, so that text altered by the encoding, such as a lone
        // surrogate, is refused and not returned changed.
        const std::optional<QString> printable = utf8Text(bytes);
        if (!printable || (*printable != text)) {
            error = tr("Use printable UTF-8 text. For binary or control bytes, select HEX.");
            return std::nullopt;
        }
        if (bytes.size() > kMaxStringBytes) {
            error = tr("The encoded string exceeds 128 bytes.");
            return std::nullopt;
        }
        return Value{KindString, bytes};
    }
    if (hex) {
        error = tr("Enter a finite number in the parameter's range.");
        return std::nullopt;
    }
    QVariant typed;
    if (!metaData()->convertAndValidateRaw(text, false, typed, error)) {
        if (error.isEmpty()) {
            error = tr("Enter a finite number in the parameter's range.");
        }
        return std::nullopt;
    }
    // Checked as a float, so a number such as 1e39, beyond the float range, is refused.
    if ((_kind == KindReal) && !std::isfinite(typed.toFloat())) {
        error = tr("Enter a finite number in the parameter's range.");
        return std::nullopt;
    }
    if (_kind == KindInteger) {
        return Value{_kind, typed.toLongLong()};
    }
    if (_kind == KindReal) {
        return Value{_kind, typed.toFloat()};
    }
    return Value{_kind, typed.toInt()};
}
