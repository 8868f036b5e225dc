// Closing the main window while a vehicle is connected, as a user does: the close question
// "Active Vehicle Connections" shows readable buttons and nothing to scroll, "Yes" closes the
// window in order (vehicles leave, links go, the telemetry log is saved) and nothing is
// destroyed under a handler that is still running.

#include "../Vehicle/VehicleTestSupport.h"
#include "AppSettings.h"
#include "MainWindowTestSupport.h"
#include "MavlinkSettings.h"
#include "SettingsManager.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtQuick/QQuickItem>
#include <QtTest/QTest>

class tst_MainWindowClose : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void yesClosesInOrder();

private:
    // The visible item of that name inside the open close question.
    QQuickItem *questionItem(const char *objectName) const;

    QTemporaryDir _saveDir;
    std::unique_ptr<QQmlApplicationEngine> _engine;
    QQuickWindow *_window = nullptr;
};

void tst_MainWindowClose::initTestCase()
{
    VehicleTestSupport::initApplication("tst_MainWindowClose");
    QVERIFY(_saveDir.isValid());
    SettingsManager *settings = SettingsManager::instance();
    settings->appSettings()->savePath()->setRawValue(_saveDir.path());
    settings->mavlinkSettings()->telemetrySave()->setRawValue(true);
    settings->mavlinkSettings()->telemetrySaveNotArmed()->setRawValue(true);
    _engine = MainWindowTestSupport::loadMainWindow();
    _window = MainWindowTestSupport::rootWindow(*_engine);
    QVERIFY(_window);
    QVERIFY(QTest::qWaitForWindowExposed(_window));
}

QQuickItem *tst_MainWindowClose::questionItem(const char *objectName) const
{
    const QList<QQuickItem *> items = _window->findChildren<QQuickItem *>(QLatin1String(objectName));
    for (QQuickItem *item : items) {
        if (item->isVisible() && item->window() == _window) {
            return item;
        }
    }
    return nullptr;
}

void tst_MainWindowClose::yesClosesInOrder()
{
    ScriptedVehicle::Options options;
    options.heartbeatIntervalMs = 100;
    VehicleTestSupport::LinkedVehicle linked;
    QVERIFY(linked.start(options));
    QObject *globals = _window->findChild<QObject *>(QStringLiteral("globals"));
    QVERIFY(globals);
    QTRY_VERIFY_WITH_TIMEOUT(globals->property("activeVehicle").value<QObject *>(), 10000);

    _window->close();
    QTRY_VERIFY(questionItem("popupDialog_acceptButton"));
    QCOMPARE(questionItem("popupDialog_title")->property("text").toString(), QStringLiteral("Active Vehicle Connections"));
    QVERIFY(_window->isVisible());

    // Both answers are readable in full, and the short question needs no scrolling.
    QQuickItem *yes = questionItem("popupDialog_acceptButton");
    QQuickItem *no = questionItem("popupDialog_rejectButton");
    QCOMPARE(yes->property("text").toString(), QStringLiteral("Yes"));
    for (QQuickItem *button : {yes, no}) {
        QVERIFY2(button->width() >= button->implicitWidth(), qPrintable(button->property("text").toString()));
        int texts = 0;
        for (QQuickItem *item : button->findChildren<QQuickItem *>()) {
            if (item->metaObject()->indexOfProperty("truncated") >= 0 && item->isVisible()) {
                ++texts;
                QVERIFY2(!item->property("truncated").toBool(), qPrintable(button->property("text").toString()));
                QCOMPARE(item->property("text").toString(), button->property("text").toString());
            }
        }
        QCOMPARE(texts, 1);
    }
    QQuickItem *content = questionItem("popupDialog_content");
    QVERIFY(content);
    QTRY_VERIFY(content->height() > 0); // laid out
    QVERIFY2(content->property("contentHeight").toReal() <= content->height(),
             qPrintable(QStringLiteral("content %1 in %2").arg(content->property("contentHeight").toReal()).arg(content->height())));
    QVERIFY2(content->property("contentWidth").toReal() <= content->width(),
             qPrintable(QStringLiteral("content %1 in %2").arg(content->property("contentWidth").toReal()).arg(content->width())));

    // For a look at the question: MOX_TEST_SCREENSHOT_DIR names a folder for a picture of it.
    if (const QString shots = qEnvironmentVariable("MOX_TEST_SCREENSHOT_DIR"); !shots.isEmpty()) {
        QVERIFY(_window->grabWindow().save(QDir(shots).filePath(QStringLiteral("close_question.png"))));
    }

    // "Yes", clicked as a user clicks it.
    const QPointF centre = yes->mapToScene(QPointF(yes->width() / 2, yes->height() / 2));
    QTest::mouseClick(_window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());

    QTRY_VERIFY_WITH_TIMEOUT(!_window->isVisible(), 15000);
    QVERIFY(_window->property("_forceClose").toBool());
    QVERIFY(LinkManager::instance()->shutdownComplete());
    QVERIFY(LinkManager::instance()->links().isEmpty());
    QCOMPARE(VehicleTestSupport::vehicles()->count(), 0);

    // The flight's telemetry log is saved.
    const QDir telemetry(QDir(_saveDir.path()).filePath(QStringLiteral("Telemetry")));
    QTRY_COMPARE_WITH_TIMEOUT(telemetry.entryList({QStringLiteral("*.tlog")}, QDir::Files).count(), 1, 10000);
    QVERIFY(QFileInfo(telemetry.filePath(telemetry.entryList({QStringLiteral("*.tlog")}, QDir::Files).first())).size() > 0);
}

QTEST_MAIN(tst_MainWindowClose)
#include "tst_MainWindowClose.moc"
