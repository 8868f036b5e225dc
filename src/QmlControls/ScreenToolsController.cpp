/*
 * Answers questions about the build, the input devices, the fonts and the cursor through static
 * functions that store nothing. Platform and debug flags are settled at compile time; the rest is
 * asked of Qt, the application object or the settings at each call. ScreenToolsMetrics builds on
 * these answers, so both agree on platform and font.
 */
#include "ScreenToolsController.h"

#include "AppSettings.h"
#include "MOXApplication.h"
#include "SettingsManager.h"

#include <QtGui/QCursor>
#include <QtGui/QFont>
#include <QtGui/QFontDatabase>
#include <QtGui/QFontMetricsF>
#include <QtGui/QInputDevice>

MOX_LOGGING_CATEGORY(ScreenToolsControllerLog, "QMLControls.ScreenToolsController")

ScreenToolsController::ScreenToolsController(QObject *parent)
    : QObject(parent)
{
}

ScreenToolsController::~ScreenToolsController() = default;

bool ScreenToolsController::isLinux()
{
#if defined(Q_OS_LINUX)
    return true;
#else
    return false;
#endif
}

bool ScreenToolsController::isWindows()
{
#if defined(Q_OS_WIN)
    return true;
#else
    return false;
#endif
}

bool ScreenToolsController::isDebug()
{
#if defined(QT_DEBUG)
    return true;
#else
    return false;
#endif
}

bool ScreenToolsController::fakeMobile()
{
    // False as long as no application object exists.
    const MOXApplication *const app = moxApp();
    return app && app->fakeMobile();
}

bool ScreenToolsController::hasTouch()
{
    // Only devices Qt knows at the time of the call count, and a touch pad does not, having a type
    // of its own.
    const QList<const QInputDevice *> devices = QInputDevice::devices();
    for (const QInputDevice *const device : devices) {
        if (device->type() == QInputDevice::DeviceType::TouchScreen) {
            return true;
        }
    }
    return false;
}

QString ScreenToolsController::fixedFontFamily()
{
    return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
}

QString ScreenToolsController::normalFontFamily()
{
    SettingsManager *const settingsManager = SettingsManager::instance();
    AppSettings *const appSettings = settingsManager ? settingsManager->appSettings() : nullptr;
    // Without settings the id is 0, which differs from the Korean id and so selects "Open Sans".
    const int languageId = appSettings ? appSettings->qLocaleLanguage()->rawValue().toInt() : 0;
    return normalFontFamilyForLanguage(languageId);
}

QString ScreenToolsController::normalFontFamilyForLanguage(int languageId)
{
    return (languageId == kKoreanLanguageId) ? QStringLiteral("NanumGothic") : QStringLiteral("Open Sans");
}

int ScreenToolsController::mouseX()
{
    return QCursor::pos().x();
}

int ScreenToolsController::mouseY()
{
    return QCursor::pos().y();
}

double ScreenToolsController::defaultFontDescent(int pointSize)
{
    // The family is looked up again on each call, so the result follows the language setting.
    return fontDescent(normalFontFamily(), pointSize);
}

double ScreenToolsController::fontDescent(const QString &family, int pointSize)
{
    QFont font(family);
    // QFont does not accept sizes of zero or below; for those the font's default size is measured.
    if (pointSize > 0) {
        font.setPointSize(pointSize);
    }
    return QFontMetricsF(font).descent();
}
