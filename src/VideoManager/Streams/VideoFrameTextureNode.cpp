/*
 * Copies packed 32-bit RGB video frames into an OpenGL texture and shows it as textured triangles
 * in the Qt Quick scene graph. packedLayoutOf decides whether a frame can be taken; upload then
 * allocates storage only when size, format or alpha change and otherwise overwrites the pixels in
 * place. setRect builds the triangles on its own, so position and picture change separately. The
 * GL state is shared with the scene graph's renderer, so upload works under a guard that puts back
 * what it read.
 */
#include "VideoFrameTextureNode.h"

#include <QtGui/QOpenGLContext>
#include <QtGui/QOpenGLExtraFunctions>
#include <QtMultimedia/QVideoFrame>
#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGTexture>

#ifndef GL_BGRA
#define GL_BGRA 0x80E1
#endif
#ifndef GL_UNPACK_ROW_LENGTH
#define GL_UNPACK_ROW_LENGTH 0x0CF2
#endif

namespace {

/// How the frame's bytes are laid out for OpenGL, and whether its fourth byte is alpha.
struct PackedLayout {
    // Zero means the format is not taken; upload refuses such a frame.
    GLenum format = 0;
    bool alpha = false;
};

// The X and A variants share one GL format and differ only in the flag, which later decides
// whether the picture is blended.
PackedLayout packedLayoutOf(QVideoFrameFormat::PixelFormat format)
{
    switch (format) {
    case QVideoFrameFormat::Format_BGRX8888:
        return {GL_BGRA, false};
    case QVideoFrameFormat::Format_BGRA8888:
        return {GL_BGRA, true};
    case QVideoFrameFormat::Format_RGBX8888:
        return {GL_RGBA, false};
    case QVideoFrameFormat::Format_RGBA8888:
        return {GL_RGBA, true};
    default:
        return {};
    }
}

/// Restores the texture binding and the row length the scene graph's renderer had set.
class UnpackStateGuard
{
public:
    // Must be created before the first bind or glPixelStorei, since it records the values found at
    // that moment. hasRowLength is false on OpenGL ES 2, where asking for the row length would be
    // a GL error.
    UnpackStateGuard(QOpenGLFunctions *gl, bool hasRowLength)
        : _gl(gl)
        , _hasRowLength(hasRowLength)
    {
        _gl->glGetIntegerv(GL_TEXTURE_BINDING_2D, &_binding);
        _gl->glGetIntegerv(GL_UNPACK_ALIGNMENT, &_alignment);
        if (_hasRowLength) {
            _gl->glGetIntegerv(GL_UNPACK_ROW_LENGTH, &_rowLength);
        }
    }
    ~UnpackStateGuard()
    {
        _gl->glBindTexture(GL_TEXTURE_2D, GLuint(_binding));
        _gl->glPixelStorei(GL_UNPACK_ALIGNMENT, _alignment);
        if (_hasRowLength) {
            _gl->glPixelStorei(GL_UNPACK_ROW_LENGTH, _rowLength);
        }
    }
    UnpackStateGuard(const UnpackStateGuard &) = delete;
    UnpackStateGuard &operator=(const UnpackStateGuard &) = delete;

private:
    QOpenGLFunctions *_gl;
    bool _hasRowLength;
    GLint _binding = 0;
    GLint _alignment = 4;
    GLint _rowLength = 0;
};

} // namespace

VideoFrameTextureNode::VideoFrameTextureNode(QQuickWindow *window)
    : _window(window)
    , _geometry(QSGGeometry::defaultAttributes_TexturedPoint2D(), 0)
{
    _geometry.setDrawingMode(QSGGeometry::DrawTriangles);
    // Geometry and materials are members and no ownership flag is set, so the base node does not
    // delete them.
    setGeometry(&_geometry);
    _fadedMaterial.setFiltering(QSGTexture::Linear);
    setMaterial(&_fadedMaterial);
}

void VideoFrameTextureNode::setRect(const QRectF &rect, const QList<QRectF> *parts)
{
    const bool partsOnly = parts != nullptr;
    // The vertex count matters on the first call: an empty rect equals the initial _rect, yet no
    // vertices have been built. With a parts list, zero vertices is a valid result and needs no
    // rebuild.
    if ((rect == _rect) && (partsOnly == _partsOnly) && (!partsOnly || (*parts == _parts)) && (_geometry.vertexCount() > 0 || partsOnly)) {
        return;
    }
    _rect = rect;
    _partsOnly = partsOnly;
    _parts = partsOnly ? *parts : QList<QRectF>();
    QList<QRectF> drawn;
    if (!partsOnly) {
        drawn.append(rect);
    } else {
        for (const QRectF &part : _parts) {
            // Cutting each part to the rect keeps its texture coordinates between 0 and 1; a part
            // wholly outside adds no triangles.
            if (const QRectF inside = part.intersected(rect); !inside.isEmpty()) {
                drawn.append(inside);
            }
        }
    }
    // Two triangles a part, each corner with its place in the picture.
    _geometry.allocate(int(drawn.size() * 6));
    // Fetched after allocate, which may replace the vertex storage.
    QSGGeometry::TexturedPoint2D *vertex = _geometry.vertexDataAsTexturedPoint2D();
    for (const QRectF &part : drawn) {
        const auto corner = [&rect](qreal x, qreal y, QSGGeometry::TexturedPoint2D *point) {
            // Coordinates are relative to the whole rect, not to the part: with x 100 and width
            // 200, a part from 150 to 200 gets u from 0.25 to 0.5. A zero width or height would
            // divide by zero.
            const float u = rect.width() > 0 ? float((x - rect.x()) / rect.width()) : 0.0f;
            const float v = rect.height() > 0 ? float((y - rect.y()) / rect.height()) : 0.0f;
            point->set(float(x), float(y), u, v);
        };
        corner(part.left(), part.top(), vertex++);
        corner(part.right(), part.top(), vertex++);
        corner(part.left(), part.bottom(), vertex++);
        corner(part.right(), part.top(), vertex++);
        corner(part.right(), part.bottom(), vertex++);
        corner(part.left(), part.bottom(), vertex++);
    }
    markDirty(QSGNode::DirtyGeometry);
}

