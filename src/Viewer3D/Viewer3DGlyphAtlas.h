#pragma once

#include <QtCore/QHash>
#include <QtCore/QRectF>
#include <QtGui/QFont>
#include <QtGui/QImage>
#include <QtGui/QRawFont>
#include <QtQuick3D/QQuick3DTextureData>

// The glyphs of the 3D view's marker labels in one single-channel texture (coverage in red):
// each glyph of the font drawn once, whatever the number of labels that show it, four times the
// font's size. A label is laid out as a run of glyphs, each a quad taking its picture from the
// atlas; places and sizes are in the font's own pixels.
class Viewer3DGlyphAtlas : public QQuick3DTextureData
{
    Q_OBJECT

public:
    // Where a glyph's picture lies in the atlas (texture coordinates, 0 to 1) and the quad it
    // fills relative to the pen on the baseline (pixels, y down).
    struct Glyph
    {
        QRectF texture;
        QRectF quad;
    };

    // A glyph of a laid-out text: its index in the font and the pen's place (pixels from the
    // text's left edge, on its baseline).
    struct PlacedGlyph
    {
        quint32 index = 0;
        qreal penX = 0.0;
    };

    explicit Viewer3DGlyphAtlas(QQuick3DObject *parent = nullptr);

    void setFont(const QFont &font);
    QFont font() const { return _font; }
    // The font's ascent: a text's baseline lies this far below its top edge (pixels).
    qreal ascent() const;

    // The glyphs of `text` in the font, each with its pen place. Glyphs not yet in the atlas are
    // drawn into it with the next call of `upload`.
    QList<PlacedGlyph> layOut(const QString &text);
    // The picture of a glyph laid out before; an empty quad for one without pixels (a blank).
    Glyph glyph(quint32 index) const { return _glyphs.value(index); }
    int glyphCount() const { return int(_glyphs.size()); }

    // Hands the atlas to the renderer when glyphs were added since the last call. The texture
    // coordinates of every glyph may change with it (the atlas grows): the quads are laid out
    // again after it.
    bool upload();
    // Forgets every glyph, when the labels using them are gone.
    void clear();

private:
    void _place(quint32 index);
    void _redraw();

    QFont _font;
    QRawFont _rawFont;
    QHash<quint32, Glyph> _glyphs;
    QHash<quint32, QRect> _cells; ///< each glyph's place in the atlas, pixels
    QList<quint32> _order;        ///< glyphs in the order they came
    int _shelfX = 0;
    int _shelfY = 0;
    int _shelfHeight = 0;
    int _height = 0;
    bool _changed = false;
};
