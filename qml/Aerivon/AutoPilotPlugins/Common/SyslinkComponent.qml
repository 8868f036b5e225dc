import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The Syslink radio of a Crazyflie: channel, address (hexadecimal) and data rate.
SetupPage {
    id: syslinkPage

    objectName: "syslinkPage"
    pageComponent: pageContent

    Component {
        id: pageContent

        ColumnLayout {
            width: syslinkPage.availableWidth

            SyslinkComponentController { id: controller }

            MOXLabel { text: qsTr("Radio Settings"); font.bold: true }
            Rectangle {
                Layout.preferredWidth: grid.implicitWidth + ScreenTools.defaultFontPixelWidth * 2
                Layout.preferredHeight: grid.implicitHeight + ScreenTools.defaultFontPixelHeight
                color: Aerivon.globalPalette.windowCard

                GridLayout {
                    id: grid
                    anchors.centerIn: parent
                    columns: 2

                    MOXLabel { text: qsTr("Channel") }
                    MOXTextField {
                        objectName: "syslink_channel"
                        Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 12
                        text: controller.radioChannel
                        validator: IntValidator { bottom: 0; top: 125 }
                        onEditingFinished: controller.radioChannel = text
                    }
                    MOXLabel {
                        Layout.columnSpan: 2
                        font.pointSize: ScreenTools.smallFontPointSize
                        text: qsTr("Channel can be between 0 and 125")
                    }
                    MOXLabel { text: qsTr("Address") }
                    MOXTextField {
                        objectName: "syslink_address"
                        Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 12
                        maximumLength: 10
                        text: controller.radioAddress
                        validator: RegularExpressionValidator { regularExpression: /^[0-9A-Fa-f]*$/ }
                        onEditingFinished: controller.radioAddress = text
                    }
                    MOXLabel {
                        Layout.columnSpan: 2
                        font.pointSize: ScreenTools.smallFontPointSize
                        text: qsTr("Address in hex. Default is E7E7E7E7E7.")
                    }
                    MOXLabel { text: qsTr("Data Rate") }
                    MOXComboBox {
                        objectName: "syslink_rate"
                        model: controller.radioRates
                        currentIndex: controller.radioRate
                        onActivated: (index) => controller.radioRate = index
                    }
                    MOXButton {
                        Layout.columnSpan: 2
                        text: qsTr("Restore Defaults")
                        onClicked: controller.resetDefaults()
                    }
                }
            }
        }
    }
}
