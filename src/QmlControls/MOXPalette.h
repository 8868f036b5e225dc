/*
 * Gives QML and C++ one property per named colour, all backed by a single shared table. Each
 * colour has a getter, a setter and a list of texts, and these are thin wrappers that pass an
 * enumerator to _color(), _setColor() or _colorTexts(). The getter depends on the global theme and
 * the palette's own enabled flag, and the setter writes to that same cell for the whole process.
 * All changes are announced through one signal, so a single emission refreshes every bound colour.
 * An adjuster for the default colours has to be installed before the first palette is created or
 * the first name is looked up.
 */
#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtGui/QColor>

#include "MOXLoggingCategory.h"

// A forward declaration is enough, because this header only names the type in a reference
// parameter. Code that implements an adjuster needs the full definition.
struct MOXPaletteColorInfo;

MOX_DECLARE_LOGGING_CATEGORY(MOXPaletteLog)

/// The named colours of the user interface. One colour table is shared by every palette of the
/// process: two themes (light, dark) by two colour groups (disabled, enabled) by colour name. A
/// palette reads the colours of the global theme and of its own colour group, so a disabled
/// control simply uses a palette whose colour group is disabled. Switching the global theme
/// repaints every palette at once (each emits paletteChanged()).
class MOXPalette : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Theme globalTheme READ globalTheme WRITE setGlobalTheme NOTIFY paletteChanged)
    Q_PROPERTY(bool colorGroupEnabled READ colorGroupEnabled WRITE setColorGroupEnabled NOTIFY paletteChanged)
    Q_PROPERTY(QStringList colors READ colors CONSTANT)
    Q_PROPERTY(QColor window READ window WRITE setWindow NOTIFY paletteChanged)
    Q_PROPERTY(QStringList windowColors READ windowColors NOTIFY paletteChanged)
    Q_PROPERTY(QColor windowTransparent READ windowTransparent WRITE setWindowTransparent NOTIFY paletteChanged)
    Q_PROPERTY(QStringList windowTransparentColors READ windowTransparentColors NOTIFY paletteChanged)
    Q_PROPERTY(QColor windowPanel READ windowPanel WRITE setWindowPanel NOTIFY paletteChanged)
    Q_PROPERTY(QStringList windowPanelColors READ windowPanelColors NOTIFY paletteChanged)
    Q_PROPERTY(QColor windowCard READ windowCard WRITE setWindowCard NOTIFY paletteChanged)
    Q_PROPERTY(QStringList windowCardColors READ windowCardColors NOTIFY paletteChanged)
    Q_PROPERTY(QColor windowInset READ windowInset WRITE setWindowInset NOTIFY paletteChanged)
    Q_PROPERTY(QStringList windowInsetColors READ windowInsetColors NOTIFY paletteChanged)
    Q_PROPERTY(QColor borderSubtle READ borderSubtle WRITE setBorderSubtle NOTIFY paletteChanged)
    Q_PROPERTY(QStringList borderSubtleColors READ borderSubtleColors NOTIFY paletteChanged)
    Q_PROPERTY(QColor textPrimary READ textPrimary WRITE setTextPrimary NOTIFY paletteChanged)
    Q_PROPERTY(QStringList textPrimaryColors READ textPrimaryColors NOTIFY paletteChanged)
    Q_PROPERTY(QColor textSecondary READ textSecondary WRITE setTextSecondary NOTIFY paletteChanged)
    Q_PROPERTY(QStringList textSecondaryColors READ textSecondaryColors NOTIFY paletteChanged)
    Q_PROPERTY(QColor accent READ accent WRITE setAccent NOTIFY paletteChanged)
    Q_PROPERTY(QStringList accentColors READ accentColors NOTIFY paletteChanged)
    Q_PROPERTY(QColor accentSubtle READ accentSubtle WRITE setAccentSubtle NOTIFY paletteChanged)
    Q_PROPERTY(QStringList accentSubtleColors READ accentSubtleColors NOTIFY paletteChanged)
    Q_PROPERTY(QColor accentText READ accentText WRITE setAccentText NOTIFY paletteChanged)
    Q_PROPERTY(QStringList accentTextColors READ accentTextColors NOTIFY paletteChanged)
    Q_PROPERTY(QColor errorText READ errorText WRITE setErrorText NOTIFY paletteChanged)
    Q_PROPERTY(QStringList errorTextColors READ errorTextColors NOTIFY paletteChanged)
    Q_PROPERTY(QColor warningText READ warningText WRITE setWarningText NOTIFY paletteChanged)
    Q_PROPERTY(QStringList warningTextColors READ warningTextColors NOTIFY paletteChanged)
    Q_PROPERTY(QColor successText READ successText WRITE setSuccessText NOTIFY paletteChanged)
    Q_PROPERTY(QStringList successTextColors READ successTextColors NOTIFY paletteChanged)
    Q_PROPERTY(QColor errorIndicator READ errorIndicator WRITE setErrorIndicator NOTIFY paletteChanged)
    Q_PROPERTY(QStringList errorIndicatorColors READ errorIndicatorColors NOTIFY paletteChanged)
    Q_PROPERTY(QColor warningIndicator READ warningIndicator WRITE setWarningIndicator NOTIFY paletteChanged)
    Q_PROPERTY(QStringList warningIndicatorColors READ warningIndicatorColors NOTIFY paletteChanged)
    Q_PROPERTY(QColor successIndicator READ successIndicator WRITE setSuccessIndicator NOTIFY paletteChanged)
    Q_PROPERTY(QStringList successIndicatorColors READ successIndicatorColors NOTIFY paletteChanged)
    Q_PROPERTY(QColor indicatorText READ indicatorText WRITE setIndicatorText NOTIFY paletteChanged)
    Q_PROPERTY(QStringList indicatorTextColors READ indicatorTextColors NOTIFY paletteChanged)
    Q_PROPERTY(QColor mapButton READ mapButton WRITE setMapButton NOTIFY paletteChanged)
    Q_PROPERTY(QStringList mapButtonColors READ mapButtonColors NOTIFY paletteChanged)
    Q_PROPERTY(QColor mapButtonHighlight READ mapButtonHighlight WRITE setMapButtonHighlight NOTIFY paletteChanged)
    Q_PROPERTY(QStringList mapButtonHighlightColors READ mapButtonHighlightColors NOTIFY paletteChanged)
    Q_PROPERTY(QColor mapIndicator READ mapIndicator WRITE setMapIndicator NOTIFY paletteChanged)
    Q_PROPERTY(QStringList mapIndicatorColors READ mapIndicatorColors NOTIFY paletteChanged)
    Q_PROPERTY(QColor mapIndicatorChild READ mapIndicatorChild WRITE setMapIndicatorChild NOTIFY paletteChanged)
    Q_PROPERTY(QStringList mapIndicatorChildColors READ mapIndicatorChildColors NOTIFY paletteChanged)
    Q_PROPERTY(QColor mapWidgetBorderLight READ mapWidgetBorderLight WRITE setMapWidgetBorderLight NOTIFY paletteChanged)
    Q_PROPERTY(QStringList mapWidgetBorderLightColors READ mapWidgetBorderLightColors NOTIFY paletteChanged)
    Q_PROPERTY(QColor mapWidgetBorderDark READ mapWidgetBorderDark WRITE setMapWidgetBorderDark NOTIFY paletteChanged)
    Q_PROPERTY(QStringList mapWidgetBorderDarkColors READ mapWidgetBorderDarkColors NOTIFY paletteChanged)
    Q_PROPERTY(QColor mapMissionTrajectory READ mapMissionTrajectory WRITE setMapMissionTrajectory NOTIFY paletteChanged)
    Q_PROPERTY(QStringList mapMissionTrajectoryColors READ mapMissionTrajectoryColors NOTIFY paletteChanged)
    Q_PROPERTY(QColor brandPrimary READ brandPrimary WRITE setBrandPrimary NOTIFY paletteChanged)
    Q_PROPERTY(QStringList brandPrimaryColors READ brandPrimaryColors NOTIFY paletteChanged)
    Q_PROPERTY(QColor brandAccent READ brandAccent WRITE setBrandAccent NOTIFY paletteChanged)
    Q_PROPERTY(QStringList brandAccentColors READ brandAccentColors NOTIFY paletteChanged)
    Q_PROPERTY(QColor colorGreen READ colorGreen WRITE setColorGreen NOTIFY paletteChanged)
    Q_PROPERTY(QStringList colorGreenColors READ colorGreenColors NOTIFY paletteChanged)
    Q_PROPERTY(QColor colorYellow READ colorYellow WRITE setColorYellow NOTIFY paletteChanged)
    Q_PROPERTY(QStringList colorYellowColors READ colorYellowColors NOTIFY paletteChanged)
    Q_PROPERTY(QColor colorYellowGreen READ colorYellowGreen WRITE setColorYellowGreen NOTIFY paletteChanged)
    Q_PROPERTY(QStringList colorYellowGreenColors READ colorYellowGreenColors NOTIFY paletteChanged)
    Q_PROPERTY(QColor colorOrange READ colorOrange WRITE setColorOrange NOTIFY paletteChanged)
    Q_PROPERTY(QStringList colorOrangeColors READ colorOrangeColors NOTIFY paletteChanged)
    Q_PROPERTY(QColor colorRed READ colorRed WRITE setColorRed NOTIFY paletteChanged)
    Q_PROPERTY(QStringList colorRedColors READ colorRedColors NOTIFY paletteChanged)
    Q_PROPERTY(QColor colorGrey READ colorGrey WRITE setColorGrey NOTIFY paletteChanged)
    Q_PROPERTY(QStringList colorGreyColors READ colorGreyColors NOTIFY paletteChanged)
    Q_PROPERTY(QColor colorBlue READ colorBlue WRITE setColorBlue NOTIFY paletteChanged)
    Q_PROPERTY(QStringList colorBlueColors READ colorBlueColors NOTIFY paletteChanged)
    Q_PROPERTY(QColor alertBackground READ alertBackground WRITE setAlertBackground NOTIFY paletteChanged)
    Q_PROPERTY(QStringList alertBackgroundColors READ alertBackgroundColors NOTIFY paletteChanged)
    Q_PROPERTY(QColor alertBorder READ alertBorder WRITE setAlertBorder NOTIFY paletteChanged)
    Q_PROPERTY(QStringList alertBorderColors READ alertBorderColors NOTIFY paletteChanged)
    Q_PROPERTY(QColor alertText READ alertText WRITE setAlertText NOTIFY paletteChanged)
    Q_PROPERTY(QStringList alertTextColors READ alertTextColors NOTIFY paletteChanged)
    Q_PROPERTY(QColor missionItemEditor READ missionItemEditor WRITE setMissionItemEditor NOTIFY paletteChanged)
    Q_PROPERTY(QStringList missionItemEditorColors READ missionItemEditorColors NOTIFY paletteChanged)
    Q_PROPERTY(QColor surveyPolygonInterior READ surveyPolygonInterior WRITE setSurveyPolygonInterior NOTIFY paletteChanged)
    Q_PROPERTY(QStringList surveyPolygonInteriorColors READ surveyPolygonInteriorColors NOTIFY paletteChanged)
    Q_PROPERTY(QColor surveyPolygonTerrainCollision READ surveyPolygonTerrainCollision WRITE setSurveyPolygonTerrainCollision NOTIFY paletteChanged)
    Q_PROPERTY(QStringList surveyPolygonTerrainCollisionColors READ surveyPolygonTerrainCollisionColors NOTIFY paletteChanged)
    Q_PROPERTY(QColor toolbarBackground READ toolbarBackground WRITE setToolbarBackground NOTIFY paletteChanged)
    Q_PROPERTY(QStringList toolbarBackgroundColors READ toolbarBackgroundColors NOTIFY paletteChanged)
    Q_PROPERTY(QColor toolStripFGColor READ toolStripFGColor WRITE setToolStripFGColor NOTIFY paletteChanged)
    Q_PROPERTY(QStringList toolStripFGColorColors READ toolStripFGColorColors NOTIFY paletteChanged)
    Q_PROPERTY(QColor toolStripHoverColor READ toolStripHoverColor WRITE setToolStripHoverColor NOTIFY paletteChanged)
    Q_PROPERTY(QStringList toolStripHoverColorColors READ toolStripHoverColorColors NOTIFY paletteChanged)
    Q_PROPERTY(QColor modifiedParamValue READ modifiedParamValue WRITE setModifiedParamValue NOTIFY paletteChanged)
    Q_PROPERTY(QStringList modifiedParamValueColors READ modifiedParamValueColors NOTIFY paletteChanged)
    Q_PROPERTY(QColor photoCaptureButtonColor READ photoCaptureButtonColor WRITE setPhotoCaptureButtonColor NOTIFY paletteChanged)
    Q_PROPERTY(QStringList photoCaptureButtonColorColors READ photoCaptureButtonColorColors NOTIFY paletteChanged)
    Q_PROPERTY(QColor videoCaptureButtonColor READ videoCaptureButtonColor WRITE setVideoCaptureButtonColor NOTIFY paletteChanged)
    Q_PROPERTY(QStringList videoCaptureButtonColorColors READ videoCaptureButtonColorColors NOTIFY paletteChanged)

