/*
 * Rasterises font glyphs into a single coverage texture, packed left to right in rows, and records
 * where each one lies. Laying out text only reserves cells for glyphs not met before; their pixels
 * and texture coordinates come when upload redraws the whole atlas. A caller therefore lays out
 * all its texts, uploads once, and only then reads the glyph records.
 */
#include "Viewer3DGlyphAtlas.h"

#include <QtGui/QGlyphRun>
#include <QtGui/QPainter>

#include <cmath>

namespace {

constexpr int kAtlasWidth = 512;
// Empty pixels around each glyph, so that filtering and the smaller mipmap levels do not take in
// a neighbour.
constexpr int kPadding = 8;
// The atlas grows by this many rows at a time.
constexpr int kHeightStep = 64;
// Glyphs are drawn this many times larger than the font's size, so that a label seen up close
// stays sharp; the smaller mipmap levels serve it from afar.
constexpr qreal kOversampling = 4.0;

} // namespace

Viewer3DGlyphAtlas::Viewer3DGlyphAtlas(QQuick3DObject *parent)
    : QQuick3DTextureData(parent)
{
    setFormat(QQuick3DTextureData::R8);
    setHasTransparency(false);
}

void Viewer3DGlyphAtlas::setFont(const QFont &font)
{
    if (font == _font) {
        return;
    }
    _font = font;
    QFont large(font);
    // Works from a size set in pixels: 12 is rasterised at 48. A font sized in points reports -1
    // and ends at the minimum of 1.
    large.setPixelSize(std::max(1, int(std::lround(font.pixelSize() * kOversampling))));
    _rawFont = QRawFont::fromFont(large);
    // Glyph indexes belong to one font, so records kept from the previous one would show the wrong
    // pictures.
    clear();
}

void Viewer3DGlyphAtlas::clear()
{
    _glyphs.clear();
    _cells.clear();
    _order.clear();
    _shelfX = 0;
    _shelfY = 0;
    _shelfHeight = 0;
    _height = 0;
    // Emptying counts as a change: the next upload replaces the old picture even if no glyph has
    // been added.
    _changed = true;
}

qreal Viewer3DGlyphAtlas::ascent() const
{
    return _rawFont.ascent() / kOversampling;
}

QList<Viewer3DGlyphAtlas::PlacedGlyph> Viewer3DGlyphAtlas::layOut(const QString &text)
{
    QList<PlacedGlyph> placed;
    if (!_rawFont.isValid() || text.isEmpty()) {
        return placed;
    }
    const QList<quint32> indexes = _rawFont.glyphIndexesForString(text);
    const QList<QPointF> advances = _rawFont.advancesForGlyphIndexes(indexes);
    placed.reserve(indexes.size());
    qreal pen = 0.0;
    for (qsizetype i = 0; i < indexes.size(); ++i) {
        const quint32 index = indexes.at(i);
        if (!_glyphs.contains(index)) {
            _place(index);
        }
        // The pen runs in enlarged pixels but is stored in the font's own: after an advance of 26
        // the next glyph starts at 6.5.
        placed.append(PlacedGlyph{index, pen / kOversampling});
        pen += advances.value(i).x();
    }
    return placed;
}

void Viewer3DGlyphAtlas::_place(quint32 index)
{
    const QRectF bounds = _rawFont.boundingRect(index);
    Glyph glyph;
    // A blank is still recorded, with empty rectangles, so that later texts do not measure it
    // again. It takes no cell and needs no redraw.
    if (bounds.isEmpty()) {
        _glyphs.insert(index, glyph); // a blank: nothing to draw
        return;
    }
    // The box is widened to whole pixels before padding: bounds from 1.3 to 20.6 give left = 1 - 8
    // = -7 and width = 21 + 8 + 7 = 36.
    const int left = int(std::floor(bounds.left())) - kPadding;
    const int top = int(std::floor(bounds.top())) - kPadding;
    const int width = int(std::ceil(bounds.right())) + kPadding - left;
    const int height = int(std::ceil(bounds.bottom())) + kPadding - top;
    // Starts a new row below the tallest cell of the current one. With _shelfX at 490, a width of
    // 36 would end at 526, past 512.
    if (_shelfX + width > kAtlasWidth) {
        _shelfY += _shelfHeight;
        _shelfX = 0;
        _shelfHeight = 0;
    }
    _cells.insert(index, QRect(_shelfX, _shelfY, width, height));
    _shelfX += width;
    _shelfHeight = std::max(_shelfHeight, height);
    glyph.quad = QRectF(left / kOversampling, top / kOversampling, width / kOversampling, height / kOversampling);
    _glyphs.insert(index, glyph);
    _order.append(index);
    _changed = true;
}

bool Viewer3DGlyphAtlas::upload()
{
    if (!_changed) {
        return false;
    }
    _changed = false;
    _redraw();
    return true;
}

void Viewer3DGlyphAtlas::_redraw()
{
    const int needed = _shelfY + _shelfHeight;
    // Rounds up to whole steps: 70 needed rows give 128, and an empty atlas still gets 64.
    _height = std::max(kHeightStep, ((needed + kHeightStep - 1) / kHeightStep) * kHeightStep);
    QImage image(kAtlasWidth, _height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The enclosing block ends the painter before the pixels are read back below.
        QPainter painter(&image);
        painter.setPen(Qt::white);
        for (const quint32 index : std::as_const(_order)) {
            const QRect cell = _cells.value(index);
            Glyph &glyph = _glyphs[index];
            QGlyphRun run;
            run.setRawFont(_rawFont);
            run.setGlyphIndexes({index});
            run.setPositions({QPointF(0.0, 0.0)});
            // The pen sits where the cell's corner is the quad's corner.
            painter.drawGlyphRun(QPointF(cell.x() - glyph.quad.left() * kOversampling, cell.y() - glyph.quad.top() * kOversampling), run);
            // Vertical coordinates are fractions of the current height: a cell at row 32 is at 0.5
            // in a 64-row atlas but at 0.25 once it has 128 rows. That is why old glyphs are
            // updated along with new ones.
            glyph.texture = QRectF(qreal(cell.x()) / kAtlasWidth, qreal(cell.y()) / _height, qreal(cell.width()) / kAtlasWidth,
                                   qreal(cell.height()) / _height);
        }
    }
    // Coverage is the alpha of the white glyphs.
    QByteArray coverage(qsizetype(kAtlasWidth) * _height, '\0');
    for (int y = 0; y < _height; ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        char *out = coverage.data() + qsizetype(y) * kAtlasWidth;
        for (int x = 0; x < kAtlasWidth; ++x) {
            out[x] = char(qAlpha(row[x]));
        }
    }
    setSize(QSize(kAtlasWidth, _height));
    setTextureData(coverage);
}
