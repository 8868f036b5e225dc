import QtTest

import Aerivon.Viewer3D

// The module brings its users the platform modules its documents build on: QtQuick, QtQuick3D,
// QtQuick3D.Helpers and QtPositioning need no import of their own.
Item {
    id: harness

    Component {
        id: sceneNode
        Node {}
    }

    Component {
        id: axisHelper
        AxisHelper {}
    }

    TestCase {
        name: "Viewer3DModuleImports"

        function test_platformTypesResolve() {
            const coordinate = QtPositioning.coordinate(47.4, 8.5)
            verify(coordinate.isValid)
            compare(coordinate.latitude, 47.4)
            compare(sceneNode.status, Component.Ready)
            compare(axisHelper.status, Component.Ready)
            verify(harness instanceof Item)
        }
    }
}
