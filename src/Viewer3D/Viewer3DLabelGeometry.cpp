/*
 * Builds one triangle mesh holding the text of all labels, one quad for each visible glyph, with
 * pictures from a glyph atlas it owns. Changes to labels, font or offset queue a single rebuild on
 * the event loop, while an altitude shift rebuilds at once. A rebuild lays out the texts, uploads
 * the atlas and then writes vertices, since texture coordinates are settled only by the upload.
 * The corners of a quad share their label's anchor as position and carry their pixel offsets
 * separately, so the quad has no area until those are applied in drawing.
 */
#include "Viewer3DLabelGeometry.h"

#include <QtCore/QMetaObject>

#include <algorithm>
#include <cstring>
#include <limits>

MOX_LOGGING_CATEGORY(Viewer3DLabelGeometryLog, "Viewer3d.Viewer3DLabelGeometry")

Viewer3DLabelGeometry::Viewer3DLabelGeometry(QQuick3DObject *parent)
    : QQuick3DGeometry(parent)
    , _atlas(new Viewer3DGlyphAtlas(this))
{
    _applyFont();
}

void Viewer3DLabelGeometry::setFontFamily(const QString &family)
{
    if (family == _fontFamily) {
        return;
    }
    _fontFamily = family;
    _applyFont();
    emit fontFamilyChanged();
}

void Viewer3DLabelGeometry::setPixelSize(int pixelSize)
{
    // Clamped before the comparison, so 0 and -5 both count as 1 and do not rebuild a label set
    // already at that size.
    pixelSize = std::max(1, pixelSize);
    if (pixelSize == _pixelSize) {
        return;
    }
    _pixelSize = pixelSize;
    _applyFont();
    emit pixelSizeChanged();
}

void Viewer3DLabelGeometry::_applyFont()
{
    QFont font(_fontFamily);
    font.setPixelSize(_pixelSize);
    // A new font empties the atlas, so the texts must be laid out again, hence the rebuild that
    // follows.
    _atlas->setFont(font);
    _scheduleRebuild();
}

void Viewer3DLabelGeometry::setLabelOffset(const QVector3D &offset)
{
    if (offset == _labelOffset) {
        return;
    }
    _labelOffset = offset;
    emit labelOffsetChanged();
    _scheduleRebuild(); // the bounds take it in
}

void Viewer3DLabelGeometry::setAltitudeShift(float shift)
{
    if (shift == _altitudeShift) {
        return;
    }
    _altitudeShift = shift;
    emit altitudeShiftChanged();
    // The labels move with the bias at once, not at the markers' next rebuild.
    rebuild();
}

void Viewer3DLabelGeometry::clearLabels()
{
    if (_labels.isEmpty()) {
        return;
    }
    _labels.clear();
    emit countChanged();
    _scheduleRebuild();
}

void Viewer3DLabelGeometry::addLabel(const QVector3D &anchor, const QString &text)
{
    _labels.append(Label{anchor, text});
    emit countChanged();
    _scheduleRebuild();
}

void Viewer3DLabelGeometry::setLabels(const QList<Label> &labels)
{
    // Only empty against empty is taken as no change; an equal, filled list is meshed again.
    if (labels.isEmpty() && _labels.isEmpty()) {
        return;
    }
    const bool countChanges = labels.size() != _labels.size();
    _labels = labels;
    if (countChanges) {
        emit countChanged();
    }
    _scheduleRebuild();
}

void Viewer3DLabelGeometry::_scheduleRebuild()
{
    // A mission's labels come one by one: they are meshed once, when the batch is in.
    if (_rebuildQueued) {
        return;
    }
    _rebuildQueued = true;
    // A direct call of rebuild in the meantime clears the flag, and the queued call then does
    // nothing. With this object as context, Qt drops the call if the object is destroyed first.
    QMetaObject::invokeMethod(this, [this]() {
        if (_rebuildQueued) {
            rebuild();
        }
    }, Qt::QueuedConnection);
}

