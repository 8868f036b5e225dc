import QtQuick
import QtTest
import Aerivon

// `import Aerivon` alone reaches the native module and the four standard Qt Quick modules.
TestCase {
    name: "ModuleLayout"

    ColumnLayout { id: layoutFromAerivon }
    Dialog { id: dialogFromAerivon }
    MOXPalette { id: paletteFromAerivon }

    function test_aerivonReexportsMoxAndStandardModules() {
        verify(layoutFromAerivon !== null)
        verify(dialogFromAerivon !== null)
        compare(paletteFromAerivon.colors.length, 46)
        compare(Aerivon.appName, "tst_QmlControls")
    }

    function test_mainWindowFolderResolvesSavedState() {
        const component = Qt.createComponent("qrc:/qml/Aerivon/MainWindow/MainWindowSavedState.qml")
        compare(component.status, Component.Ready, component.errorString())
    }

    function test_areaModulesLoad_data() {
        return [
            { tag: "Controls", source: "import Aerivon.Controls\nimport QtQml\nQtObject { property real h: ScreenTools.defaultFontPixelHeight }" },
            { tag: "FactControls", source: "import Aerivon.FactControls\nimport QtQml\nQtObject {}" },
            { tag: "FlyView", source: "import Aerivon.FlyView\nimport QtQml\nQtObject {}" },
            { tag: "FlightMap", source: "import Aerivon.FlightMap\nimport QtQml\nQtObject {}" },
            { tag: "PlanView", source: "import Aerivon.PlanView\nimport QtQml\nQtObject {}" },
            { tag: "Toolbar", source: "import Aerivon.Toolbar\nimport QtQml\nQtObject {}" },
            { tag: "AppSettings", source: "import Aerivon.AppSettings\nimport QtQml\nQtObject {}" },
            { tag: "Logging", source: "import Aerivon.Logging\nimport QtQml\nQtObject { property var m: MOXLoggingCategoryManager }" },
            { tag: "LogManager", source: "import Aerivon.LogManager\nimport QtQml\nQtObject { property int w: LogEntry.Warning }" },
        ]
    }

    function test_areaModulesLoad(data) {
        const object = Qt.createQmlObject(data.source, this, "areaModule_" + data.tag)
        verify(object !== null)
        object.destroy()
    }

    function test_screenToolsMetrics() {
        const object = Qt.createQmlObject("import Aerivon.Controls\nimport QtQml\nQtObject { property real h: ScreenTools.defaultFontPixelHeight; property real t: ScreenTools.toolbarHeight }", this)
        verify(object.h > 0)
        compare(object.t, object.h * 3)
        object.destroy()
    }
}
