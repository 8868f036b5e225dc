#pragma once

#include <QtCore/QString>

#include <optional>

#include "MOXLoggingCategory.h"

class QQuickWindow;

MOX_DECLARE_LOGGING_CATEGORY(GraphicsSetupLog)

// Graphics set-up of the main Quick window from environment variables:
//   MOX_RHI_DEBUG            flag: graphics debug layer on; HDR diagnostics
//   MOX_RHI_PIPELINE_CACHE   "0" turns the pipeline cache file off (default on)
//   MOX_FORCE_VIDEO_GPU      "low:high" adapter identifier (Direct3D only; validated and reported)
//   MOX_HDR_OUTPUT           flag: HDR diagnostics; output stays SDR
// On this platform and Qt version the scene graph takes its debug layer and pipeline cache
// from process environment settings read when the first Quick window is made, so those are
// prepared by prepareProcessEnvironment() before the main window is loaded. Direct3D adapter
// selection and the HDR swap-chain probe do not exist here and are reported as such.
namespace GraphicsSetup {

// A flag is on when the variable is set and its value is not exactly "0".
bool envFlagEnabled(const char *name);
// Hexadecimal unsigned 32-bit number with an optional "0x" prefix in any letter case.
std::optional<quint32> parseHexUInt(const QString &text);
// The pipeline cache file, or empty when it is switched off or has no folder.
QString pipelineCacheFile();

// Whether the first Quick window will draw through OpenGL, so that a probe context tells its
// renderer: not with Qt's software scene graph, another graphics API or the offscreen platform.
bool windowDrawsOpenGl(const QString &platformName, const QByteArray &quickBackend, const QByteArray &rhiBackend);
// The renderer string of a throwaway OpenGL context (empty when none can be made), made on a
// thread of the drawing niceness: the driver's own drawing threads, started with the process's
// first context, inherit it.
QByteArray probeOpenGlRenderer();
// True once prepareProcessEnvironment() found that the windows draw on a CPU rasteriser.
bool cpuRasterisedScene();

// Before the first Quick window exists: debug layer and pipeline cache. When the windows will
// draw through OpenGL on a CPU rasteriser, they get no depth and no stencil buffer (unless the
// user chose otherwise): Qt Quick then draws in order without depth testing, and the
// rasteriser draws plain textured rectangles (the video) on its much faster linear path.
void prepareProcessEnvironment();
// Once, for the first Quick window, before its scene graph starts. A render thread that draws on
// a CPU rasteriser goes to the drawing niceness. The window's first frame, which its GUI thread
// waits for, is drawn without the content (FirstFrameReveal), which comes in the next.
void configureMainWindow(QQuickWindow *window);

// Whether an OpenGL renderer name (GL_RENDERER) is a software rasteriser's (Mesa's llvmpipe,
// softpipe or swrast) rather than a graphics processor's.
bool isSoftwareRasterizerName(const QString &renderer);

// Internal steps, exposed for tests.
bool configureForcedAdapter(QQuickWindow *window);
bool softwareRendererRequested();

} // namespace GraphicsSetup
