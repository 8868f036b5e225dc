#pragma once

#include <QtCore/QObject>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>

/// The colours of text drawn straight on a map: light text with a dark outline over dark
/// imagery (satellite maps, `lightColors`), dark text with a light outline over street maps.
class MOXMapPalette : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool lightColors READ lightColors WRITE setLightColors NOTIFY lightColorsChanged)
    Q_PROPERTY(QColor text READ text NOTIFY paletteChanged)
    Q_PROPERTY(QColor textOutline READ textOutline NOTIFY paletteChanged)

public:
    explicit MOXMapPalette(QObject *parent = nullptr);

    bool lightColors() const { return _lightColors; }
    void setLightColors(bool lightColors);
    QColor text() const;
    QColor textOutline() const;

signals:
    void lightColorsChanged(bool lightColors);
    void paletteChanged();

private:
    bool _lightColors = false;
};