public:
    // The values are used directly as the first index of the colour table, so they must stay
    // contiguous from 0.
    enum Theme {
        Light = 0,
        Dark = 1,
        // The number of themes, not a theme. It sizes the table and is the exclusive upper bound
        // in the range checks, so a new theme goes before it and raises it by one.
        cMaxTheme = 2,
    };
    Q_ENUM(Theme)

    /// The table's entries, in the order of the shared name list `colors`.
    enum ColorIndex {
        // The first enumerator must be 0, since positions in the name list start there. A new
        // colour needs an enumerator here, an entry at the same place in the table, a pair of
        // properties and the three accessors.
        ColorWindow,
        ColorWindowTransparent,
        ColorWindowPanel,
        ColorWindowCard,
        ColorWindowInset,
        ColorBorderSubtle,
        ColorTextPrimary,
        ColorTextSecondary,
        ColorAccent,
        ColorAccentSubtle,
        ColorAccentText,
        ColorErrorText,
        ColorWarningText,
        ColorSuccessText,
        ColorMapButton,
        ColorMapButtonHighlight,
        ColorMapIndicator,
        ColorMapIndicatorChild,
        // The doubled word follows from the naming scheme: the prefix Color is put before the
        // property name, here colorGreen.
        ColorColorGreen,
        ColorColorYellow,
        ColorColorYellowGreen,
        ColorColorOrange,
        ColorColorRed,
        ColorColorGrey,
        ColorColorBlue,
        ColorAlertBackground,
        ColorAlertBorder,
        ColorAlertText,
        ColorMissionItemEditor,
        ColorToolStripHoverColor,
        ColorToolbarBackground,
        ColorModifiedParamValue,
        ColorBrandPrimary,
        ColorBrandAccent,
        ColorToolStripFGColor,
        ColorPhotoCaptureButtonColor,
        ColorVideoCaptureButtonColor,
        ColorMapWidgetBorderLight,
        ColorMapWidgetBorderDark,
        ColorMapMissionTrajectory,
        ColorSurveyPolygonInterior,
        ColorSurveyPolygonTerrainCollision,
        ColorErrorIndicator,
        ColorWarningIndicator,
        ColorSuccessIndicator,
        ColorIndicatorText,
        // The number of colours, 46 with the current list, and not a colour itself. It sizes the
        // table and is compared with the number of entries at compile time, so it has to stay
        // last.
        ColorCount
    };

    // Builds the shared table if this is the first use and adds the palette to the set that
    // receives change signals. With a parent, the usual QObject ownership applies and the parent
    // deletes it.
    explicit MOXPalette(QObject *parent = nullptr);
    // Takes the palette out of the live set, so that a later theme change does not reach a deleted
    // object.
    ~MOXPalette() override;

    /// Called once per colour name while the shared colour table is built, with the entry's four
    /// colours, before they are stored. The core plugin installs its adjustPaletteColor hook here.
    using ColorAdjuster = void (*)(const QString &colorName, MOXPaletteColorInfo &colorInfo);
    // Stores the pointer without touching colours already in the table. It takes effect only if
    // called before the first palette, colors() or colorFor(), because each of those builds the
    // table. Passing null removes the hook.
    static void setColorAdjuster(ColorAdjuster adjuster);

    // Static because the theme belongs to the process: the property of the same name reads the
    // same value through any palette.
    static Theme globalTheme();
    /// Sets the theme of every palette; a change emits paletteChanged() on each live palette.
    static void setGlobalTheme(Theme theme);
    /// The entry names, in table order.
    static QStringList colors();
    /// The colour of an entry by name for the given theme and colour group (1 enabled, 0
    /// disabled); an invalid colour for a name the table does not hold.
    static QColor colorFor(const QString &name, Theme theme, bool enabled);

    // Chooses between the enabled and the disabled colour in each getter below. It affects this
    // palette alone.
    bool colorGroupEnabled() const { return _colorGroupEnabled; }
    /// Stores the flag and emits paletteChanged() on this palette (also when unchanged).
    void setColorGroupEnabled(bool enabled);

    // The getters look the colour up on each call and cache nothing. With the default table,
    // window() is #0b0d10 under the dark theme and #f2f3f5 under the light one.
    QColor window() const { return _color(ColorWindow); }
    // Like each colour setter below, this changes the shared table, not just this palette. The new
    // colour applies to the current theme and this palette's group, and switching the theme brings
    // back the colour stored for the other one.
    void setWindow(const QColor &color) { _setColor(ColorWindow, color); }
    // Like each list below, this holds four texts in the order light enabled, light disabled, dark
    // enabled, dark disabled. It shows all the stored colours, whatever the current theme or
    // group.
    QStringList windowColors() const { return _colorTexts(ColorWindow); }
    // The same tints as window by default, with alpha 0xcc, or 80 percent opacity. It is a
    // separate entry, so changing window does not carry over to it.
    QColor windowTransparent() const { return _color(ColorWindowTransparent); }
    void setWindowTransparent(const QColor &color) { _setColor(ColorWindowTransparent, color); }
    // The texts leave out alpha, so by default this list equals windowColors(). Read
    // windowTransparent() to get the opacity.
    QStringList windowTransparentColors() const { return _colorTexts(ColorWindowTransparent); }
    QColor windowPanel() const { return _color(ColorWindowPanel); }
    void setWindowPanel(const QColor &color) { _setColor(ColorWindowPanel, color); }
    QStringList windowPanelColors() const { return _colorTexts(ColorWindowPanel); }
    QColor windowCard() const { return _color(ColorWindowCard); }
    void setWindowCard(const QColor &color) { _setColor(ColorWindowCard, color); }
    QStringList windowCardColors() const { return _colorTexts(ColorWindowCard); }
    // By default, disabling matters only in the light theme, where #ffffff becomes #f2f3f5, the
    // window colour. In the dark theme both groups hold #0e1013.
    QColor windowInset() const { return _color(ColorWindowInset); }
    void setWindowInset(const QColor &color) { _setColor(ColorWindowInset, color); }
    QStringList windowInsetColors() const { return _colorTexts(ColorWindowInset); }
    // All four defaults differ: the disabled border is closer to the window background than the
    // enabled one in both themes.
    QColor borderSubtle() const { return _color(ColorBorderSubtle); }
    void setBorderSubtle(const QColor &color) { _setColor(ColorBorderSubtle, color); }
    QStringList borderSubtleColors() const { return _colorTexts(ColorBorderSubtle); }
    // Disabled text moves towards the background, which means lighter in the light theme (#1d2025
    // to #a3a8b0) and darker in the dark theme (#e6e8eb to #50555c).
    QColor textPrimary() const { return _color(ColorTextPrimary); }
    void setTextPrimary(const QColor &color) { _setColor(ColorTextPrimary, color); }
    QStringList textPrimaryColors() const { return _colorTexts(ColorTextPrimary); }
    QColor textSecondary() const { return _color(ColorTextSecondary); }
    void setTextSecondary(const QColor &color) { _setColor(ColorTextSecondary, color); }
    QStringList textSecondaryColors() const { return _colorTexts(ColorTextSecondary); }
    // The enabled default is the same blue in both themes, while the disabled one is a grey that
    // follows the theme: #e4e4e4 for light and #3a3a3a for dark.
    QColor accent() const { return _color(ColorAccent); }
    void setAccent(const QColor &color) { _setColor(ColorAccent, color); }
    // The texts come from QColor, which writes hex digits in lower case. The table's "#3A9BDC" is
    // therefore returned as "#3a9bdc", which matters when the texts are compared as strings.
    QStringList accentColors() const { return _colorTexts(ColorAccent); }
    QColor accentSubtle() const { return _color(ColorAccentSubtle); }
    void setAccentSubtle(const QColor &color) { _setColor(ColorAccentSubtle, color); }
    QStringList accentSubtleColors() const { return _colorTexts(ColorAccentSubtle); }
    // Defaults to white when enabled and #2c2c2c when disabled, in both themes, so it does not
    // follow textPrimary when the theme changes.
    QColor accentText() const { return _color(ColorAccentText); }
    void setAccentText(const QColor &color) { _setColor(ColorAccentText, color); }
    QStringList accentTextColors() const { return _colorTexts(ColorAccentText); }
    // The error, warning and success text colours vary by theme but not by group in the defaults,
    // so a disabled control keeps them at full strength.
    QColor errorText() const { return _color(ColorErrorText); }
    void setErrorText(const QColor &color) { _setColor(ColorErrorText, color); }
    QStringList errorTextColors() const { return _colorTexts(ColorErrorText); }
    QColor warningText() const { return _color(ColorWarningText); }
    void setWarningText(const QColor &color) { _setColor(ColorWarningText, color); }
    QStringList warningTextColors() const { return _colorTexts(ColorWarningText); }
    QColor successText() const { return _color(ColorSuccessText); }
    void setSuccessText(const QColor &color) { _setColor(ColorSuccessText, color); }
    QStringList successTextColors() const { return _colorTexts(ColorSuccessText); }
    // Unlike errorText, the default is one colour for both themes and groups. The same holds for
    // the warning and success indicators, so a theme switch leaves their look alone until a setter
    // or adjuster changes a cell.
    QColor errorIndicator() const { return _color(ColorErrorIndicator); }
    void setErrorIndicator(const QColor &color) { _setColor(ColorErrorIndicator, color); }
    QStringList errorIndicatorColors() const { return _colorTexts(ColorErrorIndicator); }
    QColor warningIndicator() const { return _color(ColorWarningIndicator); }
    void setWarningIndicator(const QColor &color) { _setColor(ColorWarningIndicator, color); }
    QStringList warningIndicatorColors() const { return _colorTexts(ColorWarningIndicator); }
    QColor successIndicator() const { return _color(ColorSuccessIndicator); }
    void setSuccessIndicator(const QColor &color) { _setColor(ColorSuccessIndicator, color); }
    QStringList successIndicatorColors() const { return _colorTexts(ColorSuccessIndicator); }
    // White in all four cells by default, whatever the theme. An indicator colour set to something
    // pale therefore needs this one changed as well to stay readable.
    QColor indicatorText() const { return _color(ColorIndicatorText); }
    void setIndicatorText(const QColor &color) { _setColor(ColorIndicatorText, color); }
    QStringList indicatorTextColors() const { return _colorTexts(ColorIndicatorText); }
    // The enabled default depends on the theme, #333333 for light and #000000 for dark, while the
    // disabled one is #585858 in both.
    QColor mapButton() const { return _color(ColorMapButton); }
    void setMapButton(const QColor &color) { _setColor(ColorMapButton, color); }
    QStringList mapButtonColors() const { return _colorTexts(ColorMapButton); }
    // Starts with the same values as mapIndicator, #be781c enabled and #585858 disabled, but has
    // its own entry. Setting one does not change the other.
    QColor mapButtonHighlight() const { return _color(ColorMapButtonHighlight); }
    void setMapButtonHighlight(const QColor &color) { _setColor(ColorMapButtonHighlight, color); }
    QStringList mapButtonHighlightColors() const { return _colorTexts(ColorMapButtonHighlight); }
    QColor mapIndicator() const { return _color(ColorMapIndicator); }
    void setMapIndicator(const QColor &color) { _setColor(ColorMapIndicator, color); }
    QStringList mapIndicatorColors() const { return _colorTexts(ColorMapIndicator); }
    // When disabled it falls back to #585858, the same default as mapIndicator, so the two can
    // only be told apart by colour while enabled.
    QColor mapIndicatorChild() const { return _color(ColorMapIndicatorChild); }
    void setMapIndicatorChild(const QColor &color) { _setColor(ColorMapIndicatorChild, color); }
    QStringList mapIndicatorChildColors() const { return _colorTexts(ColorMapIndicatorChild); }
    // The light and dark in these two border names are the colours themselves, white and black,
    // and not themes. Each default is the same under both themes.
    QColor mapWidgetBorderLight() const { return _color(ColorMapWidgetBorderLight); }
    void setMapWidgetBorderLight(const QColor &color) { _setColor(ColorMapWidgetBorderLight, color); }
    QStringList mapWidgetBorderLightColors() const { return _colorTexts(ColorMapWidgetBorderLight); }
    QColor mapWidgetBorderDark() const { return _color(ColorMapWidgetBorderDark); }
    void setMapWidgetBorderDark(const QColor &color) { _setColor(ColorMapWidgetBorderDark, color); }
    QStringList mapWidgetBorderDarkColors() const { return _colorTexts(ColorMapWidgetBorderDark); }
    // One orange, #ffa000, is stored in all four cells. A setter still writes just one of them, so
    // an overridden trajectory colour reverts to the default after a theme switch.
    QColor mapMissionTrajectory() const { return _color(ColorMapMissionTrajectory); }
    void setMapMissionTrajectory(const QColor &color) { _setColor(ColorMapMissionTrajectory, color); }
    QStringList mapMissionTrajectoryColors() const { return _colorTexts(ColorMapMissionTrajectory); }
    QColor brandPrimary() const { return _color(ColorBrandPrimary); }
    void setBrandPrimary(const QColor &color) { _setColor(ColorBrandPrimary, color); }
    QStringList brandPrimaryColors() const { return _colorTexts(ColorBrandPrimary); }
    // Here the group changes the hue rather than fading it: #6045c5 when enabled and #48D6FF when
    // disabled, in both themes.
    QColor brandAccent() const { return _color(ColorBrandAccent); }
    void setBrandAccent(const QColor &color) { _setColor(ColorBrandAccent, color); }
    QStringList brandAccentColors() const { return _colorTexts(ColorBrandAccent); }
    // The defaults of the colorGreen to colorBlue entries depend on the theme and ignore the
    // group. Green is #008f2d on light and #00e04b on dark.
    QColor colorGreen() const { return _color(ColorColorGreen); }
    void setColorGreen(const QColor &color) { _setColor(ColorColorGreen, color); }
    // The list name adds Colors to the property name, so colorGreen gives colorGreenColors. The
    // properties toolStripFGColor and toolStripHoverColor end up with ColorColors for the same
    // reason.
    QStringList colorGreenColors() const { return _colorTexts(ColorColorGreen); }
    QColor colorYellow() const { return _color(ColorColorYellow); }
    void setColorYellow(const QColor &color) { _setColor(ColorColorYellow, color); }
    QStringList colorYellowColors() const { return _colorTexts(ColorColorYellow); }
    QColor colorYellowGreen() const { return _color(ColorColorYellowGreen); }
    void setColorYellowGreen(const QColor &color) { _setColor(ColorColorYellowGreen, color); }
    QStringList colorYellowGreenColors() const { return _colorTexts(ColorColorYellowGreen); }
    // Shares its default values with modifiedParamValue, #bf7539 for light and #de8500 for dark,
    // yet the two are stored separately and can be changed independently.
    QColor colorOrange() const { return _color(ColorColorOrange); }
    void setColorOrange(const QColor &color) { _setColor(ColorColorOrange, color); }
    QStringList colorOrangeColors() const { return _colorTexts(ColorColorOrange); }
    QColor colorRed() const { return _color(ColorColorRed); }
    void setColorRed(const QColor &color) { _setColor(ColorColorRed, color); }
    QStringList colorRedColors() const { return _colorTexts(ColorColorRed); }
    QColor colorGrey() const { return _color(ColorColorGrey); }
    void setColorGrey(const QColor &color) { _setColor(ColorColorGrey, color); }
    QStringList colorGreyColors() const { return _colorTexts(ColorColorGrey); }
    QColor colorBlue() const { return _color(ColorColorBlue); }
    void setColorBlue(const QColor &color) { _setColor(ColorColorBlue, color); }
    QStringList colorBlueColors() const { return _colorTexts(ColorColorBlue); }
    // The three alert colours have one default each for both themes and groups: black text on
    // #eecc44 with a #808080 border. Because they don't follow the theme, pair them with one
    // another rather than with textPrimary or window.
    QColor alertBackground() const { return _color(ColorAlertBackground); }
    void setAlertBackground(const QColor &color) { _setColor(ColorAlertBackground, color); }
    QStringList alertBackgroundColors() const { return _colorTexts(ColorAlertBackground); }
    QColor alertBorder() const { return _color(ColorAlertBorder); }
    void setAlertBorder(const QColor &color) { _setColor(ColorAlertBorder, color); }
    QStringList alertBorderColors() const { return _colorTexts(ColorAlertBorder); }
    QColor alertText() const { return _color(ColorAlertText); }
    void setAlertText(const QColor &color) { _setColor(ColorAlertText, color); }
    QStringList alertTextColors() const { return _colorTexts(ColorAlertText); }
    // The light default is a pale tint, #dbfef8, and the dark one a muted blue, #585d83. Both
    // themes use #585858 when disabled.
    QColor missionItemEditor() const { return _color(ColorMissionItemEditor); }
    void setMissionItemEditor(const QColor &color) { _setColor(ColorMissionItemEditor, color); }
    QStringList missionItemEditorColors() const { return _colorTexts(ColorMissionItemEditor); }
    // The default is given by colour name instead of hex. QColor resolves "green" to #008000,
    // which is the text the list returns, not the name.
    QColor surveyPolygonInterior() const { return _color(ColorSurveyPolygonInterior); }
    void setSurveyPolygonInterior(const QColor &color) { _setColor(ColorSurveyPolygonInterior, color); }
    QStringList surveyPolygonInteriorColors() const { return _colorTexts(ColorSurveyPolygonInterior); }
    QColor surveyPolygonTerrainCollision() const { return _color(ColorSurveyPolygonTerrainCollision); }
    void setSurveyPolygonTerrainCollision(const QColor &color) { _setColor(ColorSurveyPolygonTerrainCollision, color); }
    QStringList surveyPolygonTerrainCollisionColors() const { return _colorTexts(ColorSurveyPolygonTerrainCollision); }
    // The defaults have alpha 0, so the toolbar background is fully transparent until another
    // colour is set.
    QColor toolbarBackground() const { return _color(ColorToolbarBackground); }
    void setToolbarBackground(const QColor &color) { _setColor(ColorToolbarBackground, color); }
    // Alpha is missing from these texts: the defaults appear as #ffffff and #222222 although both
    // are invisible when painted.
    QStringList toolbarBackgroundColors() const { return _colorTexts(ColorToolbarBackground); }
    // White when enabled and #707070 when disabled, in both themes. It does not darken for the
    // light theme, so it suits a dark strip.
    QColor toolStripFGColor() const { return _color(ColorToolStripFGColor); }
    void setToolStripFGColor(const QColor &color) { _setColor(ColorToolStripFGColor, color); }
    QStringList toolStripFGColorColors() const { return _colorTexts(ColorToolStripFGColor); }
    // Enabled, the default is #9D9D9D for light and #585d83 for dark. The disabled default #585858
    // is common to both themes.
    QColor toolStripHoverColor() const { return _color(ColorToolStripHoverColor); }
    void setToolStripHoverColor(const QColor &color) { _setColor(ColorToolStripHoverColor, color); }
    QStringList toolStripHoverColorColors() const { return _colorTexts(ColorToolStripHoverColor); }
    QColor modifiedParamValue() const { return _color(ColorModifiedParamValue); }
    void setModifiedParamValue(const QColor &color) { _setColor(ColorModifiedParamValue, color); }
    QStringList modifiedParamValueColors() const { return _colorTexts(ColorModifiedParamValue); }
    // Has the same defaults as toolStripFGColor but its own entry, so a change to the tool strip
    // does not affect the button.
    QColor photoCaptureButtonColor() const { return _color(ColorPhotoCaptureButtonColor); }
    void setPhotoCaptureButtonColor(const QColor &color) { _setColor(ColorPhotoCaptureButtonColor, color); }
    QStringList photoCaptureButtonColorColors() const { return _colorTexts(ColorPhotoCaptureButtonColor); }
    // The disabled default #f89a9e is a paler form of the enabled red #f32836, so the button keeps
    // its hue when disabled.
    QColor videoCaptureButtonColor() const { return _color(ColorVideoCaptureButtonColor); }
    void setVideoCaptureButtonColor(const QColor &color) { _setColor(ColorVideoCaptureButtonColor, color); }
    QStringList videoCaptureButtonColorColors() const { return _colorTexts(ColorVideoCaptureButtonColor); }

signals:
    // Carries no argument, so a receiver has to read again whatever it uses. It is emitted on one
    // palette when its group flag is set, and on all live palettes when the theme or a table
    // colour changes.
    void paletteChanged();

private:
    // Reads the cell at the global theme, this palette's group and the given index. It does no
    // range check, so ColorCount must not be passed.
    QColor _color(ColorIndex index) const;
    // Writes the cell that _color() would read, then signals all live palettes even if the colour
    // is the same as before. A slot on paletteChanged() that sets a colour unconditionally would
    // therefore trigger itself again.
    void _setColor(ColorIndex index, const QColor &color);
    // Static, as the result covers both themes and both groups and depends on no particular
    // palette.
    static QStringList _colorTexts(ColorIndex index);
    // Does its work once per process, on the first call, and returns at once afterwards. Any new
    // static function that reads the table has to call it first, because no palette may exist yet.
    static void _buildTable();
    // Used for changes to shared state. A change to a single palette's flag emits the signal
    // directly instead.
    static void _signalPaletteChangeToAll();

    // The only colour state held per palette, everything else being shared. A new palette starts
    // with the enabled colours.
    bool _colorGroupEnabled = true;
};
