import QtQuick

// Guided actions a vendor build adds (codes from the controller's customActionStart). A vendor
// replaces this file; the base one handles nothing.
QtObject {
    function customConfirmAction(actionCode, actionData, mapIndicator, confirmDialog) {
        return false
    }

    function customExecuteAction(actionCode, actionData, sliderOutputValue, optionChecked) {
        return false
    }
}
