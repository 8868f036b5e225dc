/*
 * Derives the user interface's font and control sizes from a description of the screen, a set of
 * options and the user's scale percentage. _startUp() picks the platform's point size, validates
 * the scale and passes their product to setBasePointSize(), which computes the stored metrics and
 * emits metricsChanged(). A change of scale or pixel density re-enters at setBasePointSize(),
 * while a new environment, new options or a new scale setting goes through _startUp() again.
 * Screen queries and control sizes are computed from the stored values when called.
 */
#include "ScreenToolsMetrics.h"

#include "AppSettings.h"
#include "Fact.h"
#include "MOXCorePlugin.h"
#include "MOXOptions.h"
#include "ScreenToolsController.h"
#include "SettingsManager.h"

#include <QtGui/QFont>
#include <QtGui/QFontMetricsF>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>

#include <cmath>

MOX_LOGGING_CATEGORY(ScreenToolsMetricsLog, "QMLControls.ScreenToolsMetrics")

ScreenToolsMetrics::ScreenToolsMetrics(QObject *parent)
    : QObject(parent)
    , _environment(platformEnvironment())
{
    if (QGuiApplication::instance()) {
        if (QScreen *const screen = QGuiApplication::primaryScreen()) {
            (void)connect(screen, &QScreen::physicalDotsPerInchChanged, this, &ScreenToolsMetrics::_screenChanged);
            (void)connect(screen, &QScreen::geometryChanged, this, &ScreenToolsMetrics::_screenChanged);
        }
    }
    if (MOXCorePlugin *const corePlugin = MOXCorePlugin::instance()) {
        _options = corePlugin->options();
        if (_options) {
            (void)connect(_options.data(), &MOXOptions::devicePixelDensityChanged, this, &ScreenToolsMetrics::_screenChanged);
        }
    }
    SettingsManager *const settingsManager = SettingsManager::instance();
    AppSettings *const appSettings = settingsManager ? settingsManager->appSettings() : nullptr;
    // Either branch ends in _startUp(), which needs the environment and options set above.
    if (appSettings) {
        bindScaleSetting(appSettings->uiScalePercent());
    } else {
        _startUp();
    }
}

void ScreenToolsMetrics::bindScaleSetting(Fact *uiScalePercent)
{
    // Drops every connection from the old setting to this object; the lambda below could not be
    // named in a narrower disconnect.
    if (_scaleSetting) {
        (void)disconnect(_scaleSetting.data(), nullptr, this, nullptr);
    }
    _scaleSetting = uiScalePercent;
    if (_scaleSetting) {
        // The value is taken over directly, not through setUiScalePercent(), so that _startUp()
        // can check it before any size is computed from it.
        _uiScalePercent = _scaleSetting->rawValue().toInt();
        (void)connect(_scaleSetting.data(), &Fact::rawValueChanged, this, [this](const QVariant &value) { setUiScalePercent(value.toInt()); });
    }
    _startUp();
}

ScreenToolsMetrics::~ScreenToolsMetrics() = default;

ScreenToolsMetrics::Environment ScreenToolsMetrics::platformEnvironment()
{
    Environment environment;
    if (QGuiApplication::instance()) {
        if (const QScreen *const screen = QGuiApplication::primaryScreen()) {
            environment.screenSize = screen->size();
            // 25.4 mm per inch turns dots per inch into pixels per millimetre: 96 dpi gives about
            // 3.78.
            environment.screenPixelDensity = screen->physicalDotsPerInch() / 25.4;
        }
        // This is -1 when the application font is sized in pixels; _platformPointSize() then falls
        // back to 10.
        environment.platformTextPointSize = QGuiApplication::font().pointSizeF();
    }
    environment.android = ScreenToolsController::isAndroid();
    environment.iOS = ScreenToolsController::isiOS();
    environment.fakeMobile = ScreenToolsController::fakeMobile();
    environment.normalFontFamily = ScreenToolsController::normalFontFamily();
    return environment;
}

int ScreenToolsMetrics::sanitizedScalePercent(int percent, int minimum, int maximum)
{
    // A value outside the limits becomes the default, not the nearest limit; the limits themselves
    // are accepted.
    return ((percent < minimum) || (percent > maximum)) ? kDefaultScalePercent : percent;
}

void ScreenToolsMetrics::setEnvironment(const Environment &environment)
{
    _environment = environment;
    // From here on screen signals no longer overwrite the environment with the real screen's
    // values.
    _environmentFromPlatform = false;
    _startUp();
}

void ScreenToolsMetrics::setOptions(MOXOptions *options)
{
    if (_options) {
        (void)disconnect(_options.data(), &MOXOptions::devicePixelDensityChanged, this, &ScreenToolsMetrics::_screenChanged);
    }
    _options = options;
    if (_options) {
        (void)connect(_options.data(), &MOXOptions::devicePixelDensityChanged, this, &ScreenToolsMetrics::_screenChanged);
    }
    _startUp();
}

