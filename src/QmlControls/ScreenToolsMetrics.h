#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QSizeF>
#include <QtQml/qqmlregistration.h>

#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(ScreenToolsMetricsLog)

class Fact;
class MOXOptions;

/// The scaling rules of the shared QML screen tools: the default font metrics from which every
/// view takes its sizes (always even pixel heights and widths), the small, medium and large
/// fonts, the minimum touch size, the toolbar height, the implicit sizes of the shared controls
/// and the screen classes (tiny, short, huge). The QML singleton ScreenTools of Aerivon.Controls
/// is an instance of this type; a UI-scale change re-runs the scaling step.
///
/// The inputs come from the primary screen, the application font, ScreenToolsController and the
/// core plugin's options; tests give their own through setEnvironment() and setOptions().
class ScreenToolsMetrics : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double smallFontPointRatio READ smallFontPointRatio CONSTANT)
    Q_PROPERTY(double mediumFontPointRatio READ mediumFontPointRatio CONSTANT)
    Q_PROPERTY(double largeFontPointRatio READ largeFontPointRatio CONSTANT)
    Q_PROPERTY(double minTouchMillimeters READ minTouchMillimeters CONSTANT)
    Q_PROPERTY(int uiScalePercent READ uiScalePercent WRITE setUiScalePercent NOTIFY uiScalePercentChanged)

    Q_PROPERTY(double defaultFontPointSize READ defaultFontPointSize NOTIFY metricsChanged)
    Q_PROPERTY(double platformFontPointSize READ platformFontPointSize NOTIFY metricsChanged)
    Q_PROPERTY(double defaultFontPixelHeight READ defaultFontPixelHeight NOTIFY metricsChanged)
    Q_PROPERTY(double defaultFontPixelWidth READ defaultFontPixelWidth NOTIFY metricsChanged)
    Q_PROPERTY(double defaultFontDescent READ defaultFontDescent NOTIFY metricsChanged)
    Q_PROPERTY(double smallFontPointSize READ smallFontPointSize NOTIFY metricsChanged)
    Q_PROPERTY(double mediumFontPointSize READ mediumFontPointSize NOTIFY metricsChanged)
    Q_PROPERTY(double largeFontPointSize READ largeFontPointSize NOTIFY metricsChanged)
    Q_PROPERTY(double smallFontPixelHeight READ smallFontPixelHeight NOTIFY metricsChanged)
    Q_PROPERTY(double mediumFontPixelHeight READ mediumFontPixelHeight NOTIFY metricsChanged)
    Q_PROPERTY(double largeFontPixelHeight READ largeFontPixelHeight NOTIFY metricsChanged)
    Q_PROPERTY(double smallFontPixelWidth READ smallFontPixelWidth NOTIFY metricsChanged)
    Q_PROPERTY(double mediumFontPixelWidth READ mediumFontPixelWidth NOTIFY metricsChanged)
    Q_PROPERTY(double largeFontPixelWidth READ largeFontPixelWidth NOTIFY metricsChanged)
    Q_PROPERTY(double defaultDialogControlSpacing READ defaultDialogControlSpacing NOTIFY metricsChanged)
    Q_PROPERTY(double minTouchPixels READ minTouchPixels NOTIFY metricsChanged)
    Q_PROPERTY(double toolbarHeight READ toolbarHeight NOTIFY metricsChanged)

    Q_PROPERTY(double realPixelDensity READ realPixelDensity NOTIFY metricsChanged)
    Q_PROPERTY(double screenWidth READ screenWidth NOTIFY metricsChanged)
    Q_PROPERTY(double screenHeight READ screenHeight NOTIFY metricsChanged)
    Q_PROPERTY(bool isTinyScreen READ isTinyScreen NOTIFY metricsChanged)
    Q_PROPERTY(bool isShortScreen READ isShortScreen NOTIFY metricsChanged)
    Q_PROPERTY(bool isHugeScreen READ isHugeScreen NOTIFY metricsChanged)

    Q_PROPERTY(bool isAndroid READ isAndroid NOTIFY metricsChanged)
    Q_PROPERTY(bool isiOS READ isiOS NOTIFY metricsChanged)
    Q_PROPERTY(bool isMobile READ isMobile NOTIFY metricsChanged)
    Q_PROPERTY(bool isFakeMobile READ isFakeMobile NOTIFY metricsChanged)
    Q_PROPERTY(bool isWindows READ isWindows CONSTANT)
    Q_PROPERTY(bool isDebug READ isDebug CONSTANT)
    Q_PROPERTY(bool isMac READ isMac CONSTANT)
    Q_PROPERTY(bool isLinux READ isLinux CONSTANT)
    Q_PROPERTY(bool isSerialAvailable READ isSerialAvailable CONSTANT)
    Q_PROPERTY(QString normalFontFamily READ normalFontFamily NOTIFY metricsChanged)
    Q_PROPERTY(QString fixedFontFamily READ fixedFontFamily CONSTANT)

    Q_PROPERTY(int implicitButtonWidth READ implicitButtonWidth NOTIFY metricsChanged)
    Q_PROPERTY(int implicitButtonHeight READ implicitButtonHeight NOTIFY metricsChanged)
    Q_PROPERTY(int implicitCheckBoxHeight READ implicitCheckBoxHeight NOTIFY metricsChanged)
    Q_PROPERTY(int implicitRadioButtonHeight READ implicitCheckBoxHeight NOTIFY metricsChanged)
    Q_PROPERTY(double implicitTextFieldWidth READ implicitTextFieldWidth NOTIFY metricsChanged)
    Q_PROPERTY(int implicitTextFieldHeight READ implicitButtonHeight NOTIFY metricsChanged)
    Q_PROPERTY(int implicitComboBoxHeight READ implicitButtonHeight NOTIFY metricsChanged)
    Q_PROPERTY(int implicitComboBoxWidth READ implicitButtonWidth NOTIFY metricsChanged)
    Q_PROPERTY(double comboBoxPadding READ defaultFontPixelWidth NOTIFY metricsChanged)
    Q_PROPERTY(int controlVerticalPadding READ controlVerticalPadding NOTIFY metricsChanged)
    Q_PROPERTY(double implicitSliderHeight READ defaultFontPixelHeight NOTIFY metricsChanged)
    Q_PROPERTY(double defaultBorderRadius READ defaultBorderRadius NOTIFY metricsChanged)
    Q_PROPERTY(int checkBoxIndicatorSize READ checkBoxIndicatorSize NOTIFY metricsChanged)
    Q_PROPERTY(int radioButtonIndicatorSize READ checkBoxIndicatorSize NOTIFY metricsChanged)

