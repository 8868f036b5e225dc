import QtQuick
import Aerivon.Controls

// The parameter editor as a page of Vehicle Configuration.
ParameterEditor {
}