void Viewer3DLabelGeometry::rebuild()
{
    _rebuildQueued = false;
    // Every label's glyphs first, so that the atlas is drawn once with all of them.
    QList<QList<Viewer3DGlyphAtlas::PlacedGlyph>> runs;
    runs.reserve(_labels.size());
    qsizetype glyphs = 0;
    for (const Label &label : std::as_const(_labels)) {
        runs.append(_atlas->layOut(label.text));
        glyphs += runs.constLast().size();
    }
    (void) _atlas->upload();

    const qreal ascent = _atlas->ascent();
    QByteArray vertices;
    QByteArray indices;
    // Four vertices and six indices for each glyph is an upper bound, because blanks write
    // neither.
    vertices.reserve(glyphs * 4 * kStride);
    indices.reserve(glyphs * 6 * qsizetype(sizeof(quint32)));
    // The box starts inside out, so the first drawn anchor sets both of its ends.
    QVector3D minimum(std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), std::numeric_limits<float>::max());
    QVector3D maximum = -minimum;
    float extent = 0.0f; // the largest corner distance from a label's top left
    quint32 quads = 0;
    for (qsizetype l = 0; l < _labels.size(); ++l) {
        const QVector3D anchor = _labels.at(l).anchor + QVector3D(0.0f, 0.0f, _altitudeShift);
        bool drawn = false;
        for (const Viewer3DGlyphAtlas::PlacedGlyph &placed : std::as_const(runs.at(l))) {
            const Viewer3DGlyphAtlas::Glyph glyph = _atlas->glyph(placed.index);
            // The width of a blank is already in the next glyph's penX, so skipping it keeps the
            // gap.
            if (glyph.quad.isEmpty()) {
                continue;
            }
            drawn = true;
            // Label pixels: x right of the left edge, y down from the top edge (turned up below).
            const QRectF quad = glyph.quad.translated(placed.penX, ascent);
            const QPointF corners[4] = {quad.topLeft(), quad.topRight(), quad.bottomRight(), quad.bottomLeft()};
            const QPointF uvs[4] = {glyph.texture.topLeft(), glyph.texture.topRight(), glyph.texture.bottomRight(), glyph.texture.bottomLeft()};
            for (int c = 0; c < 4; ++c) {
                // Seven floats: anchor, texture coordinate, corner offset. The attributes declared
                // below read them at float offsets 0, 3 and 5, so the order here and the offsets
                // there must change together.
                const float vertex[7] = {anchor.x(), anchor.y(), anchor.z(), float(uvs[c].x()), float(uvs[c].y()), float(corners[c].x()),
                                         float(-corners[c].y())};
                vertices.append(reinterpret_cast<const char *>(vertex), sizeof(vertex));
                extent = std::max(extent, QVector2D(corners[c]).length());
            }
            // Corners run around the quad from the top left, and its two triangles share the
            // diagonal to the bottom right. The second quad, with quads at 1, gets 4, 5, 6 and 4,
            // 6, 7.
            const quint32 first = quads * 4;
            const quint32 triangles[6] = {first, first + 1, first + 2, first, first + 2, first + 3};
            indices.append(reinterpret_cast<const char *>(triangles), sizeof(triangles));
            ++quads;
        }
        // A label that is empty or all blanks does not stretch the box to its anchor.
        if (drawn) {
            minimum = QVector3D(std::min(minimum.x(), anchor.x()), std::min(minimum.y(), anchor.y()), std::min(minimum.z(), anchor.z()));
            maximum = QVector3D(std::max(maximum.x(), anchor.x()), std::max(maximum.y(), anchor.y()), std::max(maximum.z(), anchor.z()));
        }
    }
    _quadCount = int(quads);

    // Drops the attributes of the previous mesh, which would otherwise pile up with each rebuild.
    QQuick3DGeometry::clear();
    setStride(kStride);
    setPrimitiveType(QQuick3DGeometry::PrimitiveType::Triangles);
    addAttribute(QQuick3DGeometry::Attribute::PositionSemantic, 0, QQuick3DGeometry::Attribute::F32Type);
    addAttribute(QQuick3DGeometry::Attribute::TexCoord0Semantic, 3 * sizeof(float), QQuick3DGeometry::Attribute::F32Type);
    addAttribute(QQuick3DGeometry::Attribute::TexCoord1Semantic, 5 * sizeof(float), QQuick3DGeometry::Attribute::F32Type);
    addAttribute(QQuick3DGeometry::Attribute::IndexSemantic, 0, QQuick3DGeometry::Attribute::U32Type);
    setVertexData(vertices);
    setIndexData(indices);
    // Without quads the box is still inside out, so no bounds are set from it.
    if (quads > 0) {
        // The corners turn about their marker to face the camera: the box holds them whichever
        // way they turn.
        const float reach = extent + _labelOffset.length();
        // The reach adds the offset's length to the farthest corner, covering the case where both
        // point the same way. An extent of 40 and an offset of length 10 turn a lone anchor at x =
        // 100 into a box from 50 to 150.
        setBounds(minimum - QVector3D(reach, reach, reach), maximum + QVector3D(reach, reach, reach));
    }
    update();
    qCDebug(Viewer3DLabelGeometryLog) << "Meshed" << _labels.size() << "labels in" << quads << "glyph quads";
    emit meshUpdated();
}