VideoFrameTextureNode::~VideoFrameTextureNode()
{
    // The wrapper refers to the texture without owning it, so it goes first and the GL name is
    // deleted separately below.
    _wrapper.reset();
    // The scene graph deletes its nodes on the render thread with the context current; without
    // one (the context already gone) the texture went with it.
    if (_texture != 0) {
        if (QOpenGLContext *context = QOpenGLContext::currentContext()) {
            context->functions()->glDeleteTextures(1, &_texture);
        }
    }
}

// Every return of false comes before the first change to the texture, so a refused frame leaves
// the previous picture in place.
bool VideoFrameTextureNode::upload(QVideoFrame &frame)
{
    QOpenGLContext *context = QOpenGLContext::currentContext();
    const PackedLayout layout = packedLayoutOf(frame.pixelFormat());
    if (!context || (layout.format == 0)) {
        return false;
    }
    const bool es = context->isOpenGLES();
    // Desktop OpenGL takes BGRA as it is; OpenGL ES needs the extension.
    if (es && (layout.format == GL_BGRA) && !context->hasExtension(QByteArrayLiteral("GL_EXT_texture_format_BGRA8888"))) {
        return false;
    }
    if (!frame.map(QVideoFrame::ReadOnly)) {
        return false;
    }
    const QSize size = frame.size();
    const int stride = frame.bytesPerLine(0);
    const bool hasRowLength = !es || (context->format().majorVersion() >= 3);
    QOpenGLExtraFunctions *gl = context->extraFunctions();
    {
        // The inner block ends the guard's life, and so restores the renderer's state, before the
        // frame is unmapped.
        const UnpackStateGuard guard(gl, hasRowLength);
        const bool fresh = (_texture == 0);
        if (fresh) {
            gl->glGenTextures(1, &_texture);
        }
        gl->glBindTexture(GL_TEXTURE_2D, _texture);
        gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        if (fresh || (size != _size) || (layout.format != _layoutFormat) || (layout.alpha != _alpha)) {
            gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            // An unsized format lets the driver store the texture in the frame's own byte order
            // (a sized GL_RGBA8 may become RGBA, converted at every upload and off a CPU
            // rasteriser's fast path). A picture without alpha is drawn without blending (the
            // opaque material), so its fourth byte is never read as coverage.
            const GLint internal = GLint(es ? layout.format : GL_RGBA);
            // The null pointer only reserves storage; the pixels follow through glTexSubImage2D,
            // as they do for later frames of the same layout.
            gl->glTexImage2D(GL_TEXTURE_2D, 0, internal, size.width(), size.height(), 0, layout.format, GL_UNSIGNED_BYTE, nullptr);
            _size = size;
            _layoutFormat = layout.format;
            _alpha = layout.alpha;
            // Size and alpha are fixed when a wrapper is made, so a change of either needs a new
            // one around the same GL texture.
            _wrapper.reset(QNativeInterface::QSGOpenGLTexture::fromNative(_texture, _window, _size,
                                                                         _alpha ? QQuickWindow::TextureHasAlphaChannel
                                                                                : QQuickWindow::CreateTextureOptions()));
            _wrapper->setFiltering(QSGTexture::Linear);
            // The reset destroyed the previous wrapper, so both materials must point to the new
            // one before the next rendering.
            _fadedMaterial.setTexture(_wrapper.get());
            _opaqueMaterial.setTexture(_wrapper.get());
            // A picture with alpha always blends; one without only when faded.
            setOpaqueMaterial(_alpha ? nullptr : &_opaqueMaterial);
        }
        const uchar *bits = frame.bits(0);
        if (stride == size.width() * 4) {
            gl->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, size.width(), size.height(), layout.format, GL_UNSIGNED_BYTE, bits);
        } else if (hasRowLength) {
            // The row length counts pixels, not bytes: a 640 pixel wide frame with a stride of
            // 2624 bytes gives 656, and GL skips 16 pixels after each row.
            gl->glPixelStorei(GL_UNPACK_ROW_LENGTH, stride / 4);
            gl->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, size.width(), size.height(), layout.format, GL_UNSIGNED_BYTE, bits);
        } else {
            // Without a row length setting, padded rows go up one at a time. The offset is
            // computed as qsizetype so that row times stride is not limited to int.
            for (int row = 0; row < size.height(); ++row) {
                gl->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, row, size.width(), 1, layout.format, GL_UNSIGNED_BYTE, bits + qsizetype(row) * stride);
            }
        }
    }
    frame.unmap();
    // The texture's pixels changed under the same texture object.
    markDirty(QSGNode::DirtyMaterial);
    return true;
}
