/*
 * Gives the texture that a view renders into new storage, defined with GL_BGRA as its pixel
 * format, and keeps the picture in it. setView() hands the view to the window follower, whose
 * windowChanged leads to _attachWindow() and so to a hook that runs before each of the window's
 * render passes. The hook acts only when the texture's id or size is new; _reorder() does the GL
 * work on the render thread, and its result returns to this object's own thread through a queued
 * call to _setActive().
 */
#include "GeoMapSceneTextureOrder.h"
#include "GeoMapViewWindowFollower.h"

#include <QtCore/QLoggingCategory>
#include <QtGui/QOpenGLContext>
#include <QtGui/QOpenGLExtraFunctions>
#include <QtQuick/QSGRendererInterface>
#include <QtQuick/QSGTexture>
#include <QtQuick/QSGTextureProvider>

// What the window draws: the frame trace's category.
Q_DECLARE_LOGGING_CATEGORY(GeoMapFrameTraceLog)

#ifndef GL_BGRA
#define GL_BGRA 0x80E1
#endif
#ifndef GL_TEXTURE_IMMUTABLE_FORMAT
#define GL_TEXTURE_IMMUTABLE_FORMAT 0x912F
#endif

namespace {

// The GL state the reordering touches, put back as it was found.
class SavedGlState
{
public:
    // Must be constructed before the first GL call that changes any of this state. The destructor
    // then restores it on every way out of the scope, early returns included.
    explicit SavedGlState(QOpenGLExtraFunctions *f)
        : _f(f)
    {
        _f->glGetIntegerv(GL_TEXTURE_BINDING_2D, &_texture);
        _f->glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &_readFramebuffer);
        _f->glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &_drawFramebuffer);
        _scissor = _f->glIsEnabled(GL_SCISSOR_TEST);
    }
    ~SavedGlState()
    {
        _f->glBindTexture(GL_TEXTURE_2D, GLuint(_texture));
        _f->glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(_readFramebuffer));
        _f->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(_drawFramebuffer));
        // Only switching on is needed: _reorder() turns the test off and nowhere on.
        if (_scissor) {
            _f->glEnable(GL_SCISSOR_TEST);
        }
    }
    // A copy would restore the same state a second time, at a later moment.
    SavedGlState(const SavedGlState &) = delete;
    SavedGlState &operator=(const SavedGlState &) = delete;

private:
    QOpenGLExtraFunctions *_f;
    GLint _texture = 0;
    GLint _readFramebuffer = 0;
    GLint _drawFramebuffer = 0;
    GLboolean _scissor = GL_FALSE;
};

// One level, sampled one texel to a pixel: told before the storage is made, so that none is
// made for further levels.
void defineStorage(QOpenGLExtraFunctions *f, GLuint texture, const QSize &size, GLint internalFormat, GLenum format)
{
    f->glBindTexture(GL_TEXTURE_2D, texture);
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    // No pixels are handed over, so the contents are undefined afterwards; a picture that is to
    // survive must be copied out before this call.
    f->glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, size.width(), size.height(), 0, format, GL_UNSIGNED_BYTE, nullptr);
}

// Copies through two framebuffers, the first to read from and the second to draw into. Returns
// false before anything is copied when either cannot be used with its texture. The framebuffer
// bindings stay changed; the caller's SavedGlState puts them back.
bool copyTexture(QOpenGLExtraFunctions *f, const GLuint framebuffers[2], GLuint from, GLuint to, const QSize &size)
{
    f->glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffers[0]);
    f->glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, from, 0);
    f->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffers[1]);
    f->glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, to, 0);
    if (f->glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE
        || f->glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        return false;
    }
    // Source and target rectangles are the same, so each texel goes to its own place and nothing
    // is scaled.
    f->glBlitFramebuffer(0, 0, size.width(), size.height(), 0, 0, size.width(), size.height(), GL_COLOR_BUFFER_BIT, GL_NEAREST);
    return true;
}

} // namespace

GeoMapSceneTextureOrder::GeoMapSceneTextureOrder(QObject *parent)
    : QObject(parent)
    , _windowFollower(new GeoMapViewWindowFollower(this))
{
    (void) connect(_windowFollower, &GeoMapViewWindowFollower::windowChanged, this, &GeoMapSceneTextureOrder::_attachWindow);
}

GeoMapSceneTextureOrder::~GeoMapSceneTextureOrder()
{
    for (const QMetaObject::Connection &connection : std::as_const(_windowConnections)) {
        QObject::disconnect(connection);
    }
}

void GeoMapSceneTextureOrder::setView(QQuickItem *view)
{
    if (_view == view) {
        return;
    }
    _view = view;
    // The follower also gets the parent item, or null when the parent is not a QQuickItem.
    _windowFollower->follow(_view, qobject_cast<QQuickItem *>(parent()));
    emit viewChanged();
}

