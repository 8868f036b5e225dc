import QtQuick
import QtTest

// One import of the module resolves every type it lists and the 3D types it passes on; each type
// is created once, and any warning (a document that fails to load, a binding error) fails the test.
Item {
    id: harness
    width: 400
    height: 300

    // Types that cannot be created without some properties set; maps get analytic hills and no
    // imagery, so that nothing is fetched from outside.
    readonly property string _quietMap: "Component.onCompleted: { surfaceModel.debugHills = true; surfaceModel.mapType = '' }"
    readonly property var _requiredProperties: ({
        "GeoMap": _quietMap,
        "GeoMapView": _quietMap,
        "GeoMapControls": "geoMap: null",
        "GeoMapMarkerMouseArea": "marker: null"
    })

    readonly property var _nativeTypes: ["GeoMapCamera", "GeoScene", "SurfacePatchModel", "PatchGeometry", "PatchTextureData",
        "CheckerboardTextureData", "GeoMapItem", "GeoMapProjectedPath", "GeoMapSpriteLayer", "FenceWallGeometry",
        "FlightPathGeometry", "PaperPlaneGeometry", "GeoMapFrameTrace", "GeoMapSceneTextureOrder", "GeoMapGroundFill", "GeoMapGroundClear"]

    TestCase {
        name: "GeoMapModule"
        when: windowShown

        function init() {
            failOnWarning(/.*/)
        }

        function test_everyType_data() {
            const types = geoMapInput.documentTypes().concat(harness._nativeTypes)
            return types.map(type => ({ tag: type, type: type }))
        }

        function test_everyType(data) {
            const properties = harness._requiredProperties[data.type] || ""
            const object = Qt.createQmlObject("import Aerivon.GeoMap\n" + data.type + " { " + properties + " }", harness, data.type)
            verify(object !== null)
            wait(0)
            object.destroy()
        }

        function test_documentsListed() {
            const types = geoMapInput.documentTypes()
            verify(types.indexOf("GeoMap") >= 0)
            verify(types.indexOf("GeoMapControls") >= 0)
        }

        // Item, Model and Node reach a document that imports nothing but the module.
        function test_reexportedModules() {
            const object = Qt.createQmlObject("import Aerivon.GeoMap\nItem { property var model: Model { } property var node: Node { } }",
                                              harness, "reexported")
            verify(object.model !== null)
            verify(object.node !== null)
            object.destroy()
        }
    }
}
