/*
 * Holds the process-wide colour table and the set of live palettes behind the palette class. The
 * first palette, or the first static lookup by name, fills the table from the constant entries,
 * passing each one through the optional adjuster. After that, reads index the table by theme,
 * group and colour, while writes change one cell and notify every live palette. The adjuster
 * therefore has to be installed before anything triggers the build.
 */
#include "MOXPalette.h"

#include <QtCore/QSet>

#include "MOXPaletteColorInfo.h"

#include <iterator>

MOX_LOGGING_CATEGORY(MOXPaletteLog, "QMLControls.MOXPalette")

namespace MOXPaletteTable {

struct Entry
{
    // Selects the table column that receives these colours, and has to equal the entry's position
    // in the array.
    MOXPalette::ColorIndex index;
    const char *name;
    // light enabled, light disabled, dark enabled, dark disabled
    const char *colors[4];
};

// The order must follow ColorIndex, because colorFor() uses a name's position in this list as its
// column. Strings with eight hex digits start with alpha: "#ccf2f3f5" has alpha 0xcc, which is 204
// of 255.
constexpr Entry entries[] = {
    {MOXPalette::ColorWindow, "window", {"#f2f3f5", "#f2f3f5", "#0b0d10", "#0b0d10"}},
    {MOXPalette::ColorWindowTransparent, "windowTransparent", {"#ccf2f3f5", "#ccf2f3f5", "#cc0b0d10", "#cc0b0d10"}},
    {MOXPalette::ColorWindowPanel, "windowPanel", {"#ffffff", "#ffffff", "#121519", "#121519"}},
    {MOXPalette::ColorWindowCard, "windowCard", {"#f7f8fa", "#f7f8fa", "#181b20", "#181b20"}},
    {MOXPalette::ColorWindowInset, "windowInset", {"#ffffff", "#f2f3f5", "#0e1013", "#0e1013"}},
    {MOXPalette::ColorBorderSubtle, "borderSubtle", {"#d5d8dd", "#e3e5e9", "#2a2e35", "#1f2228"}},
    {MOXPalette::ColorTextPrimary, "textPrimary", {"#1d2025", "#a3a8b0", "#e6e8eb", "#50555c"}},
    {MOXPalette::ColorTextSecondary, "textSecondary", {"#5f6670", "#b8bcc2", "#8b919a", "#43474d"}},
    {MOXPalette::ColorAccent, "accent", {"#3A9BDC", "#e4e4e4", "#3A9BDC", "#3a3a3a"}},
    {MOXPalette::ColorAccentSubtle, "accentSubtle", {"#e1f0fa", "#f2f3f5", "#10273a", "#15171a"}},
    {MOXPalette::ColorAccentText, "accentText", {"#ffffff", "#2c2c2c", "#ffffff", "#2c2c2c"}},
    {MOXPalette::ColorErrorText, "errorText", {"#bd0707", "#bd0707", "#ff7070", "#ff7070"}},
    {MOXPalette::ColorWarningText, "warningText", {"#9a4d00", "#9a4d00", "#e18700", "#e18700"}},
    {MOXPalette::ColorSuccessText, "successText", {"#006b22", "#006b22", "#00e04b", "#00e04b"}},
    {MOXPalette::ColorMapButton, "mapButton", {"#333333", "#585858", "#000000", "#585858"}},
    {MOXPalette::ColorMapButtonHighlight, "mapButtonHighlight", {"#be781c", "#585858", "#be781c", "#585858"}},
    {MOXPalette::ColorMapIndicator, "mapIndicator", {"#be781c", "#585858", "#be781c", "#585858"}},
    {MOXPalette::ColorMapIndicatorChild, "mapIndicatorChild", {"#766043", "#585858", "#766043", "#585858"}},
    {MOXPalette::ColorColorGreen, "colorGreen", {"#008f2d", "#008f2d", "#00e04b", "#00e04b"}},
    {MOXPalette::ColorColorYellow, "colorYellow", {"#a2a200", "#a2a200", "#ffff00", "#ffff00"}},
    {MOXPalette::ColorColorYellowGreen, "colorYellowGreen", {"#799f26", "#799f26", "#9dbe2f", "#9dbe2f"}},
    {MOXPalette::ColorColorOrange, "colorOrange", {"#bf7539", "#bf7539", "#de8500", "#de8500"}},
    {MOXPalette::ColorColorRed, "colorRed", {"#b52b2b", "#b52b2b", "#f32836", "#f32836"}},
    {MOXPalette::ColorColorGrey, "colorGrey", {"#808080", "#808080", "#bfbfbf", "#bfbfbf"}},
    {MOXPalette::ColorColorBlue, "colorBlue", {"#1a72ff", "#1a72ff", "#536dff", "#536dff"}},
    {MOXPalette::ColorAlertBackground, "alertBackground", {"#eecc44", "#eecc44", "#eecc44", "#eecc44"}},
    {MOXPalette::ColorAlertBorder, "alertBorder", {"#808080", "#808080", "#808080", "#808080"}},
    {MOXPalette::ColorAlertText, "alertText", {"#000000", "#000000", "#000000", "#000000"}},
    {MOXPalette::ColorMissionItemEditor, "missionItemEditor", {"#dbfef8", "#585858", "#585d83", "#585858"}},
    {MOXPalette::ColorToolStripHoverColor, "toolStripHoverColor", {"#9D9D9D", "#585858", "#585d83", "#585858"}},
    {MOXPalette::ColorToolbarBackground, "toolbarBackground", {"#00ffffff", "#00ffffff", "#00222222", "#00222222"}},
    {MOXPalette::ColorModifiedParamValue, "modifiedParamValue", {"#bf7539", "#bf7539", "#de8500", "#de8500"}},
    {MOXPalette::ColorBrandPrimary, "brandPrimary", {"#4A2C6D", "#4A2C6D", "#4A2C6D", "#4A2C6D"}},
    {MOXPalette::ColorBrandAccent, "brandAccent", {"#6045c5", "#48D6FF", "#6045c5", "#48D6FF"}},
    {MOXPalette::ColorToolStripFGColor, "toolStripFGColor", {"#ffffff", "#707070", "#ffffff", "#707070"}},
    {MOXPalette::ColorPhotoCaptureButtonColor, "photoCaptureButtonColor", {"#ffffff", "#707070", "#ffffff", "#707070"}},
    {MOXPalette::ColorVideoCaptureButtonColor, "videoCaptureButtonColor", {"#f32836", "#f89a9e", "#f32836", "#f89a9e"}},
    {MOXPalette::ColorMapWidgetBorderLight, "mapWidgetBorderLight", {"#ffffff", "#ffffff", "#ffffff", "#ffffff"}},
    {MOXPalette::ColorMapWidgetBorderDark, "mapWidgetBorderDark", {"#000000", "#000000", "#000000", "#000000"}},
    {MOXPalette::ColorMapMissionTrajectory, "mapMissionTrajectory", {"#ffa000", "#ffa000", "#ffa000", "#ffa000"}},
    {MOXPalette::ColorSurveyPolygonInterior, "surveyPolygonInterior", {"green", "green", "green", "green"}},
    {MOXPalette::ColorSurveyPolygonTerrainCollision, "surveyPolygonTerrainCollision", {"red", "red", "red", "red"}},
    {MOXPalette::ColorErrorIndicator, "errorIndicator", {"#c62828", "#c62828", "#c62828", "#c62828"}},
    {MOXPalette::ColorWarningIndicator, "warningIndicator", {"#b45309", "#b45309", "#b45309", "#b45309"}},
    {MOXPalette::ColorSuccessIndicator, "successIndicator", {"#2e7d32", "#2e7d32", "#2e7d32", "#2e7d32"}},
    {MOXPalette::ColorIndicatorText, "indicatorText", {"#ffffff", "#ffffff", "#ffffff", "#ffffff"}},
};
// Catches an entry missing from, or surplus to, the enum. It compares counts only, so the matching
// order has to be kept by hand.
static_assert(std::size(entries) == MOXPalette::ColorCount);

// Process-wide state; the GUI thread is the only user (no locking).
QColor table[MOXPalette::cMaxTheme][MOXPaletteColorInfo::GroupCount][MOXPalette::ColorCount];
// Entry names in column order. A non-empty list also serves as the mark that the table has been
// built.
QStringList names;
// Until a theme is set, palettes show the dark colours, and setting Dark first is a change of
// nothing that emits no signal.
MOXPalette::Theme globalTheme = MOXPalette::Dark;
// A set: a large mission's markers hold thousands of palettes, made and deleted one by one.
QSet<MOXPalette *> livePalettes;
// Null means the entries are stored unaltered.
MOXPalette::ColorAdjuster colorAdjuster = nullptr;

// Turns the flag into the group index used in the table, so callers don't depend on the numeric
// values of the group enum.
int groupOf(bool enabled)
{
    return enabled ? MOXPaletteColorInfo::Enabled : MOXPaletteColorInfo::Disabled;
}

} // namespace MOXPaletteTable

