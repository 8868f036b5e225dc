#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(ScreenToolsControllerLog)

/// Facts about the platform that the QML screen tools build their sizes and fonts on: platform
/// flags, touch support, the font families, the mouse position and font metrics. Stateless QML
/// singleton ("ScreenToolsController" in module MOX); every property is computed when read.
class ScreenToolsController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool isAndroid READ isAndroid CONSTANT)
    Q_PROPERTY(bool isiOS READ isiOS CONSTANT)
    Q_PROPERTY(bool isMobile READ isMobile CONSTANT)
    Q_PROPERTY(bool fakeMobile READ fakeMobile CONSTANT)
    Q_PROPERTY(bool isDebug READ isDebug CONSTANT)
    Q_PROPERTY(bool isMacOS READ isMacOS CONSTANT)
    Q_PROPERTY(bool isLinux READ isLinux CONSTANT)
    Q_PROPERTY(bool isWindows READ isWindows CONSTANT)
    Q_PROPERTY(bool isSerialAvailable READ isSerialAvailable CONSTANT)
    Q_PROPERTY(bool hasTouch READ hasTouch CONSTANT)
    Q_PROPERTY(QString iOSDevice READ iOSDevice CONSTANT)
    Q_PROPERTY(QString fixedFontFamily READ fixedFontFamily CONSTANT)
    Q_PROPERTY(QString normalFontFamily READ normalFontFamily CONSTANT)

public:
    /// The application language id (platform language enumeration) for which the Korean font
    /// family is used.
    static constexpr int kKoreanLanguageId = 142;

    explicit ScreenToolsController(QObject *parent = nullptr);
    ~ScreenToolsController() override;

    static bool isAndroid() { return false; }
    static bool isiOS() { return false; }
    static bool isMacOS() { return false; }
    static bool isLinux();
    static bool isWindows();
    static bool isDebug();
    static bool isMobile() { return fakeMobile(); }
    /// The "fake-mobile" command-line option: a desktop run with the mobile user interface.
    static bool fakeMobile();
    static bool isSerialAvailable() { return true; }
    static bool hasTouch();
    static QString iOSDevice() { return QString(); }
    static QString fixedFontFamily();
    static QString normalFontFamily();
    /// "NanumGothic" for the Korean application language, "Open Sans" for every other.
    static QString normalFontFamilyForLanguage(int languageId);

    /// The mouse cursor position in global screen coordinates.
    Q_INVOKABLE static int mouseX();
    Q_INVOKABLE static int mouseY();
    /// The descent in pixels of the normal font family at the point size.
    Q_INVOKABLE static double defaultFontDescent(int pointSize);
    static double fontDescent(const QString &family, int pointSize);
};
