#pragma once

#include <QtQuick/QSGMaterial>

class QSGTexture;

/// The material of an opaque video frame: the texture drawn as it is, with blending off. Qt Quick
/// blends every node of a window without a depth buffer (as on a CPU rasteriser); without blending
/// the rasteriser may drop what lies under the picture (the window's clear, the black behind it)
/// for every tile the picture covers, instead of drawing it and then the picture over it.
class VideoFrameMaterial : public QSGMaterial
{
public:
    VideoFrameMaterial();

    QSGMaterialType *type() const override;
    QSGMaterialShader *createShader(QSGRendererInterface::RenderMode renderMode) const override;
    int compare(const QSGMaterial *other) const override;

    QSGTexture *texture() const { return _texture; }
    /// Not owned.
    void setTexture(QSGTexture *texture) { _texture = texture; }

private:
    QSGTexture *_texture = nullptr;
};