void ScreenToolsMetrics::_startUp()
{
    // Kept apart from the scaled size so that scale changes do not build up: with 10 points, 150 %
    // gives 15 and a later 200 % gives 20, not 30.
    _platformFontPointSize = _platformPointSize();
    int minimum = kMinScalePercent;
    int maximum = kMaxScalePercent;
    if (_scaleSetting) {
        bool minOk = false;
        bool maxOk = false;
        const int settingMin = _scaleSetting->rawMin().toInt(&minOk);
        const int settingMax = _scaleSetting->rawMax().toInt(&maxOk);
        // The setting's limits replace the constants only as a pair, when both convert to integers
        // and are in order.
        if (minOk && maxOk && (settingMin <= settingMax)) {
            minimum = settingMin;
            maximum = settingMax;
        }
    }
    const int percent = sanitizedScalePercent(_uiScalePercent, minimum, maximum);
    if (percent != _uiScalePercent) {
        qCDebug(ScreenToolsMetricsLog) << "UI scale" << _uiScalePercent << "% outside its limits: reset to" << percent << "%";
        // The field is set before the setting is written, because the setting's change signal
        // calls setUiScalePercent(), which then finds the same value and stops.
        _uiScalePercent = percent;
        emit uiScalePercentChanged(_uiScalePercent);
        if (_scaleSetting) {
            _scaleSetting->setRawValue(_uiScalePercent);
        }
    }
    // The reference against which _screenChanged() decides whether the sizes must be computed
    // again.
    _lastRealPixelDensity = realPixelDensity();
    setBasePointSize(_platformFontPointSize * _uiScalePercent / 100.0);
}

double ScreenToolsMetrics::_platformPointSize() const
{
    if (isMobile()) {
        if (_environment.iOS) {
            // iOS is judged by width in pixels, other mobile platforms by physical width below.
            return (screenWidth() < 570.0) ? 12.0 : 14.0;
        }
        const double density = realPixelDensity();
        // At 10 pixels per mm, a width of 1080 is 108 mm and gives 11 points, while 1300 is 130 mm
        // and gives 14. An unknown density counts as not tiny. isTinyScreen() uses the same test,
        // so change both together.
        const bool tiny = (density > 0.0) && ((screenWidth() / density) < 120.0);
        return tiny ? 11.0 : 14.0;
    }
    return (_environment.platformTextPointSize > 0.0) ? _environment.platformTextPointSize : 10.0;
}

double ScreenToolsMetrics::_optionDevicePixelDensity() const
{
    // Zero means no override; realPixelDensity() then uses the screen's own value.
    return _options ? double(_options->devicePixelDensity()) : 0.0;
}

double ScreenToolsMetrics::_optionToolbarHeightMultiplier() const
{
    return _options ? _options->toolbarHeightMultiplier() : 1.0;
}

void ScreenToolsMetrics::setUiScalePercent(int percent)
{
    // This check also ends the loop between this object and the setting, as each writes to the
    // other.
    if (percent == _uiScalePercent) {
        return;
    }
    _uiScalePercent = percent;
    emit uiScalePercentChanged(_uiScalePercent);
    if (_scaleSetting && (_scaleSetting->rawValue().toInt() != percent)) {
        _scaleSetting->setRawValue(percent);
    }
    setBasePointSize(_platformFontPointSize * _uiScalePercent / 100.0);
}

void ScreenToolsMetrics::setBasePointSize(double pointSize)
{
    _defaultFontPointSize = pointSize;

    QFont font(_environment.normalFontFamily);
    if (pointSize > 0.0) {
        font.setPointSizeF(pointSize);
    }
    const QFontMetricsF metrics(font);
    // Rounded to an even number of pixels, so halves stay whole: a height of 17.3 becomes 18.
    _defaultFontPixelHeight = 2.0 * std::round(metrics.height() / 2.0);
    _defaultFontPixelWidth = 2.0 * std::round(metrics.horizontalAdvance(QLatin1Char('X')) / 2.0);
    _defaultFontDescent = ScreenToolsController::fontDescent(_environment.normalFontFamily, int(pointSize));

    const double screenHeightPixels = screenHeight();
    _minTouchPixels = std::round(minTouchMillimeters() * realPixelDensity());
    // A touch size above 15 % of the screen height, such as 100 pixels on a height of 600 where
    // the limit is 90, is replaced by three text lines.
    if ((screenHeightPixels > 0.0) && ((_minTouchPixels / screenHeightPixels) > 0.15)) {
        _minTouchPixels = _defaultFontPixelHeight * 3.0;
    }
    _toolbarHeight = _defaultFontPixelHeight * 3.0 * _optionToolbarHeightMultiplier();

    qCDebug(ScreenToolsMetricsLog) << "point size" << pointSize << "pixel height" << _defaultFontPixelHeight << "width" << _defaultFontPixelWidth;
    emit metricsChanged();
}

