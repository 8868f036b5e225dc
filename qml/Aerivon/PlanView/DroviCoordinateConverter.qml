import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtPositioning
import MOX
import Aerivon.Controls

// Converts a latitude and longitude between decimal degrees and degrees, minutes and seconds.
// Both forms open filled with `initialCoordinate` (the map centre); a conversion gives a result
// that can centre the map (`centerRequested`, then the dialog closes) or be copied in either
// form. Editing any field drops the result.
MOXPopupDialog {
    id: root

    property var initialCoordinate

    signal centerRequested(var coordinate)

    title: qsTr("Coordinate conversion")
    buttons: Dialog.Close

    DroviCoordinateConversion {
        id: conversion
    }

    Component.onCompleted: conversion.setInitialCoordinate(initialCoordinate ? initialCoordinate : QtPositioning.coordinate())
    onInitialCoordinateChanged: conversion.setInitialCoordinate(initialCoordinate)

    ColumnLayout {
        width: Math.min(root.maxContentAvailableWidth, ScreenTools.defaultFontPixelWidth * 64)
        spacing: ScreenTools.defaultFontPixelHeight / 2

        MOXLabel {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: qsTr("Convert latitude/longitude between decimal degrees and degrees, minutes, seconds.")
        }

        SectionHeader { Layout.fillWidth: true; text: qsTr("Decimal degrees") }
        GridLayout {
            Layout.fillWidth: true
            columns: 2
            MOXLabel { text: qsTr("Latitude") }
            MOXTextField {
                objectName: "coordinateConverter_latitude"
                Layout.fillWidth: true
                text: conversion.latitudeText
                onTextEdited: conversion.latitudeText = text
            }
            MOXLabel { text: qsTr("Longitude") }
            MOXTextField {
                objectName: "coordinateConverter_longitude"
                Layout.fillWidth: true
                text: conversion.longitudeText
                onTextEdited: conversion.longitudeText = text
            }
        }
        MOXButton {
            objectName: "coordinateConverter_toDMS"
            text: qsTr("Convert to DMS")
            onClicked: conversion.convertToDMS()
        }

        SectionHeader { Layout.fillWidth: true; text: qsTr("Degrees, minutes, seconds") }
        GridLayout {
            Layout.fillWidth: true
            columns: 2
            MOXLabel { text: qsTr("Latitude") }
            MOXTextField {
                objectName: "coordinateConverter_latitudeDMS"
                Layout.fillWidth: true
                placeholderText: "33 7 30.198 N"
                text: conversion.latitudeDMSText
                onTextEdited: conversion.latitudeDMSText = text
            }
            MOXLabel { text: qsTr("Longitude") }
            MOXTextField {
                objectName: "coordinateConverter_longitudeDMS"
                Layout.fillWidth: true
                placeholderText: "121 30 0 E"
                text: conversion.longitudeDMSText
                onTextEdited: conversion.longitudeDMSText = text
            }
        }
        MOXLabel {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            font.pointSize: ScreenTools.smallFontPointSize
            color: Aerivon.globalPalette.textSecondary
            text: qsTr("Degrees, minutes and seconds separated by spaces, with a hemisphere letter (N, S, E, W) or a minus sign. Output is rounded to 0.01 seconds.")
        }
        MOXButton {
            objectName: "coordinateConverter_toDecimal"
            text: qsTr("Convert to decimal")
            onClicked: conversion.convertToDecimal()
        }

        MOXLabel {
            objectName: "coordinateConverter_result"
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            font.bold: conversion.hasResult
            color: conversion.errorText !== "" ? Aerivon.globalPalette.errorText : Aerivon.globalPalette.textPrimary
            text: conversion.hasResult ? conversion.resultText
                  : conversion.errorText !== "" ? conversion.errorText
                  : qsTr("Convert the current input to enable map centering and copying.")
        }
        RowLayout {
            MOXButton {
                objectName: "coordinateConverter_center"
                text: qsTr("Center map")
                enabled: conversion.hasResult
                onClicked: {
                    root.centerRequested(conversion.result)
                    root.close()
                }
            }
            MOXButton {
                objectName: "coordinateConverter_copyDecimal"
                text: qsTr("Copy decimal")
                enabled: conversion.hasResult
                onClicked: Aerivon.copyToClipboard(conversion.decimalClipboardText())
            }
            MOXButton {
                objectName: "coordinateConverter_copyDMS"
                text: qsTr("Copy DMS")
                enabled: conversion.hasResult
                onClicked: Aerivon.copyToClipboard(conversion.dmsClipboardText())
            }
        }
    }
}