MOXPalette::MOXPalette(QObject *parent)
    : QObject(parent)
{
    // Building here means that a palette instance implies a filled table, which is why _color()
    // and _setColor() can index it without a check.
    _buildTable();
    MOXPaletteTable::livePalettes.insert(this);
}

MOXPalette::~MOXPalette()
{
    // The constructor inserted this pointer, so a failed removal means the bookkeeping has been
    // broken elsewhere.
    if (!MOXPaletteTable::livePalettes.remove(this)) {
        qCWarning(MOXPaletteLog) << "Internal error";
    }
}

void MOXPalette::_buildTable()
{
    using namespace MOXPaletteTable;
    // Later calls stop here, which keeps colours changed through _setColor() from being
    // overwritten by the defaults.
    if (!names.isEmpty()) {
        return;
    }
    // Read once per build: an adjuster set after the table is filled has no effect on it.
    const ColorAdjuster adjuster = colorAdjuster;
    for (const Entry &entry : entries) {
        MOXPaletteColorInfo info;
        info.color(Light, MOXPaletteColorInfo::Enabled) = QColor(QLatin1String(entry.colors[0]));
        info.color(Light, MOXPaletteColorInfo::Disabled) = QColor(QLatin1String(entry.colors[1]));
        info.color(Dark, MOXPaletteColorInfo::Enabled) = QColor(QLatin1String(entry.colors[2]));
        info.color(Dark, MOXPaletteColorInfo::Disabled) = QColor(QLatin1String(entry.colors[3]));
        const QString name = QString::fromLatin1(entry.name);
        // The hook receives all four colours of the entry by reference, so its changes are what
        // the loops below copy into the table.
        if (adjuster) {
            adjuster(name, info);
        }
        for (int theme = 0; theme < cMaxTheme; ++theme) {
            for (int group = 0; group < MOXPaletteColorInfo::GroupCount; ++group) {
                // For example, "accent" has index 8, so its dark enabled colour #3A9BDC lands in
                // table[Dark][Enabled][8].
                table[theme][group][entry.index] = info.color(theme, group);
            }
        }
        names.append(name);
    }
}

