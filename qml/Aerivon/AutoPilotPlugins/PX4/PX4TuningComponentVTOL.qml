import QtQuick
import Aerivon
import Aerivon.Controls
import MOX

// The PX4 PID tuning page of a VTOL: the multirotor tabs, under one "Multirotor" tab.
SetupPage {
    id: setupPage
    pageComponent: Component {
        PX4TuningComponent {
            width: setupPage.availableWidth
            availableWidth: setupPage.availableWidth
            availableHeight: setupPage.availableHeight
            model: [{ buttonText: qsTr("Multirotor"), tuningPage: "PX4TuningComponentCopterAll.qml" }]
        }
    }
}
