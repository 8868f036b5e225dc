import QtQuick
import MOX
import Aerivon.Controls

// The catalogue of settings pages: which pages exist, in which order, their names and icons,
// when each page may show, and each page's sections with their visibility and search terms.
// Entries are plain records; `sections()` and `pageVisible()` are functions, so a binding that
// calls them follows every setting and state they read.
QtObject {
    id: catalogue

    // A catalogue as it stands with "Advanced settings" on, whatever the switch says (the search
    // tells of the pages and sections that only the switch hides).
    property bool advancedAssumed: false
    // Where "Advanced settings" is switched: a page key and the name of its section.
    readonly property string advancedSwitchPage: "reruzaraz"
    readonly property string advancedSwitchSection: "Interface"

    readonly property var _sm: Aerivon.settingsManager
    readonly property bool _advanced: advancedAssumed || (Aerivon.corePlugin ? Aerivon.corePlugin.showAdvancedUI : false)
    readonly property bool _debugBuild: ScreenTools.isDebug
    readonly property string _pageUrlBase: "qrc:/qml/Aerivon/AppSettings/"

    readonly property int count: entries.length

    function get(index) {
        return index >= 0 && index < entries.length ? entries[index] : null
    }

    // The first search term: page key, section name and keyword phrases lower-cased, each once;
    // then the section name and each phrase translated in the page's context.
    function searchTerms(nameKey, context, sectionName, keywords) {
        const seen = []
        const parts = []
        const add = function(text) {
            const lower = text.toLowerCase()
            if (seen.indexOf(lower) < 0) {
                seen.push(lower)
                parts.push(lower)
            }
        }
        add(nameKey)
        add(sectionName)
        for (let i = 0; i < keywords.length; i++) {
            add(keywords[i])
        }
        const terms = [parts.join(" ")]
        terms.push(qsTranslate(context, sectionName).toLowerCase())
        for (let j = 0; j < keywords.length; j++) {
            terms.push(qsTranslate(context, keywords[j]).toLowerCase())
        }
        return terms
    }

    function _section(nameKey, context, index, name, keywords, visible) {
        return {
            index: index,
            nameKey: name,
            name: qsTranslate(context, name),
            searchTerms: searchTerms(nameKey, context, name, keywords),
            visible: visible
        }
    }

    // True when at least one of the settings is user-visible.
    function anyVisible(facts) {
        for (let i = 0; i < facts.length; i++) {
            if (facts[i] && facts[i].userVisible !== false) {
                return true
            }
        }
        return false
    }

    function _group(name) {
        return _sm ? _sm[name] : null
    }

    function _facts(groupName, names) {
        const group = _group(groupName)
        if (!group) {
            return []
        }
        return names.map(function(name) { return group[name] })
    }

    function _groupVisible(groupName) {
        const group = _group(groupName)
        return group ? group.userVisible !== false : false
    }

    function _raw(groupName, name) {
        const group = _group(groupName)
        return group && group[name] ? group[name].rawValue : undefined
    }

    function _page(position, nameKey, icon, component, context, visible, sectionList) {
        return {
            position: position,
            name: qsTranslate("SettingsPages.json", nameKey),
            nameKey: nameKey,
            url: _pageUrlBase + component + ".qml",
            iconUrl: icon,
            context: context,
            pageVisible: visible,
            sections: sectionList === null ? function() { return [] } : function() {
                const raw = sectionList()
                return raw.map(function(s, i) { return catalogue._section(nameKey, context, i, s[0], s[1], s[2]) })
            }
        }
    }

    function _divider(position) {
        return { position: position, name: "Divider" }
    }

    readonly property var entries: [
        _page(0, "reruzaraz", "qrc:/InstrumentValueIcons/usb.svg", "DroviSettings", "Drovi.SettingsUI.json",
              function() { return true },
              function() {
                  const c = catalogue
                  return [
                      ["Automatic Aircraft Discovery", ["Automatically discover aircraft over UDP", "Ground station UDP listening port"],
                       c.anyVisible(c._facts("autoConnectSettings", ["autoConnectUDP", "udpListenPort"]))],
                      ["Connect a STA radio", ["sta", "udp", "radio"], c._raw("autoConnectSettings", "autoConnectUDP") === false],
                      ["UDP connection status", ["udp", "heartbeat", "connection", "diagnostics"], true],
                      ["Aircraft Connections", ["connection", "udp", "tcp", "serial", "aircraft"], true],
                      ["reruzaraz Network", ["reruzaraz", "mesh", "ap", "sta", "fleet"],
                       c.anyVisible(c._facts("droviSettings", ["networkMode", "showFleetPanel", "meshEndpoint", "meshShowTopology", "meshMapLinks"]))],
                      ["Interface", ["Language / 语言", "Advanced settings", "advanced tools"],
                       c.anyVisible(c._facts("appSettings", ["qLocaleLanguage"]).concat(c._facts("droviSettings", ["advancedSettings"])))],
                      ["TCP Aircraft Connections", ["tcp", "aircraft", "connection"], c._advanced],
                      ["Batch UDP listeners", ["udp", "batch", "listen", "connection"], c._advanced],
                      ["Fleet operation journal", ["journal", "fleet", "snapshot", "operation log", "telemetry"],
                       c.anyVisible(c._facts("droviSettings", ["fleetJournalMaximumAge", "fleetJournalMaximumSize"]))]
                  ]
              }),
        _page(1, "General", "qrc:/res/MOXLogoWhite", "GeneralSettings", "General.SettingsUI.json",
              function() { return true },
              function() {
                  const c = catalogue
                  return [
                      ["General", ["language", "locale", "color scheme", "dark mode", "theme", "palette", "follow me", "audio", "volume", "sound", "gstreamer", "debug level", "ui scale", "font size", "zoom", "save path", "storage", "reset", "clear settings", "factory reset"],
                       c.anyVisible(c._facts("appSettings", ["qLocaleLanguage", "indoorPalette", "followTarget", "audioVolume", "androidDontSaveToSDCard", "uiScalePercent", "savePath", "clearSettingsNextBoot"]))],
                      ["Vehicle Preferences", ["firmware", "ardupilot", "px4", "vehicle", "multirotor", "fixed wing", "vtol", "rover", "sub"],
                       c._advanced && c.anyVisible(c._facts("appSettings", ["preferredFirmwareClass", "preferredVehicleClass"]))],
                      ["Units", ["units", "metric", "imperial", "distance", "speed", "area", "temperature", "feet", "meters", "coordinates", "dms", "utm", "mgrs"],
                       c._groupVisible("unitsSettings") && c.anyVisible(c._facts("unitsSettings", ["horizontalDistanceUnits", "verticalDistanceUnits", "areaUnits", "speedUnits", "temperatureUnits", "coordinateFormat"]))]
                  ]
              }),
        _page(2, "Fly View", "qrc:/qmlimages/PaperPlane.svg", "FlyViewSettings", "FlyView.SettingsUI.json",
              function() { return true },
              function() {
                  const c = catalogue
                  return [
                      ["General", ["checklist", "preflight", "multi vehicle", "center map", "log replay", "camera control", "home position", "mission popup", "geomap", "3d map", "map engine", "debug", "force arm"],
                       c.anyVisible(c._facts("appSettings", ["useChecklist", "enforceChecklist", "enableMultiVehiclePanel"])
                                    .concat(c._facts("flyViewSettings", ["keepMapCenteredOnVehicle", "showLogReplayStatusBar", "showSimpleCameraControl", "updateHomePosition", "enableAutomaticMissionPopups", "allowForceArm", "useGeoMapEngine", "geoMapDebugUI"])))],
                      ["Guided Commands", ["altitude", "guided", "minimum", "maximum", "goto", "go to", "loiter radius", "confirmation"],
                       c.anyVisible(c._facts("flyViewSettings", ["guidedMinimumAltitude", "guidedMaximumAltitude", "maxGoToLocationDistance", "forwardFlightGoToLocationLoiterRad", "goToLocationRequiresConfirmInGuided"]))],
                      ["MAVLink Actions", ["mavlink action", "pre-arm", "post-arm", "disarm"], true],
                      ["Virtual Joystick", ["joystick", "virtual stick", "throttle", "left handed", "auto center"],
                       c.anyVisible(c._facts("appSettings", ["virtualJoystick", "virtualJoystickAutoCenterThrottle", "virtualJoystickLeftHandedMode"]))],
                      ["Instrument Panel", ["compass", "indicators", "hud", "instrument", "nose up"],
                       c.anyVisible(c._facts("flyViewSettings", ["showAdditionalIndicatorsCompass", "lockNoseUpCompass", "instrumentQmlFile2"]))]
                  ]
              }),
        _page(3, "Plan View", "qrc:/qmlimages/Plan.svg", "PlanViewSettings", "PlanView.SettingsUI.json",
              function() { return true },
              function() {
                  const c = catalogue
                  return [
                      ["General", ["mission altitude", "default altitude", "vtol transition", "condition gate", "takeoff", "landing pattern", "waypoint"],
                       c.anyVisible(c._facts("appSettings", ["defaultMissionItemAltitude"])
                                    .concat(c._facts("planViewSettings", ["vtolTransitionDistance", "useConditionGate", "takeoffItemNotRequired", "allowMultipleLandingPatterns"])))],
                      ["Experimental", ["plan panel", "tabs", "tree view", "geomap", "3d map"],
                       c.anyVisible(c._facts("planViewSettings", ["useNewPlanPanel", "useGeoMapEngine"]))]
                  ]
              }),
        _divider(4),
        _page(5, "ADSB Server", "qrc:/InstrumentValueIcons/airplane.svg", "ADSBServerSettings", "ADSBVehicleManager.SettingsUI.json",
              function() { return catalogue._advanced },
              function() {
                  const c = catalogue
                  return [
                      ["ADSB Server", ["adsb", "ads-b", "traffic", "aircraft", "tracking", "sbs", "server", "host", "port"],
                       c.anyVisible(c._facts("adsbVehicleManagerSettings", ["adsbServerConnectEnabled", "adsbServerHostAddress", "adsbServerPort"]))]
                  ]
              }),
        _page(6, "Comm Links", "qrc:/InstrumentValueIcons/usb.svg", "CommLinksSettings", "CommLinks.SettingsUI.json",
              function() { return catalogue._advanced },
              function() {
                  const c = catalogue
                  return [
                      ["Link Management", ["link", "connection", "serial", "tcp", "udp", "bluetooth", "add link"], true],
                      ["Android Serial", ["serial", "posix", "uart", "tty", "android"], c.anyVisible(c._facts("appSettings", ["androidUsePosixSerial"]))],
                      ["AutoConnect", ["auto connect", "pixhawk", "sik radio", "librepilot", "udp", "usb"],
                       c._groupVisible("autoConnectSettings") && c.anyVisible(c._facts("autoConnectSettings", ["autoConnectPixhawk", "autoConnectSiKRadio", "autoConnectLibrePilot", "autoConnectUDP"]))]
                  ]
              }),
        _page(7, "App Logging", "qrc:/InstrumentValueIcons/conversation.svg", "LoggingSettings", "Logging.SettingsUI.json",
              function() { return catalogue._advanced },
              function() {
                  const c = catalogue
                  return [
                      ["Save To Disk", ["disk", "logging", "file", "flush", "save", "path", "compression", "rotation", "backup"],
                       c.anyVisible(c._facts("logManagerSettings", ["diskLoggingEnabled", "diskLoggingMaxFileSizeMB", "diskLoggingMaxBackupFiles", "saveFormat"]))],
                      ["Log Viewer", ["console", "buffer", "entries", "elapsed", "timestamp", "time", "gstreamer", "debug"],
                       c.anyVisible(c._facts("appSettings", ["showAppLogTimestampAsElapsedTime", "gstDebugLevel"]))]
                  ]
              }),
        _page(8, "App Log Viewer", "qrc:/InstrumentValueIcons/conversation.svg", "AppLogging", "",
              function() { return true }, null),
        _page(9, "Maps", "qrc:/InstrumentValueIcons/globe.svg", "MapsSettings", "Maps.SettingsUI.json",
              function() { return true },
              function() {
                  const c = catalogue
                  return [
                      ["Map Provider", ["map provider", "satellite", "terrain", "street", "hybrid", "google", "bing"], true],
                      ["Offline Maps", ["offline", "download", "cache", "tile set"], true],
                      ["Tokens", ["token", "api key", "tianditu", "mapbox", "esri", "vworld", "openaip", "linz"],
                       c.anyVisible(c._facts("appSettings", ["tiandituToken", "mapboxToken", "esriToken", "vworldToken", "openaipToken", "linzToken"]))],
                      ["Mapbox Login", ["mapbox", "account", "style"], c.anyVisible(c._facts("appSettings", ["mapboxAccount", "mapboxStyle"]))],
                      ["Custom Map URL", ["custom map", "wms", "tile url", "tile server"], c.anyVisible(c._facts("appSettings", ["customURL"]))],
                      ["Tile Cache", ["cache", "disk size", "memory size", "tile cache"],
                       c.anyVisible(c._facts("mapsSettings", ["maxCacheDiskSize", "maxCacheMemorySize"]))]
                  ]
              }),
        _page(10, "GNSS Receiver", "qrc:/qmlimages/GPS.svg", "GNSSReceiverSettings", "GNSSReceiver.SettingsUI.json",
              function() { return true },
              function() {
                  return [
                      ["GNSS Receiver Status", ["rtk", "gnss", "gps", "base station", "receiver", "status", "fix", "satellites", "jamming", "spoofing"], true],
                      ["GNSS Receiver", ["rtk", "gnss", "gps", "nmea", "external gps", "base station", "receiver", "role", "passive", "position only", "survey-in", "fixed position", "u-blox", "septentrio", "automatic", "detection", "serial", "tcp", "udp", "startup", "auto connect"], true],
                      ["GCS Position", ["gcs position", "ground station position", "position source", "internal gps", "this device", "nmea", "gps"], true]
                  ]
              }),
        _page(11, "RTK Corrections", "qrc:/InstrumentValueIcons/globe.svg", "RTKCorrectionsSettings", "RTKCorrections.SettingsUI.json",
              function() { return true },
              function() {
                  const c = catalogue
                  return [
                      ["Corrections Status", ["corrections", "rtk", "status", "selected stream", "data rate"], true],
                      ["NTRIP Connection", ["ntrip", "rtk", "connection status", "corrections"], true],
                      ["NTRIP Server", ["ntrip server", "rtk", "caster", "host", "port", "username", "password", "tls"],
                       c._groupVisible("ntripSettings") && c.anyVisible(c._facts("ntripSettings", ["ntripServerHostAddress", "ntripServerPort", "ntripUsername", "ntripUseTls", "ntripAllowSelfSignedCerts"]))],
                      ["NTRIP Mountpoint", ["mountpoint", "browse", "stream", "source table"], true],
                      ["GGA Position Reporting", ["gga", "vrs", "nmea", "position", "network rtk", "ntrip"],
                       c._groupVisible("ntripSettings") && c.anyVisible(c._facts("ntripSettings", ["ntripGgaPositionSource", "ntripGgaIntervalSec"]))],
                      ["NTRIP Message Filter", ["rtcm", "whitelist", "message filter", "ntrip"],
                       c._groupVisible("ntripSettings") && c.anyVisible(c._facts("ntripSettings", ["ntripWhitelist"]))],
                      ["UDP RTCM Input", ["udp rtcm", "udp input", "corrections"],
                       c._groupVisible("gpsCorrectionSettings") && c.anyVisible(c._facts("gpsCorrectionSettings", ["rtcmUdpInputEnabled", "rtcmUdpInputPort"]))],
                      ["UDP Forwarding", ["udp forward", "udp output", "relay", "corrections forward", "rtcm"],
                       c._groupVisible("gpsCorrectionSettings") && c.anyVisible(c._facts("gpsCorrectionSettings", ["rtcmUdpOutputEnabled", "rtcmUdpOutputAddress", "rtcmUdpOutputPort"]))],
                      ["Correction Routing", ["corrections", "rtcm", "source", "stream", "routing", "automatic", "priority"],
                       c._groupVisible("gpsCorrectionSettings") && c.anyVisible(c._facts("gpsCorrectionSettings", ["correctionSource"]))]
                  ]
              }),
        _page(12, "PX4 Log Transfer", "qrc:/InstrumentValueIcons/inbox-download.svg", "PX4LogTransferSettings", "PX4LogTransfer.SettingsUI.json",
              function() {
                  const options = Aerivon.corePlugin ? Aerivon.corePlugin.options : null
                  const vehicle = Aerivon.multiVehicleManager ? Aerivon.multiVehicleManager.activeVehicle : null
                  return catalogue._advanced && options !== null && options !== undefined && options.showPX4LogTransferOptions
                         && Aerivon.px4ProFirmwareSupported && (!vehicle || vehicle.px4Firmware === true)
              },
              function() {
                  return [
                      ["Log Control", ["px4 log", "logging", "start log", "stop log", "auto log"], true],
                      ["Upload Settings", ["upload", "flight review", "email", "description", "wind", "rating"], true],
                      ["Log Files", ["log files", "download", "delete", "upload logs"], true]
                  ]
              }),
        _page(13, "Remote ID", "qrc:/qmlimages/RidIconManNoID.svg", "RemoteIDSettings", "RemoteID.SettingsUI.json",
              function() { return true },
              function() {
                  const c = catalogue
                  return [
                      ["Region", ["region", "faa", "eu", "remote id", "regulation"], c.anyVisible(c._facts("remoteIDSettings", ["region"]))],
                      ["Basic ID", ["basic id", "serial number", "drone id", "ua type", "registration", "broadcast"],
                       c.anyVisible(c._facts("remoteIDSettings", ["sendBasicID", "basicIDType", "basicIDUaType", "basicID"]))],
                      ["Operator ID", ["operator", "pilot", "registration", "broadcast"],
                       c.anyVisible(c._facts("remoteIDSettings", ["sendOperatorID", "operatorIDType", "operatorIDEU", "operatorIDFAA"]))],
                      ["Self ID", ["self id", "flight purpose", "emergency", "broadcast", "description"],
                       c.anyVisible(c._facts("remoteIDSettings", ["sendSelfID", "selfIDType", "selfIDFree", "selfIDExtended", "selfIDEmergency"]))],
                      ["GroundStation Location", ["ground station", "gcs location", "gcs position", "position source", "latitude", "longitude", "altitude", "accuracy", "fixed position", "gnss"],
                       c.anyVisible(c._facts("remoteIDSettings", ["locationType", "latitudeFixed", "longitudeFixed", "altitudeFixed"]))],
                      ["EU Vehicle Info", ["eu", "classification", "category", "class", "ce marking"],
                       Number(c._raw("remoteIDSettings", "region")) === 1
                       && c.anyVisible(c._facts("remoteIDSettings", ["classificationType", "categoryEU", "classEU"]))]
                  ]
              }),
        _page(14, "Telemetry", "qrc:/InstrumentValueIcons/drone.svg", "TelemetrySettings", "Telemetry.SettingsUI.json",
              function() { return catalogue._advanced },
              function() {
                  const c = catalogue
                  return [
                      ["Ground Station", ["system id", "mavlink id", "heartbeat", "initial download", "gcs"],
                       c.anyVisible(c._facts("mavlinkSettings", ["gcsMavlinkSystemID", "sendGCSHeartbeat", "noInitialDownloadWhenArmed"]))],
                      ["MAVLink Forwarding", ["forward", "relay", "mavlink forward", "host"],
                       c.anyVisible(c._facts("mavlinkSettings", ["forwardMavlink", "forwardMavlinkHostName"]))],
                      ["Logging", ["telemetry log", "tlog", "save log", "recording", "csv"],
                       c.anyVisible(c._facts("mavlinkSettings", ["telemetrySave", "telemetrySaveNotArmed", "saveCsvTelemetry"]))],
                      ["Stream Rates (ArduPilot Only)", ["stream rate", "ardupilot", "apm", "raw sensors", "rc channels", "position rate"],
                       Aerivon.apmFirmwareSupported
                       && c.anyVisible(c._facts("mavlinkSettings", ["apmStartMavlinkStreams"])
                                       .concat(c._facts("apmMavlinkStreamRateSettings", ["streamRateRawSensors", "streamRateExtendedStatus", "streamRateRCChannels", "streamRatePosition", "streamRateExtra1", "streamRateExtra2", "streamRateExtra3"])))],
                      ["Signing Key", ["signing", "encryption", "key", "security", "mavlink2"], true],
                      ["Link Status", ["link status", "packet loss", "received", "sent", "latency"], true]
                  ]
              }),
        _page(15, "Video", "qrc:/InstrumentValueIcons/camera.svg", "VideoSettings", "Video.SettingsUI.json",
              function() { return catalogue._groupVisible("videoSettings") },
              function() {
                  const c = catalogue
                  const video = c._group("videoSettings")
                  const manager = Aerivon.videoManager
                  const autoStream = manager ? manager.autoStreamConfigured === true : false
                  const streamSource = manager ? manager.isStreamSource === true : false
                  const sourceDisabled = video !== null && video !== undefined
                                         && video.videoSource.rawValue === video.disabledVideoSource && !autoStream
                  return [
                      ["Video Source", ["video source", "camera", "stream", "usb camera", "resolution", "frame rate", "camera format", "white balance", "zoom", "exposure", "focus"],
                       c.anyVisible(c._facts("videoSettings", ["videoSource", "uvcCameraRotation", "uvcCameraMirror", "uvcWhiteBalance", "uvcFocusMode"]))],
                      ["Connection", ["rtsp", "tcp", "udp", "mpegts", "video url", "stream url"],
                       !sourceDisabled && !autoStream && streamSource && c.anyVisible(c._facts("videoSettings", ["rtspUrl", "tcpUrl", "udpUrl"]))],
                      ["Settings", ["aspect ratio", "low latency", "decoder", "hardware decode", "disable when disarmed", "gpu", "zero-copy", "backend", "gstreamer", "qt multimedia", "ffmpeg"],
                       !sourceDisabled && streamSource
                       && c.anyVisible(c._facts("videoSettings", ["videoBackend", "aspectRatio", "disableWhenDisarmed", "lowLatencyMode", "rtpJitterLatencyMs", "rtspAutoReconnect", "forceCpuVideoPath", "forceVideoDecoder"]))],
                      ["Local Video Storage", ["record", "recording format", "mp4", "mkv", "storage limit", "video file", "codec"],
                       !sourceDisabled && c.anyVisible(c._facts("videoSettings", ["recordingFormat", "enableStorageLimit", "maxVideoSize"]))],
                      ["Video Display", ["grid lines", "telemetry overlay", "display fit", "fit width", "fit height", "crop"],
                       c.anyVisible(c._facts("videoSettings", ["gridLines", "showTelemetryOverlay", "videoFit"]))]
                  ]
              }),
        _page(16, "3D View", "qrc:/qml/Aerivon/Viewer3D/City3DMapIcon.svg", "Viewer3DSettings", "Viewer3D.SettingsUI.json",
              function() { return catalogue._advanced && catalogue._groupVisible("viewer3DSettings") },
              function() {
                  const c = catalogue
                  return [
                      ["General", ["3d view", "3d map", "enable 3d", "map provider", "deprecated"],
                       c.anyVisible(c._facts("viewer3DSettings", ["enabled", "mapProvider", "keepSceneAlive"]))],
                      ["Data", ["osm", "openstreetmap", "3d data", "building height", "altitude bias"],
                       c.anyVisible(c._facts("viewer3DSettings", ["osmFilePath", "buildingLevelHeight", "altitudeBias"]))]
                  ]
              }),
        _divider(17),
        _page(18, "Help", "qrc:/InstrumentValueIcons/question.svg", "HelpSettings", "",
              function() { return true }, null),
        _divider(19),
        _page(20, "Mock Link", "qrc:/InstrumentValueIcons/drone.svg", "MockLink", "",
              function() { return false }, null),
        _page(21, "Debug", "qrc:/InstrumentValueIcons/bug.svg", "DebugWindow", "",
              function() { return catalogue._advanced && catalogue._debugBuild }, null),
        _page(22, "Palette Test", "qrc:/InstrumentValueIcons/photo.svg", "QmlTest", "",
              function() { return catalogue._advanced && catalogue._debugBuild }, null)
    ]
}
