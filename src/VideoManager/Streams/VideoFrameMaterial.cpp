/*
 * Ties a frame's texture to the shader pair that draws it without blending. The renderer asks the
 * material for its type and shader; the shader then writes the matrix, hands over the texture and
 * switches blending off in the pipeline state.
 */
#include "VideoFrameMaterial.h"

#include <QtQuick/QSGMaterialShader>
#include <QtQuick/QSGTexture>

#include <cstring>

namespace {

class VideoFrameMaterialShader : public QSGMaterialShader
{
public:
    VideoFrameMaterialShader()
    {
        setShaderFileName(VertexStage, QStringLiteral(":/mox/video/shaders/videoframe.vert.qsb"));
        setShaderFileName(FragmentStage, QStringLiteral(":/mox/video/shaders/videoframe.frag.qsb"));
        setFlag(UpdatesGraphicsPipelineState);
    }

    bool updateUniformData(RenderState &state, QSGMaterial *newMaterial, QSGMaterial *oldMaterial) override
    {
        Q_UNUSED(newMaterial)
        Q_UNUSED(oldMaterial)
        if (!state.isMatrixDirty()) {
            return false;
        }
        const QMatrix4x4 matrix = state.combinedMatrix();
        // The 16 floats of the matrix, 64 bytes, lie at the start of the uniform block.
        std::memcpy(state.uniformData()->data(), matrix.constData(), 64);
        return true;
    }

    void updateSampledImage(RenderState &state, int binding, QSGTexture **texture, QSGMaterial *newMaterial, QSGMaterial *oldMaterial) override
    {
        Q_UNUSED(oldMaterial)
        if (binding != 1) {
            return;
        }
        QSGTexture *frame = static_cast<VideoFrameMaterial *>(newMaterial)->texture();
        if (frame) {
            // Uploads still pending on the texture are queued here, before the draw that samples
            // it.
            frame->commitTextureOperations(state.rhi(), state.resourceUpdateBatch());
        }
        *texture = frame;
    }

    bool updateGraphicsPipelineState(RenderState &state, GraphicsPipelineState *ps, QSGMaterial *newMaterial, QSGMaterial *oldMaterial) override
    {
        Q_UNUSED(state)
        Q_UNUSED(newMaterial)
        Q_UNUSED(oldMaterial)
        // Only used while the node's inherited opacity is 1 (its opaque material).
        if (!ps->blendEnable) {
            // True is returned just when the state was changed.
            return false;
        }
        ps->blendEnable = false;
        return true;
    }
};

} // namespace

VideoFrameMaterial::VideoFrameMaterial()
{
    setFlag(Blending, false);
}

QSGMaterialType *VideoFrameMaterial::type() const
{
    // One static object for all instances: the renderer goes by its address to tell which
    // materials share a shader.
    static QSGMaterialType type;
    return &type;
}

QSGMaterialShader *VideoFrameMaterial::createShader(QSGRendererInterface::RenderMode renderMode) const
{
    Q_UNUSED(renderMode)
    return new VideoFrameMaterialShader;
}

int VideoFrameMaterial::compare(const QSGMaterial *other) const
{
    const auto *that = static_cast<const VideoFrameMaterial *>(other);
    // A material without a texture counts as key 0. The keys are compared, not subtracted, because
    // a 64-bit difference may not fit the int result.
    const qint64 a = _texture ? _texture->comparisonKey() : 0;
    const qint64 b = that->_texture ? that->_texture->comparisonKey() : 0;
    return (a == b) ? 0 : ((a < b) ? -1 : 1);
}