void GeoMapSceneTextureOrder::_attachWindow(QQuickWindow *window)
{
    for (const QMetaObject::Connection &connection : std::as_const(_windowConnections)) {
        QObject::disconnect(connection);
    }
    _windowConnections.clear();
    _window = window;
    // Forgetting the id and size makes the first usable texture in the new window count as new,
    // and active stays false until that one has been handled.
    _texture = 0;
    _textureSize = {};
    _setActive(false);
    if (_window) {
        // Direct: on the render thread, after the view drew its scene for this frame and before the
        // window's own pass draws the texture.
        _windowConnections << connect(_window, &QQuickWindow::beforeRenderPassRecording, this,
                                      &GeoMapSceneTextureOrder::_beforeRenderPassRecording, Qt::DirectConnection);
    }
}

void GeoMapSceneTextureOrder::_beforeRenderPassRecording()
{
    QQuickWindow *window = _window;
    // GL calls make sense only when the window renders with OpenGL, and the view has a texture to
    // offer only as a texture provider.
    if (!window || !_view || !_view->isTextureProvider()
        || window->rendererInterface()->graphicsApi() != QSGRendererInterface::OpenGL) {
        return;
    }
    QSGTextureProvider *provider = _view->textureProvider();
    QSGTexture *texture = provider ? provider->texture() : nullptr;
    auto *native = texture ? texture->nativeInterface<QNativeInterface::QSGOpenGLTexture>() : nullptr;
    if (!native) {
        return;
    }
    const unsigned int id = native->nativeTexture();
    const QSize size = texture->textureSize();
    // This runs for every frame, but a texture is handled once: a view resized from 800x600 to
    // 1024x768 passes here again, the frames after it return at once.
    if (id == 0 || size.isEmpty() || (id == _texture && size == _textureSize)) {
        return;
    }
    // Noted before the attempt, so a texture that cannot be reordered is not tried again each
    // frame.
    _texture = id;
    _textureSize = size;
    // The view's drawing of this frame is still recorded, not done: this runs it first.
    window->beginExternalCommands();
    const bool active = _reorder(id, size);
    window->endExternalCommands();
    // Queued because this is the render thread, while activeChanged must go out on the thread this
    // object lives in.
    QMetaObject::invokeMethod(this, [this, active]() { _setActive(active); }, Qt::QueuedConnection);
}

bool GeoMapSceneTextureOrder::_reorder(unsigned int texture, const QSize &size)
{
    QOpenGLContext *context = QOpenGLContext::currentContext();
    if (!context || context->isOpenGLES()) {
        return false;
    }
    QOpenGLExtraFunctions *f = context->extraFunctions();
    const SavedGlState saved(f);
    // The scissor test also clips blits, so left on it could cut off part of the picture.
    f->glDisable(GL_SCISSOR_TEST);

    GLint immutable = GL_FALSE;
    f->glBindTexture(GL_TEXTURE_2D, texture);
    f->glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_IMMUTABLE_FORMAT, &immutable);
    // Immutable storage cannot be defined anew with glTexImage2D, so such a texture is left
    // untouched.
    if (immutable != GL_FALSE) {
        qCDebug(GeoMapFrameTraceLog) << "the view's texture has fixed storage: kept as it is";
        return false;
    }

    // The picture goes through a scratch texture of the new order and back.
    GLuint scratch = 0;
    GLuint framebuffers[2] = {0, 0};
    f->glGenTextures(1, &scratch);
    f->glGenFramebuffers(2, framebuffers);
    defineStorage(f, scratch, size, GL_RGBA, GL_BGRA);
    // The view's texture is still unchanged at this point: if this first copy fails, it keeps both
    // its storage and its picture.
    bool done = copyTexture(f, framebuffers, texture, scratch, size);
    if (done) {
        defineStorage(f, texture, size, GL_RGBA, GL_BGRA);
        done = copyTexture(f, framebuffers, scratch, texture, size);
        if (!done) {
            // Not one to draw into: the view's own order again.
            defineStorage(f, texture, size, GL_RGBA8, GL_RGBA);
        }
    }
    // Unbound before they are deleted; the bindings found at the start come back when saved goes
    // out of scope, after the deletions.
    f->glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    f->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    f->glDeleteFramebuffers(2, framebuffers);
    f->glDeleteTextures(1, &scratch);
    qCDebug(GeoMapFrameTraceLog) << "texture" << texture << size << (done ? "now in the window's order" : "kept in the view's order");
    return done;
}

void GeoMapSceneTextureOrder::_setActive(bool active)
{
    // Several textures in a row may give the same result, and activeChanged goes out only when it
    // differs.
    if (_active == active) {
        return;
    }
    _active = active;
    emit activeChanged();
}
