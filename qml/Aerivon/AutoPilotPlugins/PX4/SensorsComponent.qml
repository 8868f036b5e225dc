import QtQuick
import Aerivon.Controls

// The PX4 Sensors setup page: the calibrations, compasses and sensor settings of SensorsSetup.
SetupPage {
    id: setupPage
    objectName: "px4SensorsPage"
    pageComponent: pageComponent

    Component {
        id: pageComponent

        SensorsSetup {
            width: setupPage.availableWidth
            onScrollToTopRequested: setupPage.scrollToTop()
        }
    }
}
