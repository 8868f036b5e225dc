import QtQuick
import MOX
import Aerivon.Controls

// The radio channels as the vehicle receives them (RC_CHANNELS), in the setup page frame.
SetupPage {
    id: page

    objectName: "vehicleRadioPage"
    pageName: qsTr("Radio")
    pageDescription: qsTr("The radio channels as the vehicle receives them. Move the sticks and switches to see which channel each one drives.")

    pageComponent: Component {
        RCChannelMonitor {
            objectName: "vehicleRadioPage_monitor"
            twoColumn: page.availableWidth > ScreenTools.defaultFontPixelWidth * 70
        }
    }
}
