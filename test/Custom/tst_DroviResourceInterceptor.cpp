/*
 * Feeds DroviResourceInterceptor::intercept() a table of URLs and data types and compares each
 * result with the expected URL. The rows cover redirected paths, paths that must come back as they
 * were, and differences in spelling such as a query or an encoded letter. Whether a row is
 * redirected depends on the files compiled into the test's resources, so a separate case checks
 * with QFile that the overlay and base files stand where the table assumes.
 */
#include <QtCore/QFile>
#include <QtTest/QTest>

#include "DroviResourceInterceptor.h"

// The overlay redirection: a base QML path with a file under "/Custom" loads from there; everything
// else passes unchanged.
class DroviResourceInterceptorTest : public QObject
{
    Q_OBJECT

private slots:
    void intercept_data();
    void intercept();
    void overlayFilesShadowBaseFiles();
};

void DroviResourceInterceptorTest::intercept_data()
{
    QTest::addColumn<QUrl>("url");
    // The data type travels as an int, which QtTest can store without a metatype of its own, and
    // is cast back in intercept().
    QTest::addColumn<int>("type");
    QTest::addColumn<QUrl>("expected");

    const QUrl selector(QStringLiteral("qrc:/qml/Aerivon/Toolbar/SelectViewDropdown.qml"));
    const QUrl selectorOverlay(QStringLiteral("qrc:/Custom/qml/Aerivon/Toolbar/SelectViewDropdown.qml"));
    const QUrl panelOverlay(QStringLiteral("qrc:/Custom/qml/Aerivon/FlyView/FlyViewTopRightPanel.qml"));
    using I = QQmlAbstractUrlInterceptor;

    QTest::newRow("replaced QML file") << selector << int(I::QmlFile) << selectorOverlay;
    QTest::newRow("replaced URL string") << selector << int(I::UrlString) << selectorOverlay;
    QTest::newRow("replaced panel") << QUrl(QStringLiteral("qrc:/qml/Aerivon/FlyView/FlyViewTopRightPanel.qml")) << int(I::QmlFile) << panelOverlay;
    // The overlay URL is built from the path alone: "?x=1#top" is gone from the expected result.
    QTest::newRow("query and fragment dropped") << QUrl(QStringLiteral("qrc:/qml/Aerivon/Toolbar/SelectViewDropdown.qml?x=1#top")) << int(I::QmlFile)
                                                << selectorOverlay;
    QTest::newRow("no overlay file") << QUrl(QStringLiteral("qrc:/qml/Aerivon/Toolbar/FlyViewToolBar.qml")) << int(I::QmlFile)
                                     << QUrl(QStringLiteral("qrc:/qml/Aerivon/Toolbar/FlyViewToolBar.qml"));
    // Asking again with a redirected URL must change nothing, or the prefix would pile up as
    // "/Custom/Custom".
    QTest::newRow("already in the overlay") << selectorOverlay << int(I::QmlFile) << selectorOverlay;
    // The path is one that has an overlay file, so the scheme alone decides that this URL passes
    // through.
    QTest::newRow("file scheme") << QUrl(QStringLiteral("file:///qml/Aerivon/Toolbar/SelectViewDropdown.qml")) << int(I::QmlFile)
                                 << QUrl(QStringLiteral("file:///qml/Aerivon/Toolbar/SelectViewDropdown.qml"));
    QTest::newRow("JavaScript file") << selector << int(I::JavaScriptFile) << selector;
    QTest::newRow("qmldir untouched") << QUrl(QStringLiteral("qrc:/qml/Aerivon/Toolbar/qmldir")) << int(I::QmldirFile)
                                      << QUrl(QStringLiteral("qrc:/qml/Aerivon/Toolbar/qmldir"));
    // A qmldir is never redirected, even where the overlay has a file of that path.
    QTest::newRow("qmldir with an overlay file") << selector << int(I::QmldirFile) << selector;
    // "%56" is the percent-encoded "V", so the path must be decoded before the overlay file is
    // looked up.
    QTest::newRow("encoded path") << QUrl(QStringLiteral("qrc:/qml/Aerivon/Toolbar/Select%56iewDropdown.qml")) << int(I::QmlFile) << selectorOverlay;
}

void DroviResourceInterceptorTest::intercept()
{
    QFETCH(QUrl, url);
    QFETCH(int, type);
    QFETCH(QUrl, expected);

    DroviResourceInterceptor interceptor;
    const QUrl result = interceptor.intercept(url, QQmlAbstractUrlInterceptor::DataType(type));
    QCOMPARE(result, expected);
}

void DroviResourceInterceptorTest::overlayFilesShadowBaseFiles()
{
    // The replacing overlay files stand at the paths of base files; the new ones have no base.
    for (const char *path : {"/qml/Aerivon/Toolbar/SelectViewDropdown.qml", "/qml/Aerivon/FlyView/FlyViewTopRightPanel.qml"}) {
        // A base file that moved would leave its overlay file shadowing nothing, and the page
        // would silently show the base version; this check makes such a move fail here.
        QVERIFY2(QFile::exists(QLatin1Char(':') + QLatin1String(path)), path);
        QVERIFY2(QFile::exists(QLatin1String(":/Custom") + QLatin1String(path)), path);
    }
    QVERIFY(QFile::exists(QStringLiteral(":/Custom/qml/Aerivon/Fleet/DroviFleetView.qml")));
    QVERIFY(!QFile::exists(QStringLiteral(":/qml/Aerivon/Fleet/DroviFleetView.qml")));
}

// No application object is created; the URL and resource lookups here need none.
QTEST_APPLESS_MAIN(DroviResourceInterceptorTest)
#include "tst_DroviResourceInterceptor.moc"
