#pragma once

#include <QtCore/QList>
#include <QtCore/QString>

/// The bindings of an SDL game controller mapping text ("GUID,name,a:b0,leftx:a0,..."), in the
/// order the text gives them, which is the order SDL searches them. SDL 2 reports a binding's
/// input kind and number but not the part of an input axis it takes; the text has it.
namespace GamepadMappingText {

/// SDL's binding kinds (SDL_GameControllerBindType).
enum InputType { InputNone = 0, InputButton = 1, InputAxis = 2, InputHat = 3 };

struct Binding
{
    /// The gamepad element bound, as SDL names it ("a", "leftx", "dpup"), without a half-axis sign.
    QString output;
    InputType inputType = InputNone;
    int button = -1;
    int axis = -1;
    /// The input axis range taken: -32768..32767 for a whole axis, 0..32767 for "+a", 0..-32768
    /// for "-a"; swapped for an inverted axis ("a2~").
    int axisMin = 0;
    int axisMax = 0;
    int hat = -1;
    int hatMask = 0;
};

/// The bindings of the text; fields that are not bindings (the GUID, the name, "platform:",
/// "crc:", "hint:") and bindings whose input cannot be read are left out.
QList<Binding> parse(const QString &mapping);

} // namespace GamepadMappingText
