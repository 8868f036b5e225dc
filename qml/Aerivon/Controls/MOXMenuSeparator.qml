import QtQuick
import QtQuick.Controls

MenuSeparator {}
