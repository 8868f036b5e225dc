import QtQuick

// Creates, opens and returns a dialog of `dialogComponent` on demand.
Item {
    id: factory

    required property Component dialogComponent

    visible: false

    function open(props) {
        const dialogParent = factory.parent ? factory.parent : null
        const dialog = (props === undefined || props === null)
            ? dialogComponent.createObject(dialogParent)
            : dialogComponent.createObject(dialogParent, props)
        if (!dialog) {
            console.warn("MOXPopupDialogFactory: Failed to create dialog from dialogComponent")
            return null
        }
        dialog.open()
        return dialog
    }
}
