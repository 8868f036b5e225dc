import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MOX
import Aerivon.Controls

// The vehicle's system shell. The console's output fills a text area and the command is typed at
// its end; everything before outputLength is output and cannot be edited. Output is redrawn at
// most every 30 ms, and only while the view is scrolled to the end, so older output can be read
// while the shell keeps talking.
AnalyzePage {
    id: consolePage

    objectName: "mavlinkConsolePage"
    pageComponent: pageComponent
    pageDescription: qsTr("Provides a connection to the vehicle's system shell.")
    allowPopout: true

    readonly property alias controller: consoleController

    MAVLinkConsoleController { id: consoleController }
    MOXPalette { id: consolePalette }

    Component {
        id: pageComponent

        ColumnLayout {
            id: body

            objectName: "mavlinkConsole_body"
            width: consolePage.availableWidth
            height: consolePage.availableHeight
            spacing: ScreenTools.defaultFontPixelHeight / 2

            // Length of the console output in the area; the command being typed follows it.
            property int outputLength: 0
            property bool loaded: false

            // The command as plain text: spaces kept as non-breaking spaces come back as spaces.
            function commandText() {
                return consoleArea.getText(outputLength, consoleArea.length).replace(/\u00a0/g, " ")
            }

            // Text for the rich-text area that shows exactly the characters given.
            function escaped(text) {
                return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/ /g, "&nbsp;")
            }

            function atEnd() {
                return consoleFlickable.contentHeight <= consoleFlickable.height
                        || consoleFlickable.contentY >= consoleFlickable.contentHeight - consoleFlickable.height - 2
            }

            function scrollToEnd() {
                consoleFlickable.contentY = Math.max(0, consoleFlickable.contentHeight - consoleFlickable.height)
            }

            function replaceCommand(command) {
                consoleArea.remove(outputLength, consoleArea.length)
                if (command.length > 0) {
                    consoleArea.insert(outputLength, escaped(command))
                }
                consoleArea.cursorPosition = consoleArea.length
            }

            function redraw() {
                if (!atEnd()) {
                    redrawTimer.restart()
                    return
                }
                const command = commandText()
                const offset = consoleArea.cursorPosition - outputLength
                consoleArea.text = consolePage.controller.text
                outputLength = consoleArea.length
                if (command.length > 0) {
                    consoleArea.insert(outputLength, escaped(command))
                }
                consoleArea.cursorPosition = consoleArea.length
                scrollToEnd()
                consoleArea.cursorPosition = offset < 0 ? consoleArea.length : Math.min(outputLength + offset, consoleArea.length)
            }

            function pasteClipboard() {
                const offset = consoleArea.cursorPosition - outputLength
                const command = commandText()
                const pre = offset > 0 ? command.substring(0, offset) : ""
                const post = offset > 0 ? command.substring(offset) : command
                consoleArea.remove(outputLength, consoleArea.length)
                const kept = consolePage.controller.handleClipboard(pre)
                if (kept.length + post.length > 0) {
                    consoleArea.insert(outputLength, escaped(kept + post))
                }
                consoleArea.cursorPosition = outputLength + kept.length
            }

            function sendCommand() {
                consolePage.controller.sendCommand(commandText())
                consoleArea.remove(outputLength, consoleArea.length)
            }

            // Keys that only look or move around: they leave the command alone.
            readonly property var _passiveKeys: [
                Qt.Key_Escape, Qt.Key_Insert, Qt.Key_Pause, Qt.Key_Print, Qt.Key_SysReq, Qt.Key_Clear, Qt.Key_Home,
                Qt.Key_End, Qt.Key_Left, Qt.Key_Up, Qt.Key_Right, Qt.Key_Down, Qt.Key_PageUp, Qt.Key_PageDown,
                Qt.Key_Shift, Qt.Key_Control, Qt.Key_Meta, Qt.Key_Alt, Qt.Key_AltGr, Qt.Key_CapsLock, Qt.Key_NumLock,
                Qt.Key_ScrollLock, Qt.Key_Super_L, Qt.Key_Super_R, Qt.Key_Menu, Qt.Key_Hyper_L, Qt.Key_Hyper_R,
                Qt.Key_Direction_L, Qt.Key_Direction_R
            ]

            function handleKey(event) {
                if (event.key === Qt.Key_Tab || event.matches(StandardKey.Cut)) {
                    event.accepted = true
                    return
                }
                if (!event.matches(StandardKey.Copy) && _passiveKeys.indexOf(event.key) < 0) {
                    scrollToEnd()
                    if (consoleArea.selectionStart !== consoleArea.selectionEnd && consoleArea.selectionStart < outputLength) {
                        consoleArea.select(outputLength, Math.max(outputLength, consoleArea.selectionEnd))
                    } else if (consoleArea.cursorPosition < outputLength) {
                        consoleArea.cursorPosition = consoleArea.length
                    }
                }
                const noSelection = consoleArea.selectionStart === consoleArea.selectionEnd
                if (event.key === Qt.Key_Left && noSelection && consoleArea.cursorPosition <= outputLength) {
                    event.accepted = true
                } else if (event.key === Qt.Key_Backspace && noSelection && consoleArea.cursorPosition <= outputLength) {
                    event.accepted = true
                } else if (event.key === Qt.Key_Enter || event.key === Qt.Key_Return) {
                    sendCommand()
                    event.accepted = true
                } else if (event.matches(StandardKey.Paste)) {
                    pasteClipboard()
                    event.accepted = true
                } else if (event.key === Qt.Key_Up) {
                    replaceCommand(consolePage.controller.historyUp(commandText()))
                    event.accepted = true
                } else if (event.key === Qt.Key_Down) {
                    replaceCommand(consolePage.controller.historyDown(commandText()))
                    event.accepted = true
                }
            }

            Timer {
                id: redrawTimer
                interval: 30
                repeat: false
                onTriggered: body.redraw()
            }

            Connections {
                target: consolePage.controller
                function onDataChanged() { if (body.loaded) redrawTimer.start() }
                function onRowsInserted() { if (body.loaded) redrawTimer.start() }
                function onRowsRemoved() { if (body.loaded) redrawTimer.start() }
                function onModelReset() { if (body.loaded) redrawTimer.start() }
            }

            Rectangle {
                Layout.fillWidth: true
                Layout.fillHeight: true
                color: consolePalette.windowCard

                Flickable {
                    id: consoleFlickable
                    objectName: "mavlinkConsole_flickable"
                    anchors.fill: parent
                    clip: true
                    flickableDirection: Flickable.VerticalFlick
                    boundsBehavior: Flickable.StopAtBounds

                    TextArea.flickable: TextArea {
                        id: consoleArea
                        objectName: "mavlinkConsole_text"
                        // "> ", as rich text.
                        text: "&gt;&nbsp;"
                        textFormat: TextEdit.RichText
                        wrapMode: TextEdit.Wrap
                        readOnly: ScreenTools.isMobile
                        selectByMouse: true
                        persistentSelection: true
                        font.family: ScreenTools.fixedFontFamily
                        font.pointSize: ScreenTools.defaultFontPointSize
                        color: consolePalette.textPrimary
                        selectedTextColor: consolePalette.accentText
                        selectionColor: consolePalette.accent
                        background: null

                        Keys.onPressed: (event) => body.handleKey(event)

                        Component.onCompleted: {
                            body.outputLength = length
                            cursorPosition = length
                            body.loaded = true
                            if (!ScreenTools.isMobile) {
                                forceActiveFocus()
                            }
                            // Output that arrived before the page was opened.
                            if (consolePage.controller.rowCount() > 0) {
                                redrawTimer.start()
                            }
                        }
                    }

                    ScrollBar.vertical: ScrollBar { }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                visible: ScreenTools.isMobile

                MOXTextField {
                    id: commandField
                    objectName: "mavlinkConsole_commandField"
                    Layout.fillWidth: true
                    placeholderText: qsTr("Enter Commands here...")
                    inputMethodHints: Qt.ImhNoAutoUppercase
                    onAccepted: sendButton.send()
                }

                MOXButton {
                    id: sendButton
                    objectName: "mavlinkConsole_send"
                    text: qsTr("Send")
                    onClicked: send()

                    function send() {
                        consolePage.controller.sendCommand(commandField.text)
                        commandField.text = ""
                        body.scrollToEnd()
                    }
                }
            }
        }
    }
}