void ScreenToolsMetrics::_screenChanged()
{
    if (_environmentFromPlatform && QGuiApplication::instance()) {
        if (const QScreen *const screen = QGuiApplication::primaryScreen()) {
            _environment.screenSize = screen->size();
            _environment.screenPixelDensity = screen->physicalDotsPerInch() / 25.4;
        }
    }
    const double density = realPixelDensity();
    // qFuzzyCompare() is unsuited to comparing with zero, which an unknown density can be, hence
    // the added 1.0 on both sides.
    if (!qFuzzyCompare(density + 1.0, _lastRealPixelDensity + 1.0)) {
        _lastRealPixelDensity = density;
        // Keeps the current point size; only the pixel values are worked out anew.
        setBasePointSize(_defaultFontPointSize);
    } else {
        // Sizes in pixels stay, but the screen queries may now answer differently, so bindings
        // must still be told.
        emit metricsChanged();
    }
}

void ScreenToolsMetrics::printScreenStats() const
{
    // Prints the environment's raw values, without the fake mobile size or the density
    // corrections.
    qInfo().noquote() << QStringLiteral("ScreenTools: Screen.width: %1 Screen.height: %2 Screen.pixelDensity: %3")
                             .arg(_environment.screenSize.width())
                             .arg(_environment.screenSize.height())
                             .arg(_environment.screenPixelDensity);
}

double ScreenToolsMetrics::realPixelDensity() const
{
    const double optionDensity = _optionDevicePixelDensity();
    // An option density wins over everything, including the Android correction.
    if (optionDensity != 0.0) {
        return optionDensity;
    }
    const double density = _environment.screenPixelDensity;
    // An Android screen that works out wider than 300 mm has its density doubled: 2400 pixels at 6
    // per mm would be 400 mm, so 12 is returned, making it 200 mm.
    if (_environment.android && (density > 0.0) && ((_environment.screenSize.width() / density) > 300.0)) {
        return density * 2.0;
    }
    return density;
}

double ScreenToolsMetrics::screenWidth() const
{
    return _environment.fakeMobile ? kFakeMobileScreenWidth : _environment.screenSize.width();
}

double ScreenToolsMetrics::screenHeight() const
{
    return _environment.fakeMobile ? kFakeMobileScreenHeight : _environment.screenSize.height();
}

bool ScreenToolsMetrics::isTinyScreen() const
{
    const double density = realPixelDensity();
    return (density > 0.0) && ((screenWidth() / density) < 120.0);
}

bool ScreenToolsMetrics::isShortScreen() const
{
    const double density = realPixelDensity();
    const bool shortByHeight = (density > 0.0) && ((screenHeight() / density) < 120.0);
    // Mobile screens also count as short by shape: 720 by 1280 has a ratio of 0.5625, below 0.6.
    const bool wideMobile = isMobile() && (screenWidth() > 0.0) && ((screenHeight() / screenWidth()) < 0.6);
    return shortByHeight || wideMobile;
}

bool ScreenToolsMetrics::isHugeScreen() const
{
    const double density = realPixelDensity();
    // 23.5 inches is 596.9 mm, compared with the width, not the diagonal. At 3.78 pixels per mm,
    // 1920 pixels (508 mm) is not huge, 2560 (677 mm) is.
    return (density > 0.0) && ((screenWidth() / density) >= (23.5 * 25.4));
}

bool ScreenToolsMetrics::isWindows()
{
    return ScreenToolsController::isWindows();
}

bool ScreenToolsMetrics::isDebug()
{
    return ScreenToolsController::isDebug();
}

bool ScreenToolsMetrics::isMac()
{
    return ScreenToolsController::isMacOS();
}

bool ScreenToolsMetrics::isLinux()
{
    return ScreenToolsController::isLinux();
}

bool ScreenToolsMetrics::isSerialAvailable()
{
    return ScreenToolsController::isSerialAvailable();
}

QString ScreenToolsMetrics::fixedFontFamily()
{
    return ScreenToolsController::fixedFontFamily();
}

int ScreenToolsMetrics::implicitButtonWidth() const
{
    return int(std::round(_defaultFontPixelWidth * 5.0));
}

int ScreenToolsMetrics::implicitButtonHeight() const
{
    // A text height of 18 gives 28.8, rounded to 29.
    return int(std::round(_defaultFontPixelHeight * 1.6));
}

int ScreenToolsMetrics::implicitCheckBoxHeight() const
{
    // The text height is already whole, so this only changes the type.
    return int(std::round(_defaultFontPixelHeight * 1.0));
}

int ScreenToolsMetrics::controlVerticalPadding() const
{
    return int(std::round(_defaultFontPixelHeight * 0.3));
}

int ScreenToolsMetrics::checkBoxIndicatorSize() const
{
    // The result is odd for any text height: 18 gives 19.
    return 2 * int(std::floor(_defaultFontPixelHeight / 2.0)) + 1;
}
