import QtQuick
import Aerivon
import Aerivon.Controls
import MOX

// The PX4 PID tuning page of a copter: its controllers' tabs.
SetupPage {
    id: setupPage
    pageComponent: Component {
        PX4TuningComponentCopterAll {
            width: setupPage.availableWidth
            availableWidth: setupPage.availableWidth
            availableHeight: setupPage.availableHeight
        }
    }
}
