#pragma once

#include <QtGui/QVector3D>
#include <QtQml/qqmlregistration.h>
#include <QtQuick3D/QQuick3DGeometry>

#include "MOXLoggingCategory.h"
#include "Viewer3DGlyphAtlas.h"

MOX_DECLARE_LOGGING_CATEGORY(Viewer3DLabelGeometryLog)

// The texts of the mission markers of one vehicle as one mesh: every glyph of every label a quad
// whose picture is in the glyph atlas, so that a mission of any length is one model and one
// texture (a text item per label made the renderer draw each apart). Each vertex holds the
// marker's place (position), the glyph's place in the atlas (first texture coordinates) and the
// quad corner's place on the label (second texture coordinates: pixels, x to the right of the
// label's left edge, y up from its top edge). The marker label material turns the corners to face
// the camera and moves them by the label offset; a label pixel is one scene unit.
class Viewer3DLabelGeometry : public QQuick3DGeometry
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString fontFamily READ fontFamily WRITE setFontFamily NOTIFY fontFamilyChanged)
    Q_PROPERTY(int pixelSize READ pixelSize WRITE setPixelSize NOTIFY pixelSizeChanged)
    Q_PROPERTY(QVector3D labelOffset READ labelOffset WRITE setLabelOffset NOTIFY labelOffsetChanged)
    Q_PROPERTY(float altitudeShift READ altitudeShift WRITE setAltitudeShift NOTIFY altitudeShiftChanged)
    Q_PROPERTY(Viewer3DGlyphAtlas *atlas READ atlas CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    static constexpr int kStride = 7 * sizeof(float);

    struct Label
    {
        QVector3D anchor;
        QString text;
    };

    explicit Viewer3DLabelGeometry(QQuick3DObject *parent = nullptr);

    QString fontFamily() const { return _fontFamily; }
    void setFontFamily(const QString &family);
    int pixelSize() const { return _pixelSize; }
    void setPixelSize(int pixelSize);
    /// From a marker to its label's top left corner, scene units (the material applies it).
    QVector3D labelOffset() const { return _labelOffset; }
    void setLabelOffset(const QVector3D &offset);
    /// Added to every marker's height, scene units: the altitude bias, which moves the labels at once.
    float altitudeShift() const { return _altitudeShift; }
    void setAltitudeShift(float shift);
    Viewer3DGlyphAtlas *atlas() const { return _atlas; }
    int count() const { return int(_labels.size()); }

    Q_INVOKABLE void clearLabels();
    /// A label showing `text` at the marker `anchor` (scene units, before the altitude shift).
    Q_INVOKABLE void addLabel(const QVector3D &anchor, const QString &text);
    /// Replaces every label at once.
    void setLabels(const QList<Label> &labels);
    Q_INVOKABLE QString text(int index) const { return _labels.value(index).text; }
    Q_INVOKABLE QVector3D anchor(int index) const { return _labels.value(index).anchor; }
    /// The quads of the last mesh made: one a glyph with pixels.
    int quadCount() const { return _quadCount; }
    /// Makes the mesh now rather than on the next turn of the event loop.
    void rebuild();

signals:
    void fontFamilyChanged();
    void pixelSizeChanged();
    void labelOffsetChanged();
    void altitudeShiftChanged();
    void countChanged();
    /// A new mesh was handed to the renderer.
    void meshUpdated();

private:
    void _scheduleRebuild();
    void _applyFont();

    Viewer3DGlyphAtlas *_atlas = nullptr;
    QList<Label> _labels;
    QString _fontFamily;
    int _pixelSize = 20;
    QVector3D _labelOffset;
    float _altitudeShift = 0.0f;
    int _quadCount = 0;
    bool _rebuildQueued = false;
};
