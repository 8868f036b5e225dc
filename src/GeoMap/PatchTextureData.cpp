/*
 * Supplies patch textures to Qt Quick 3D as tightly packed RGBA bytes, either converted from a map
 * image or generated as a checkerboard. Both types push size, format, transparency and pixels
 * together on a change, and their setters do nothing when the value stays the same.
 */
#include "PatchTextureData.h"

#include <algorithm>

PatchTextureData::PatchTextureData(QQuick3DObject *parent)
    : QQuick3DTextureData(parent)
{
}

void PatchTextureData::setImage(const QImage &image)
{
    if (image == _image) {
        return;
    }
    _image = image;
    // The signal goes out before the texture is updated, so a handler sees the new image but the
    // previous texture data.
    emit imageChanged();
    if (image.isNull()) {
        setSize(QSize());
        setTextureData(QByteArray());
        return;
    }
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    setSize(rgba.size());
    setFormat(Format::RGBA8);
    // Asked of the source image, because the converted one has an alpha channel in any case.
    setHasTransparency(image.hasAlphaChannel());
    QByteArray pixels(qsizetype(rgba.width()) * rgba.height() * 4, Qt::Uninitialized);
    for (int y = 0; y < rgba.height(); ++y) {
        // Copying row by row leaves out any padding at the end of a scan line.
        std::copy_n(rgba.constScanLine(y), rgba.width() * 4, pixels.data() + qsizetype(y) * rgba.width() * 4);
    }
    setTextureData(pixels);
}

CheckerboardTextureData::CheckerboardTextureData(QQuick3DObject *parent)
    : QQuick3DTextureData(parent)
{
    // Generates the default pattern at once, so the texture has data before a property is set.
    _regenerate();
}

void CheckerboardTextureData::setSizePixels(int sizePixels)
{
    // Clamping before the comparison means that 5000 on a size already at 2048 changes nothing and
    // emits no signal.
    sizePixels = std::clamp(sizePixels, 2, 2048);
    if (sizePixels == _sizePixels) {
        return;
    }
    _sizePixels = sizePixels;
    emit sizePixelsChanged();
    _regenerate();
}

void CheckerboardTextureData::setCells(int cells)
{
    cells = std::clamp(cells, 1, 2048);
    if (cells == _cells) {
        return;
    }
    _cells = cells;
    emit cellsChanged();
    _regenerate();
}

void CheckerboardTextureData::setColor1(const QColor &color)
{
    if (color == _color1) {
        return;
    }
    _color1 = color;
    emit color1Changed();
    _regenerate();
}

void CheckerboardTextureData::setColor2(const QColor &color)
{
    if (color == _color2) {
        return;
    }
    _color2 = color;
    emit color2Changed();
    _regenerate();
}

QByteArray CheckerboardTextureData::generate(int sizePixels, int cells, const QColor &color1, const QColor &color2)
{
    // 256 pixels and 8 cells give 32 pixel squares; more cells than pixels give 1 pixel squares. A
    // remainder adds a partial square: 10 pixels and 3 cells make squares of 3, 3, 3 and 1. The
    // cell count must not be zero.
    const int cell = std::max(1, sizePixels / cells);
    QByteArray pixels(qsizetype(sizePixels) * sizePixels * 4, Qt::Uninitialized);
    char *out = pixels.data();
    for (int i = 0; i < sizePixels; ++i) {
        for (int j = 0; j < sizePixels; ++j) {
            // The second colour is used where just one of column and row is odd: with 32 pixel
            // squares, row 40 and column 10 lie in square row 1, column 0, and get color2.
            const bool second = (((j / cell) % 2) == 1) != (((i / cell) % 2) == 1);
            const QColor &color = second ? color2 : color1;
            *out++ = char(color.red());
            *out++ = char(color.green());
            *out++ = char(color.blue());
            *out++ = char(255);
        }
    }
    return pixels;
}

void CheckerboardTextureData::_regenerate()
{
    setSize(QSize(_sizePixels, _sizePixels));
    setFormat(Format::RGBA8);
    setHasTransparency(false);
    setTextureData(generate(_sizePixels, _cells, _color1, _color2));
}
