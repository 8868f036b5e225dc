// The analyze tools: the QML types of the module "MOX" this library brings, registered when the
// application object is made in a program that links it.

#include "APMDataFlashLogParser.h"
#include "GeoTagController.h"
#include "GeoTagImageModel.h"
#include "LogChartEventMarks.h"
#include "LogChartLine.h"
#include "LogFileParser.h"
#include "LogTimelineBar.h"
#include "LogViewerController.h"
#include "MAVLinkChartController.h"
#include "MAVLinkConsoleController.h"
#include "MAVLinkInspectorController.h"
#include "MOXMAVLinkMessage.h"
#include "MOXMAVLinkMessageField.h"
#include "MOXMAVLinkSystem.h"
#include "OnboardLogController.h"
#include "SubtitleTrack.h"
#include "VideoRecordingList.h"
#include "MOXModuleRegistration.h"

#include <QtCore/QCoreApplication>
#include <QtQml/QQmlEngine>

namespace {

void registerAnalyzeViewQmlTypes()
{
    MOXModuleRegistration::registerOnce([] {
        // Each class's QML_ELEMENT / QML_UNCREATABLE / QML_SINGLETON declaration decides how it is registered.
        qmlRegisterTypesAndRevisions<APMDataFlashLogParser, GeoTagController, GeoTagImageModel, LogChartEventMarks, LogChartLine, LogFileParser, LogTimelineBar, LogViewerController, MAVLinkChartController, MAVLinkConsoleController, MAVLinkInspectorController, MOXMAVLinkMessage, MOXMAVLinkMessageField, MOXMAVLinkSystem, OnboardLogController, SubtitleTrack, VideoRecordingList>("MOX", 1);
    });
}

} // namespace

// A static registration: runs when the application object is made (at once if it exists).
Q_COREAPP_STARTUP_FUNCTION(registerAnalyzeViewQmlTypes)
