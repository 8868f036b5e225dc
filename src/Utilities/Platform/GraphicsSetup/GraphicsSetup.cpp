/*
 * Prepares the environment for Qt Quick's renderer and sets up the first Quick window.
 * prepareProcessEnvironment() finds out with a short-lived OpenGL context whether scenes are
 * rasterised on the processor, keeps the answer in cpuRasterised and sets the variables for
 * buffers, debug layer and pipeline cache. It has to run before the first window, because the
 * scene graph reads those variables and configureMainWindow() reads cpuRasterised.
 * FirstWindowConfigurator waits for the native surface of the first Quick window and hands that
 * window to configureMainWindow().
 */
#include "GraphicsSetup.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QStandardPaths>
#include <QtCore/QThread>
#include <QtGui/QGuiApplication>
#include <QtGui/QOffscreenSurface>
#include <QtGui/QOpenGLContext>
#include <QtGui/QOpenGLFunctions>
#include <QtGui/QPlatformSurfaceEvent>
#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGRendererInterface>

#include "BackgroundThreadPriority.h"
#include "FirstFrameReveal.h"
#include "FirstWindowConfigurator.h"

#include <thread>

MOX_LOGGING_CATEGORY(GraphicsSetupLog, "API.GraphicsSetup")

bool GraphicsSetup::envFlagEnabled(const char *name)
{
    // Only the exact value 0 turns a set variable off; "false" counts as on.
    return qEnvironmentVariableIsSet(name) && qgetenv(name) != "0";
}

std::optional<quint32> GraphicsSetup::parseHexUInt(const QString &text)
{
    QString rest = text.trimmed();
    if (rest.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        rest = rest.mid(2);
    }
    // "0x1F" and "1f" both give 31. The prefix alone ends here, and a value beyond 32 bits fails
    // in toUInt() below.
    if (rest.isEmpty()) {
        return std::nullopt;
    }
    bool ok = false;
    const uint value = rest.toUInt(&ok, 16);
    if (!ok) {
        return std::nullopt;
    }
    return quint32(value);
}

QString GraphicsSetup::pipelineCacheFile()
{
    // Only the value 0 turns the cache off. The empty path returned here and on the failures below
    // tells the caller to set no cache variables.
    if (qEnvironmentVariableIsSet("MOX_RHI_PIPELINE_CACHE") && qgetenv("MOX_RHI_PIPELINE_CACHE") == "0") {
        return QString();
    }
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (dir.isEmpty()) {
        qCWarning(GraphicsSetupLog) << "RHI pipeline cache disabled: no writable cache location";
        return QString();
    }
    if (!QDir().mkpath(dir)) {
        qCWarning(GraphicsSetupLog) << "RHI pipeline cache disabled: failed to create" << dir;
        return QString();
    }
    return dir + QStringLiteral("/mox_rhi_pipeline.cache");
}

namespace {

// Written by prepareProcessEnvironment(); stays false when no window drawing with OpenGL is
// expected, since the renderer is then not probed.
bool cpuRasterised = false;

// A value already in the environment wins over the one given here.
void setUnlessChosen(const char *name, const char *value)
{
    if (!qEnvironmentVariableIsSet(name)) {
        qputenv(name, value);
    }
}

} // namespace

bool GraphicsSetup::windowDrawsOpenGl(const QString &platformName, const QByteArray &quickBackend, const QByteArray &rhiBackend)
{
    // No platform name: no GUI application, so no window either.
    if (platformName.isEmpty() || platformName == QLatin1String("offscreen") || platformName == QLatin1String("minimal")) {
        return false;
    }
    // An empty variable counts as Qt's default, taken here as the rhi backend with OpenGL.
    // Platform xcb with both empty gives true; with rhiBackend "vulkan" it gives false.
    if (!quickBackend.isEmpty() && quickBackend != "rhi") {
        return false;
    }
    return rhiBackend.isEmpty() || rhiBackend.compare("opengl", Qt::CaseInsensitive) == 0;
}