public:
    /// What the scaling rules read of the platform.
    struct Environment
    {
        QSizeF screenSize;                  ///< pixels, as QML's Screen reports them
        double screenPixelDensity = 0.0;    ///< physical pixels per millimetre
        double platformTextPointSize = 0.0; ///< point size of the platform's default text font
        bool android = false;
        bool iOS = false;
        bool fakeMobile = false;
        QString normalFontFamily;
    };

    static constexpr int kDefaultScalePercent = 100;
    static constexpr int kMinScalePercent = 50;
    static constexpr int kMaxScalePercent = 200;
    static constexpr double kFakeMobileScreenWidth = 731.0;
    static constexpr double kFakeMobileScreenHeight = 411.0;

    /// Reads the environment of the primary screen and runs the start-up scaling.
    explicit ScreenToolsMetrics(QObject *parent = nullptr);
    ~ScreenToolsMetrics() override;

    /// The environment of this process's primary screen and application font.
    static Environment platformEnvironment();
    /// `percent` when it lies within [minimum, maximum], else the default 100.
    static int sanitizedScalePercent(int percent, int minimum = kMinScalePercent, int maximum = kMaxScalePercent);

    /// Replaces the inputs and runs the start-up scaling again (a stored scale outside the
    /// setting's limits is reset to 100 %).
    void setEnvironment(const Environment &environment);
    /// Follows the "UI Scaling" setting (App setting uiScalePercent): its value and limits, a reset
    /// written back at start-up, and re-scaling whenever it changes. Done by the constructor when
    /// the settings groups exist; null unbinds.
    void bindScaleSetting(Fact *uiScalePercent);

    /// The options whose devicePixelDensity and toolbarHeightMultiplier apply (by default the
    /// core plugin's); re-runs the start-up scaling.
    void setOptions(MOXOptions *options);

    int uiScalePercent() const { return _uiScalePercent; }
    /// A change re-scales from the platform point size (no range check here: the setting's own
    /// validation applies).
    void setUiScalePercent(int percent);

    /// The scaling step: every font metric and size from the default point size.
    Q_INVOKABLE void setBasePointSize(double pointSize);
    /// Writes one line with the screen's width, height and pixel density to the console.
    Q_INVOKABLE void printScreenStats() const;

    static double smallFontPointRatio() { return 0.75; }
    static double mediumFontPointRatio() { return 1.25; }
    static double largeFontPointRatio() { return 1.5; }
    static double minTouchMillimeters() { return 5.0; }

    double defaultFontPointSize() const { return _defaultFontPointSize; }
    double platformFontPointSize() const { return _platformFontPointSize; }
    double defaultFontPixelHeight() const { return _defaultFontPixelHeight; }
    double defaultFontPixelWidth() const { return _defaultFontPixelWidth; }
    double defaultFontDescent() const { return _defaultFontDescent; }
    double smallFontPointSize() const { return _defaultFontPointSize * smallFontPointRatio(); }
    double mediumFontPointSize() const { return _defaultFontPointSize * mediumFontPointRatio(); }
    double largeFontPointSize() const { return _defaultFontPointSize * largeFontPointRatio(); }
    double smallFontPixelHeight() const { return _defaultFontPixelHeight * smallFontPointRatio(); }
    double mediumFontPixelHeight() const { return _defaultFontPixelHeight * mediumFontPointRatio(); }
    double largeFontPixelHeight() const { return _defaultFontPixelHeight * largeFontPointRatio(); }
    double smallFontPixelWidth() const { return _defaultFontPixelWidth * smallFontPointRatio(); }
    double mediumFontPixelWidth() const { return _defaultFontPixelWidth * mediumFontPointRatio(); }
    double largeFontPixelWidth() const { return _defaultFontPixelWidth * largeFontPointRatio(); }
    double defaultDialogControlSpacing() const { return _defaultFontPixelHeight / 2.0; }
    double minTouchPixels() const { return _minTouchPixels; }
    double toolbarHeight() const { return _toolbarHeight; }

    double realPixelDensity() const;
    double screenWidth() const;
    double screenHeight() const;
    bool isTinyScreen() const;
    bool isShortScreen() const;
    bool isHugeScreen() const;

    bool isAndroid() const { return _environment.android; }
    bool isiOS() const { return _environment.iOS; }
    bool isMobile() const { return _environment.android || _environment.iOS || _environment.fakeMobile; }
    bool isFakeMobile() const { return _environment.fakeMobile; }
    static bool isWindows();
    static bool isDebug();
    static bool isMac();
    static bool isLinux();
    static bool isSerialAvailable();
    QString normalFontFamily() const { return _environment.normalFontFamily; }
    static QString fixedFontFamily();

    int implicitButtonWidth() const;
    int implicitButtonHeight() const;
    int implicitCheckBoxHeight() const;
    double implicitTextFieldWidth() const { return _defaultFontPixelWidth * 10.0; }
    int controlVerticalPadding() const;
    double defaultBorderRadius() const { return _defaultFontPixelWidth / 2.0; }
    int checkBoxIndicatorSize() const;

signals:
    void uiScalePercentChanged(int percent);
    void metricsChanged();

private:
    void _startUp();
    double _platformPointSize() const;
    double _optionDevicePixelDensity() const;
    double _optionToolbarHeightMultiplier() const;
    void _screenChanged();

    QPointer<Fact> _scaleSetting;
    Environment _environment;
    bool _environmentFromPlatform = true;
    QPointer<MOXOptions> _options;
    int _uiScalePercent = kDefaultScalePercent;
    double _lastRealPixelDensity = 0.0;

    double _defaultFontPointSize = 10.0;
    double _platformFontPointSize = 10.0;
    double _defaultFontPixelHeight = 10.0;
    double _defaultFontPixelWidth = 10.0;
    double _defaultFontDescent = 0.0;
    double _minTouchPixels = 0.0;
    double _toolbarHeight = 0.0;
};
