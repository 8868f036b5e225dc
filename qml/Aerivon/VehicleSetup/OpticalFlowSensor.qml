import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The last picture of the vehicle's optical-flow camera (image transmission protocol); it is
// shown again with each new picture.
SetupPage {
    id: page

    objectName: "vehicleFlowPage"
    pageName: qsTr("Optical Flow")
    pageDescription: qsTr("The last picture of the vehicle's optical-flow camera.")

    readonly property var _vehicle: Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null

    pageComponent: Component {
        ColumnLayout {
            Image {
                objectName: "vehicleFlowPage_image"
                Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 50
                Layout.preferredHeight: Layout.preferredWidth * 3 / 4
                fillMode: Image.PreserveAspectFit
                cache: false
                smooth: false
                source: page._vehicle ? "image://MOXImages/" + page._vehicle.id + "/" + page._vehicle.flowImageIndex : ""
            }
            MOXLabel {
                objectName: "vehicleFlowPage_count"
                text: page._vehicle ? qsTr("Pictures received: %1").arg(page._vehicle.flowImageIndex) : ""
            }
        }
    }
}