QByteArray GraphicsSetup::probeOpenGlRenderer()
{
    // Created on the calling thread, not in the probe thread: Qt wants a QOffscreenSurface created
    // and destroyed on the GUI thread, as a window may stand behind it. Only the context is made
    // on the other thread.
    QOffscreenSurface surface;
    surface.create();
    if (!surface.isValid()) {
        return {};
    }
    const auto rendererOfNewContext = [&surface]() -> QByteArray {
        QOpenGLContext context;
        if (!context.create() || !context.makeCurrent(&surface)) {
            return {};
        }
        const auto *name = reinterpret_cast<const char *>(context.functions()->glGetString(GL_RENDERER));
        // Copied while the context is current, since the string belongs to the OpenGL
        // implementation.
        const QByteArray renderer = name ? QByteArray(name) : QByteArray();
        context.doneCurrent();
        return renderer;
    };
    // The process's first context starts the threads a driver draws with (a software rasteriser's
    // workers, which every later context shares): it is made on a thread of the drawing niceness,
    // and they inherit it. The GUI thread keeps its own. A platform without contexts on other
    // threads is asked on the GUI thread.
    QByteArray renderer;
    std::thread probe([&rendererOfNewContext, &renderer]() {
        (void) BackgroundThreadPriority::lowerCurrentThread(BackgroundThreadPriority::kDrawingNiceness);
        renderer = rendererOfNewContext();
    });
    // Joined before renderer is read: the thread writes it through a reference and uses the
    // surface of this stack frame.
    probe.join();
    // If the second try fails too, the empty name matches no software rasteriser and the scene
    // counts as not drawn on the processor.
    return renderer.isEmpty() ? rendererOfNewContext() : renderer;
}

bool GraphicsSetup::cpuRasterisedScene()
{
    return cpuRasterised;
}

void GraphicsSetup::prepareProcessEnvironment()
{
    // The probe needs a QGuiApplication that already exists. Without one, only the debug layer and
    // the pipeline cache below are set up.
    const bool guiApplication = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
    if (guiApplication && windowDrawsOpenGl(QGuiApplication::platformName(), qgetenv("QT_QUICK_BACKEND"), qgetenv("QSG_RHI_BACKEND"))) {
        const QByteArray renderer = probeOpenGlRenderer();
        cpuRasterised = isSoftwareRasterizerName(QString::fromLatin1(renderer));
        qCInfo(GraphicsSetupLog) << "OpenGL renderer:" << renderer << (cpuRasterised ? "(rasterised on the processor)" : "");
        if (cpuRasterised) {
            setUnlessChosen("QSG_NO_DEPTH_BUFFER", "1");
            setUnlessChosen("QSG_NO_STENCIL_BUFFER", "1");
        }
    }
    if (envFlagEnabled("MOX_RHI_DEBUG")) {
        qputenv("QSG_RHI_DEBUG_LAYER", "1");
        qCDebug(GraphicsSetupLog) << "RHI debug layer enabled";
    }
    const QString cache = pipelineCacheFile();
    if (!cache.isEmpty()) {
        // On a first run there is no file to load, but the save path is still set, so that a later
        // run can find one.
        if (QFile::exists(cache)) {
            qputenv("QSG_RHI_PIPELINE_CACHE_LOAD", QFile::encodeName(cache));
        }
        qputenv("QSG_RHI_PIPELINE_CACHE_SAVE", QFile::encodeName(cache));
        qCDebug(GraphicsSetupLog) << "RHI pipeline cache:" << cache;
    }
}

// Reads and logs the request but leaves the window as it is. True means that the variable was well
// formed, not that another adapter is in use.
bool GraphicsSetup::configureForcedAdapter(QQuickWindow *window)
{
    Q_UNUSED(window)
    if (!qEnvironmentVariableIsSet("MOX_FORCE_VIDEO_GPU")) {
        return false;
    }
    const QString value = qEnvironmentVariable("MOX_FORCE_VIDEO_GPU");
    // Empty parts are kept so that "1a::2" counts as three parts and is refused instead of being
    // read as "1a:2". "0x1a:0" gives low 26 and high 0.
    const QStringList parts = value.split(QLatin1Char(':'), Qt::KeepEmptyParts);
    std::optional<quint32> low;
    std::optional<quint32> high;
    if (parts.size() == 2) {
        low = parseHexUInt(parts.at(0));
        high = parseHexUInt(parts.at(1));
    }
    if (!low || !high) {
        qCWarning(GraphicsSetupLog) << "MOX_FORCE_VIDEO_GPU malformed (expected hex 'low:high'):" << value;
        return false;
    }
    qCWarning(GraphicsSetupLog).nospace() << "MOX_FORCE_VIDEO_GPU: forcing adapter LUID low=0x" << Qt::hex << *low
                                          << " high=0x" << *high << " is not supported on this platform; using the default adapter";
    return true;
}

bool GraphicsSetup::softwareRendererRequested()
{
    return envFlagEnabled("QSG_RHI_PREFER_SOFTWARE_RENDERER");
}

