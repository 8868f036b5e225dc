import QtQuick

// Creates objects from components on demand and destroys them together.
Item {
    id: manager

    property var rgDynamicObjects: []
    readonly property bool empty: rgDynamicObjects.length === 0

    visible: false

    function createObject(sourceComponent, parentObject, addMapItem) {
        const object = sourceComponent.createObject(parentObject)
        if (sourceComponent.status === Component.Error || !object) {
            console.warn("MOXDynamicObjectManager: createObject failed", sourceComponent.errorString())
            return object
        }
        rgDynamicObjects = rgDynamicObjects.concat([object])
        if (addMapItem === true) {
            parentObject.addMapItem(object)
        }
        return object
    }

    function createObjects(rgSourceComponents, parentObject, addMapItem) {
        for (let i = 0; i < rgSourceComponents.length; i++) {
            createObject(rgSourceComponents[i], parentObject, addMapItem)
        }
    }

    function addObject(object, mapControl) {
        rgDynamicObjects = rgDynamicObjects.concat([object])
        if (mapControl) {
            mapControl.addMapItem(object)
        }
        return object
    }

    function destroyObjects() {
        for (let i = 0; i < rgDynamicObjects.length; i++) {
            if (rgDynamicObjects[i]) {
                rgDynamicObjects[i].destroy()
            }
        }
        rgDynamicObjects = []
    }

    Component.onDestruction: destroyObjects()
}
