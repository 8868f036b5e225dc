#pragma once

#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtQml/qqmlregistration.h>
#include <QtQuick3D/QQuick3DTextureData>

// The map image draped over one terrain patch, handed to the renderer as 8-bit RGBA.
class PatchTextureData : public QQuick3DTextureData
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QImage image READ image WRITE setImage NOTIFY imageChanged)

public:
    explicit PatchTextureData(QQuick3DObject *parent = nullptr);

    const QImage &image() const { return _image; }
    void setImage(const QImage &image);

signals:
    void imageChanged();

private:
    QImage _image;
};

// A procedural two-colour checkerboard, the placeholder texture of patches without imagery.
class CheckerboardTextureData : public QQuick3DTextureData
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int sizePixels READ sizePixels WRITE setSizePixels NOTIFY sizePixelsChanged)
    Q_PROPERTY(int cells READ cells WRITE setCells NOTIFY cellsChanged)
    Q_PROPERTY(QColor color1 READ color1 WRITE setColor1 NOTIFY color1Changed)
    Q_PROPERTY(QColor color2 READ color2 WRITE setColor2 NOTIFY color2Changed)

public:
    explicit CheckerboardTextureData(QQuick3DObject *parent = nullptr);

    int sizePixels() const { return _sizePixels; }
    void setSizePixels(int sizePixels);
    int cells() const { return _cells; }
    void setCells(int cells);
    QColor color1() const { return _color1; }
    void setColor1(const QColor &color);
    QColor color2() const { return _color2; }
    void setColor2(const QColor &color);

    // The pixels as they are handed over (RGBA, row-major), for inspection.
    static QByteArray generate(int sizePixels, int cells, const QColor &color1, const QColor &color2);

signals:
    void sizePixelsChanged();
    void cellsChanged();
    void color1Changed();
    void color2Changed();

private:
    void _regenerate();

    int _sizePixels = 256;
    int _cells = 8;
    QColor _color1{64, 128, 64};
    QColor _color2{208, 208, 208};
};
