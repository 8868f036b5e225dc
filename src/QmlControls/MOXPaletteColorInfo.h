#pragma once

#include <QtGui/QColor>

/// The four colours of one named palette entry: light and dark theme, each for the enabled and
/// the disabled colour group. MOXPalette hands one to MOXCorePlugin::adjustPaletteColor for every
/// entry while it builds its table, so a build can change single colours before they are stored.
struct MOXPaletteColorInfo
{
    enum Theme { Light = 0, Dark = 1, ThemeCount = 2 };
    enum Group { Disabled = 0, Enabled = 1, GroupCount = 2 };

    QColor colors[ThemeCount][GroupCount];

    QColor &color(int theme, int group) { return colors[theme][group]; }
    const QColor &color(int theme, int group) const { return colors[theme][group]; }
};
