/*
 * Turns the comma-separated text of a controller mapping into a list of bindings, keeping the
 * order of the text. parse takes the output name from the left of each field's colon and hands the
 * right side to readInput, which recognises axes, buttons and hats and leaves their numbers to
 * smallNumber. A field that cannot be read is dropped without an error, so a damaged text yields a
 * shorter list.
 */
#include "GamepadMappingText.h"

#include <QtCore/QStringList>

#include <limits>

namespace GamepadMappingTextDetail {

// A non-negative decimal number of at most four digits (SDL's input numbers); -1 otherwise.
int smallNumber(QStringView digits)
{
    // Four digits keep the value at 9999 or below, so the sum in the loop cannot overflow an int.
    if (digits.isEmpty() || digits.size() > 4) {
        return -1;
    }
    int value = 0;
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return -1;
        }
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

constexpr int axisLowest = std::numeric_limits<qint16>::min();
constexpr int axisHighest = std::numeric_limits<qint16>::max();

// Writes to binding only once the whole input has been accepted; when it returns false, binding is
// as the caller passed it.
bool readInput(QStringView input, GamepadMappingText::Binding &binding)
{
    using namespace GamepadMappingText;
    if (input.isEmpty()) {
        return false;
    }
    // Half axes: "+a2" the positive half, "-a2" the negative one.
    int halfAxis = 0;
    if (input.front() == QLatin1Char('+') || input.front() == QLatin1Char('-')) {
        halfAxis = input.front() == QLatin1Char('+') ? 1 : -1;
        input = input.mid(1);
    }
    const bool inverted = input.endsWith(QLatin1Char('~'));
    if (inverted) {
        input.chop(1);
    }
    // One kind letter and at least one more character are needed once the sign and the "~" are
    // taken off.
    if (input.size() < 2) {
        return false;
    }
    const QChar kind = input.front();
    const QStringView rest = input.mid(1);
    if (kind == QLatin1Char('a')) {
        const int axis = smallNumber(rest);
        if (axis < 0) {
            return false;
        }
        binding.inputType = InputAxis;
        binding.axis = axis;
        // "a2" gives -32768..32767 and "-a2" gives 0..-32768. Inversion then swaps the ends, so
        // "+a2~" gives 32767..0.
        binding.axisMin = halfAxis == 0 ? axisLowest : 0;
        binding.axisMax = halfAxis > 0 ? axisHighest : (halfAxis < 0 ? axisLowest : axisHighest);
        if (inverted) {
            std::swap(binding.axisMin, binding.axisMax);
        }
        return true;
    }
    // A sign or "~" has a meaning for axes only, so "+b3" and "b3~" are refused here.
    if (halfAxis != 0 || inverted) {
        return false;
    }
    if (kind == QLatin1Char('b')) {
        const int button = smallNumber(rest);
        if (button < 0) {
            return false;
        }
        binding.inputType = InputButton;
        binding.button = button;
        return true;
    }
    if (kind == QLatin1Char('h')) {
        // "h0.4" is hat 0 with mask 4. Without a dot, or with nothing before it, the input is
        // refused.
        const qsizetype dot = rest.indexOf(QLatin1Char('.'));
        if (dot <= 0) {
            return false;
        }
        const int hat = smallNumber(rest.left(dot));
        const int mask = smallNumber(rest.mid(dot + 1));
        if (hat < 0 || mask < 0) {
            return false;
        }
        binding.inputType = InputHat;
        binding.hat = hat;
        binding.hatMask = mask;
        return true;
    }
    return false;
}

} // namespace GamepadMappingTextDetail

QList<GamepadMappingText::Binding> GamepadMappingText::parse(const QString &mapping)
{
    QList<Binding> bindings;
    const QStringList fields = mapping.split(QLatin1Char(','));
    // The GUID and the name come first.
    for (qsizetype i = 2; i < fields.size(); ++i) {
        const QStringView field = QStringView(fields.at(i)).trimmed();
        const qsizetype colon = field.indexOf(QLatin1Char(':'));
        // Skips a field without a colon, such as the empty one after a trailing comma, and one
        // with no output name.
        if (colon <= 0) {
            continue;
        }
        QStringView output = field.left(colon);
        // The sign is dropped from the name, so "+leftx" and "-leftx" both come out as bindings of
        // "leftx".
        if (output.front() == QLatin1Char('+') || output.front() == QLatin1Char('-')) {
            output = output.mid(1);
        }
        if (output.isEmpty() || output == QLatin1String("platform") || output == QLatin1String("crc") || output == QLatin1String("hint")
            || output == QLatin1String("sdk>=") || output == QLatin1String("sdk<=")) {
            continue;
        }
        Binding binding;
        binding.output = output.toString();
        if (GamepadMappingTextDetail::readInput(field.mid(colon + 1), binding)) {
            bindings.append(binding);
        }
    }
    return bindings;
}
