#pragma once

#include <QtQml/QQmlAbstractUrlInterceptor>

/// Makes the vendor QML overlay win: a "qrc" QML file or URL string whose path exists below the
/// resource prefix "/Custom" is loaded from there instead. Other schemes, JavaScript files and
/// qmldir files pass unchanged.
class DroviResourceInterceptor : public QQmlAbstractUrlInterceptor
{
public:
    /// The resource prefix of the overlay tree.
    static constexpr QLatin1StringView kOverlayPrefix{"/Custom"};

    DroviResourceInterceptor() = default;
    ~DroviResourceInterceptor() override;

    QUrl intercept(const QUrl &url, DataType type) override;
};
