import QtQuick

// Guided actions a vendor build adds to the fly view's Actions panel. A vendor replaces this file;
// each entry of `model` is { title, action (from the controller's customActionStart), visible,
// enabled }, and a click asks the guided controller for that action (its custom controller
// confirms and executes it). The base file adds none.
QtObject {
    property var guidedController: null
    property var model: []
}
