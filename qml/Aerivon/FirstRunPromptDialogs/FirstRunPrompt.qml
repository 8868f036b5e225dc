import QtQuick
import QtQuick.Controls
import MOX
import Aerivon.Controls

// A prompt of the first start: an OK dialog that records its id as shown when it closes (unless
// told not to), so that it never comes back.
MOXPopupDialog {
    id: prompt

    property int promptId: -1
    property bool markAsShownOnClose: true

    buttons: Dialog.Ok

    onClosed: {
        if (markAsShownOnClose && promptId >= 0 && Aerivon.settingsManager) {
            Aerivon.settingsManager.appSettings.firstRunPromptIdsMarkIdAsShown(promptId)
        }
    }
}
