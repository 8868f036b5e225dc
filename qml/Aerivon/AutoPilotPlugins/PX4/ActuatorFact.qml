import QtQuick
import QtQuick.Controls
import Aerivon
import Aerivon.FactControls
import Aerivon.Controls

// One editor for one actuator parameter: a combo box for enumerations, a check box for Booleans,
// the value as text when read-only, otherwise a number field; a note when the vehicle lacks it.
Item {
    id: control
    property var fact: null

    implicitWidth: _loader.item ? _loader.item.implicitWidth : 0
    implicitHeight: _loader.item ? _loader.item.implicitHeight : 0

    Loader {
        id: _loader
        sourceComponent: !control.fact ? missing
                         : control.fact.enumStrings.length > 0 ? combo
                         : control.fact.readOnly ? readOnlyText
                         : control.fact.typeIsBool ? check
                         : field
    }

    Component { id: missing; MOXLabel { text: qsTr("(Param not available)") } }
    Component { id: combo; FactComboBox { fact: control.fact; indexModel: false; sizeToContents: true } }
    Component { id: readOnlyText; MOXLabel { text: control.fact.valueString } }
    Component { id: check; FactCheckBox { fact: control.fact } }
    Component { id: field; FactTextField { fact: control.fact; showUnits: false; width: ScreenTools.defaultFontPixelWidth * 8 } }
}
