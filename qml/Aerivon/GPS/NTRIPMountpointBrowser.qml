pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import MOX
import Aerivon.Controls
import Aerivon.FactControls

// The mountpoint setting, and the caster's source table to choose it from (nearest first when a
// vehicle gives a position). Both can be changed only while the NTRIP client is switched off; the
// table stays listed while it is on, greyed out.
MOXGroupBox {
    id: panel

    // The NTRIP manager whose source table is browsed.
    property QtObject ntripManager: Aerivon.gpsManager ? Aerivon.gpsManager.ntrip : null

    readonly property var _settings: Aerivon.settingsManager.ntripSettings
    readonly property QtObject _controller: ntripManager ? ntripManager.sourceTableController : null
    readonly property bool _active: _settings.ntripServerConnectEnabled.rawValue === true
    readonly property bool _hasHost: String(_settings.ntripServerHostAddress.rawValue) !== ""
    readonly property int _fetchStatus: _controller ? _controller.fetchStatus : NTRIPSourceTableController.Idle
    readonly property bool _fetching: _fetchStatus === NTRIPSourceTableController.InProgress

    function _browse() {
        const vehicle = Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
        if (vehicle) {
            ntripManager.fetchMountpoints(vehicle.coordinate)
        } else {
            ntripManager.fetchMountpoints()
        }
    }

    // Where the label, the field and the button do not fit on one line the label goes above the field.
    readonly property bool _labelAbove: width > 0 && width < mountpointLabelMetrics.advanceWidth + ScreenTools.defaultFontPixelWidth * 46

    TextMetrics {
        id: mountpointLabelMetrics
        font.pointSize: ScreenTools.defaultFontPointSize
        font.family: ScreenTools.normalFontFamily
        text: panel._settings.ntripMountpoint.shortDescription
    }

    heading: qsTr("NTRIP Mountpoint")
    Layout.fillWidth: true
    visible: _settings.userVisible && _settings.ntripMountpoint.userVisible

    RowLayout {
        Layout.fillWidth: true
        spacing: ScreenTools.defaultFontPixelWidth

        LabelledFactTextField {
            objectName: "ntripMountpointField"
            Layout.fillWidth: true
            enabled: !panel._active
            vertical: panel._labelAbove
            fact: panel._settings.ntripMountpoint
            label: panel._settings.ntripMountpoint.shortDescription
            textFieldPreferredWidth: ScreenTools.defaultFontPixelWidth * 30
        }
        MOXButton {
            objectName: "ntripBrowseButton"
            Layout.alignment: Qt.AlignBottom
            text: qsTr("Browse")
            enabled: !panel._active && panel._hasHost && !panel._fetching && !!panel.ntripManager
            onClicked: panel._browse()
        }
    }
    GPSNoteLabel {
        objectName: "ntripMountpointLocked"
        visible: panel._active
        text: qsTr("The NTRIP connection is switched on: disconnect it to change the mountpoint or to browse the caster.")
    }
    GPSNoteLabel {
        objectName: "ntripFetching"
        visible: panel._fetching
        text: qsTr("Fetching mountpoints…")
    }
    GPSNoteLabel {
        objectName: "ntripSourceTableSecurityWarning"
        warning: true
        visible: text !== ""
        text: panel._controller ? panel._controller.securityWarning : ""
    }
    GPSNoteLabel {
        objectName: "ntripFetchError"
        warning: true
        visible: panel._fetchStatus === NTRIPSourceTableController.Error
        text: panel._controller ? panel._controller.fetchError : ""
    }
    NTRIPMountpointList {
        objectName: "ntripMountpointList"
        Layout.fillWidth: true
        enabled: !panel._active
        visible: count > 0
        model: panel._controller ? panel._controller.mountpointModel : null
        selectedMountpoint: String(panel._settings.ntripMountpoint.rawValue)
        onMountpointSelected: (mountpoint) => panel._settings.ntripMountpoint.rawValue = mountpoint
    }
}