bool GraphicsSetup::isSoftwareRasterizerName(const QString &renderer)
{
    // A substring test, because renderer names usually carry more than the driver's name, such as
    // its version.
    return renderer.contains(QLatin1String("llvmpipe"), Qt::CaseInsensitive) || renderer.contains(QLatin1String("softpipe"), Qt::CaseInsensitive)
           || renderer.contains(QLatin1String("swrast"), Qt::CaseInsensitive) || renderer.contains(QLatin1String("software"), Qt::CaseInsensitive);
}

namespace {

// Runs on the render thread once the scene graph is up: with OpenGL the renderer string tells
// whether a software rasteriser (llvmpipe, softpipe, swrast) was obtained.
void moxCheckSoftwareDevice(QQuickWindow *window)
{
    QSGRendererInterface *rif = window->rendererInterface();
    if (!rif) {
        return;
    }
    QString driver;
    // Qt's own software backend needs no renderer string. With an API other than these two the
    // value stays false, and the warning below is logged.
    bool software = rif->graphicsApi() == QSGRendererInterface::Software;
    if (rif->graphicsApi() == QSGRendererInterface::OpenGL) {
        if (QOpenGLContext *context = QOpenGLContext::currentContext()) {
            driver = QString::fromLatin1(reinterpret_cast<const char *>(context->functions()->glGetString(0x1F01 /* GL_RENDERER */)));
            software = GraphicsSetup::isSoftwareRasterizerName(driver);
        }
    }
    if (!software) {
        qCWarning(GraphicsSetupLog) << "Software rendering requested but not achieved; using" << rif->graphicsApi() << driver;
    }
}

} // namespace

void GraphicsSetup::configureMainWindow(QQuickWindow *window)
{
    if (!window) {
        qCWarning(GraphicsSetupLog) << "configureMainWindow: null window";
        return;
    }
    configureForcedAdapter(window);
    // The first frame, which the GUI thread waits for, without the pipelines of the content.
    FirstFrameReveal::install(window);
    if (cpuRasterised) {
        // The render thread draws on the processor too; with the basic render loop the frames
        // are drawn on the GUI thread, which keeps its priority.
        QObject::connect(window, &QQuickWindow::sceneGraphInitialized, window, []() {
            // The direct connection runs this on the thread that emits the signal, which is the
            // render thread in the threaded loop. A queued one would run it on the GUI thread,
            // where this test would skip the lowering.
            if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
                (void) BackgroundThreadPriority::lowerCurrentThread(BackgroundThreadPriority::kDrawingNiceness);
            }
        }, Qt::DirectConnection);
    }
    if (softwareRendererRequested()) {
        // Direct here as well: a current OpenGL context belongs to one thread, so the check finds
        // the scene graph's context only on the emitting thread.
        QObject::connect(window, &QQuickWindow::sceneGraphInitialized, window, [window]() { moxCheckSoftwareDevice(window); }, Qt::DirectConnection);
    }
    if (envFlagEnabled("MOX_RHI_DEBUG") || envFlagEnabled("MOX_HDR_OUTPUT")) {
        qCDebug(GraphicsSetupLog) << "HDR probe: the swap-chain HDR query is not available with this Qt version";
        if (envFlagEnabled("MOX_HDR_OUTPUT")) {
            qCWarning(GraphicsSetupLog) << "MOX_HDR_OUTPUT set but Qt Quick exposes no public swapchain-format setter in this"
                                        << "Qt version; staying on SDR. (Diagnostic only.)";
        }
    }
}

FirstWindowConfigurator::FirstWindowConfigurator(QObject *parent)
    : QObject(parent)
{
}

bool FirstWindowConfigurator::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sees events of many kinds, and the cast is valid only once the type is known to
    // be PlatformSurface.
    if (!_done && event->type() == QEvent::PlatformSurface
        && static_cast<QPlatformSurfaceEvent *>(event)->surfaceEventType() == QPlatformSurfaceEvent::SurfaceCreated) {
        if (auto *window = qobject_cast<QQuickWindow *>(watched)) {
            // deleteLater() leaves this object alive until control returns to the event loop; the
            // flag and the removed filter keep a second window from being configured until then.
            _done = true;
            QCoreApplication::instance()->removeEventFilter(this);
            GraphicsSetup::configureMainWindow(window);
            deleteLater();
        }
    }
    // The event is never consumed, so the window still gets its own surface event.
    return false;
}