void MOXPalette::setColorAdjuster(ColorAdjuster adjuster)
{
    MOXPaletteTable::colorAdjuster = adjuster;
}

MOXPalette::Theme MOXPalette::globalTheme()
{
    return MOXPaletteTable::globalTheme;
}

void MOXPalette::setGlobalTheme(Theme theme)
{
    // Setting the current theme again emits nothing, so bindings are not re-evaluated needlessly.
    if (theme == MOXPaletteTable::globalTheme) {
        return;
    }
    // cMaxTheme is an enumerator too, so it can be passed as a Theme. It would index past the
    // table, and is refused along with other values outside the range.
    if ((theme < Light) || (theme >= cMaxTheme)) {
        qCWarning(MOXPaletteLog) << "Invalid theme" << static_cast<int>(theme);
        return;
    }
    MOXPaletteTable::globalTheme = theme;
    // The theme is stored before the signal goes out, so slots that read colours already get the
    // new ones.
    _signalPaletteChangeToAll();
}

QStringList MOXPalette::colors()
{
    _buildTable();
    return MOXPaletteTable::names;
}

QColor MOXPalette::colorFor(const QString &name, Theme theme, bool enabled)
{
    _buildTable();
    // The match is exact and case-sensitive: "window" gives 0, while "Window" gives -1 and thus an
    // invalid colour.
    const qsizetype index = MOXPaletteTable::names.indexOf(name);
    if ((index < 0) || (theme < Light) || (theme >= cMaxTheme)) {
        return QColor();
    }
    return MOXPaletteTable::table[theme][MOXPaletteTable::groupOf(enabled)][index];
}

void MOXPalette::setColorGroupEnabled(bool enabled)
{
    _colorGroupEnabled = enabled;
    // Only this palette is told, since the flag is its own and the shared table has not changed.
    emit paletteChanged();
}

QColor MOXPalette::_color(ColorIndex index) const
{
    return MOXPaletteTable::table[MOXPaletteTable::globalTheme][MOXPaletteTable::groupOf(_colorGroupEnabled)][index];
}

void MOXPalette::_setColor(ColorIndex index, const QColor &color)
{
    // One of the entry's four cells changes. A write from an enabled palette under the dark theme
    // leaves the light colours and the dark disabled colour as they were.
    MOXPaletteTable::table[MOXPaletteTable::globalTheme][MOXPaletteTable::groupOf(_colorGroupEnabled)][index] = color;
    // Other palettes read the same cell, so they all have to be notified, not just the one written
    // through.
    _signalPaletteChangeToAll();
}

QStringList MOXPalette::_colorTexts(ColorIndex index)
{
    using namespace MOXPaletteTable;
    // The order is the one used by the entries array. HexRgb omits alpha, so "#ccf2f3f5" is
    // returned as "#f2f3f5".
    return QStringList{
        table[Light][MOXPaletteColorInfo::Enabled][index].name(QColor::HexRgb),
        table[Light][MOXPaletteColorInfo::Disabled][index].name(QColor::HexRgb),
        table[Dark][MOXPaletteColorInfo::Enabled][index].name(QColor::HexRgb),
        table[Dark][MOXPaletteColorInfo::Disabled][index].name(QColor::HexRgb),
    };
}

void MOXPalette::_signalPaletteChangeToAll()
{
    // A copy: a slot may create or destroy palettes while we walk the list.
    const QList<MOXPalette *> palettes = MOXPaletteTable::livePalettes.values();
    for (MOXPalette *const palette : palettes) {
        // An earlier slot may have deleted this palette, so the pointer is looked up in the live
        // set before it is dereferenced. Palettes created during the walk are not in the copy and
        // get no signal from it.
        if (MOXPaletteTable::livePalettes.contains(palette)) {
            emit palette->paletteChanged();
        }
    }
}
