/*
 * Looks up the text and outline colours in a two-by-two table by one flag, and announces a new
 * palette only when that flag changes.
 */
#include "MOXMapPalette.h"

namespace {
// [light colours][0 text, 1 outline]
const QColor mapColors[2][2] = {
    {QColor(0x10, 0x10, 0x10), QColor(0xff, 0xff, 0xff, 0xc0)},
    {QColor(0xff, 0xff, 0xff), QColor(0x00, 0x00, 0x00, 0xc0)},
};
} // namespace

MOXMapPalette::MOXMapPalette(QObject *parent)
    : QObject(parent)
{
}

void MOXMapPalette::setLightColors(bool lightColors)
{
    if (lightColors == _lightColors) {
        return;
    }
    _lightColors = lightColors;
    emit lightColorsChanged(lightColors);
    emit paletteChanged();
}

QColor MOXMapPalette::text() const
{
    // Row 1 is the light-text pair, so false gives dark text.
    return mapColors[_lightColors ? 1 : 0][0];
}

QColor MOXMapPalette::textOutline() const
{
    return mapColors[_lightColors ? 1 : 0][1];
}
