// The main window's navigation guard, views, messages and close checks, loaded from the
// program's resources.

#include "MainWindowTestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QSettings>
#include <QtGui/QScreen>
#include <QtQml/QQmlProperty>
#include <QtQuick/QQuickItem>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// Loads the main window's QML and drives it by calling its functions by name and setting its
// properties, then reads the outcome from objects found by objectName. Qt Test runs init() before
// and cleanup() after each test slot, so every test starts on a newly loaded window and leaves no
// QML state to the next. What a window writes to QSettings does outlive it, under the names set in
// initTestCase(). Calls into QML run at once on this thread, so their direct results are checked
// plainly; whatever may follow later is polled with the QTRY macros.
class MainWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void navigationGuardRefusesWhileFieldsAreInvalid();
    void navigationGuardShowsBlockReason();
    void settingsToolCoversViewsAndBackReturnsToFly();
    void criticalMessagesStackUpToFive();
    void criticalMessagesHeldBackWhileSuppressed();
    void appMessageOpensDialog();
    void appMessagesJoinTheDialogOnScreen();
    void closesAtOnceWithNothingToLose();
    void closeRequestWhileQuestionOpenIsRefused();
    void windowGeometryIsRestoredAndKept();

private:
    QObject *globals() const { return _window->findChild<QObject *>(QStringLiteral("globals")); }
    // Searches by QObject parentage, not by what is on screen, so hidden items and popups are
    // found too and "visible" has to be checked separately. Gives nullptr when no object has the
    // name.
    QObject *child(const char *name) const { return _window->findChild<QObject *>(QLatin1String(name)); }
    bool allowViewSwitch();

    // Owns the loaded objects; _window only borrows the root window and is valid no longer than
    // this engine.
    std::unique_ptr<QQmlApplicationEngine> _engine;
    QQuickWindow *_window = nullptr;
};

void MainWindowTest::initTestCase()
{
    // A default-constructed QSettings picks its store by these two names, so they must be set
    // before the first window loads.
    QCoreApplication::setApplicationName(QStringLiteral("tst_MainWindow"));
    QCoreApplication::setOrganizationName(QStringLiteral("DroviStationTests"));
}

void MainWindowTest::init()
{
    _engine = MainWindowTestSupport::loadMainWindow();
    _window = MainWindowTestSupport::rootWindow(*_engine);
    QVERIFY(_window);
    QVERIFY(QTest::qWaitForWindowExposed(_window));
}

void MainWindowTest::cleanup()
{
    // Cleared first, since destroying the engine destroys the window it points to.
    _window = nullptr;
    _engine.reset();
}

bool MainWindowTest::allowViewSwitch()
{
    QVariant allowed;
    // An untyped QML function takes and returns QVariant, so the argument types must be spelled
    // this way. If the call itself failed, allowed would stay invalid and read as false, the same
    // as a refusal.
    QMetaObject::invokeMethod(_window, "allowViewSwitch", Q_RETURN_ARG(QVariant, allowed), Q_ARG(QVariant, 0), Q_ARG(QVariant, true));
    return allowed.toBool();
}

void MainWindowTest::navigationGuardRefusesWhileFieldsAreInvalid()
{
    QObject *toast = child("mainWindow_toast");
    QVERIFY(toast);
    // The starting point: with no errors the guard agrees and stays silent, so the refusal and the
    // toast below can only come from the error count.
    QVERIFY(allowViewSwitch());
    QVERIFY(!toast->property("visible").toBool());

    globals()->setProperty("validationErrorCount", 1);
    QVERIFY(!allowViewSwitch());
    QTRY_VERIFY(toast->property("visible").toBool());
    QCOMPARE(toast->property("text").toString(), QStringLiteral("Please correct the invalid value before continuing"));

    // The refusal must not stick: the guard goes by the count at the time of each call.
    globals()->setProperty("validationErrorCount", 0);
    QVERIFY(allowViewSwitch());
}

void MainWindowTest::navigationGuardShowsBlockReason()
{
    globals()->setProperty("navigationBlockedReason", QStringLiteral("Calibration in progress"));
    QVERIFY(!allowViewSwitch());
    QObject *toast = child("mainWindow_toast");
    QTRY_VERIFY(toast->property("visible").toBool());
    QCOMPARE(toast->property("text").toString(), QStringLiteral("Calibration in progress"));
}

void MainWindowTest::settingsToolCoversViewsAndBackReturnsToFly()
{
    QObject *fly = child("mainView_fly");
    QObject *plan = child("mainView_plan");
    QObject *drawer = child("mainView_toolDrawer");
    QVERIFY(fly && plan && drawer);
    QVERIFY(fly->property("visible").toBool());
    QVERIFY(!plan->property("visible").toBool());

    QMetaObject::invokeMethod(_window, "showPlanView");
    QVERIFY(plan->property("visible").toBool());
    QVERIFY(!fly->property("visible").toBool());

    QMetaObject::invokeMethod(_window, "showSettingsTool", Q_ARG(QVariant, QString()));
    QVERIFY(drawer->property("visible").toBool());
    // The view beneath the open drawer must not take input.
    QVERIFY(!plan->property("enabled").toBool());
    QCOMPARE(drawer->property("toolTitle").toString(), QStringLiteral("Application Settings"));

    // "Back to main view" is guarded and lands in the fly view.
    globals()->setProperty("validationErrorCount", 1);
    QMetaObject::invokeMethod(drawer, "backRequested");
    QVERIFY(drawer->property("visible").toBool());
    globals()->setProperty("validationErrorCount", 0);
    QMetaObject::invokeMethod(drawer, "backRequested");
    QVERIFY(!drawer->property("visible").toBool());
    // The drawer was opened over the plan view, so this tells a fixed return to the fly view from
    // a return to the previous view.
    QVERIFY(fly->property("visible").toBool());
    QVERIFY(fly->property("enabled").toBool());
}

void MainWindowTest::criticalMessagesStackUpToFive()
{
    QObject *popup = child("criticalVehicleMessage_popup");
    QVERIFY(popup);
    for (int i = 1; i <= 3; ++i) {
        QMetaObject::invokeMethod(_window, "showCriticalVehicleMessage", Q_ARG(QVariant, QStringLiteral("Message %1").arg(i)));
    }
    QTRY_VERIFY(popup->property("visible").toBool());
    QCOMPARE(popup->property("criticalVehicleMessage").toString(), QStringLiteral("Message 1<br/>Message 2<br/>Message 3"));
    QCOMPARE(popup->property("shownMessageCount").toInt(), 3);

    // Three messages are already listed, so 4 and 5 fill the popup up to five, while 6 and 7 only
    // raise the flag for further messages.
    for (int i = 4; i <= 7; ++i) {
        QMetaObject::invokeMethod(_window, "showCriticalVehicleMessage", Q_ARG(QVariant, QStringLiteral("Message %1").arg(i)));
    }
    QCOMPARE(popup->property("shownMessageCount").toInt(), 5);
    QVERIFY(popup->property("additionalCriticalMessagesReceived").toBool());
    QVERIFY(!popup->property("criticalVehicleMessage").toString().contains(QStringLiteral("Message 6")));
}

void MainWindowTest::criticalMessagesHeldBackWhileSuppressed()
{
    _window->setProperty("suppressCriticalVehicleMessages", true);
    QMetaObject::invokeMethod(_window, "showCriticalVehicleMessage", Q_ARG(QVariant, QStringLiteral("dropped")));
    QObject *popup = child("criticalVehicleMessage_popup");
    QVERIFY(!popup->property("visible").toBool());
    // The text must be empty as well as the popup hidden, otherwise the message would turn up when
    // the popup next opens.
    QVERIFY(popup->property("criticalVehicleMessage").toString().isEmpty());
}

void MainWindowTest::appMessageOpensDialog()
{
    QMetaObject::invokeMethod(_window, "_showMessageDialog", Q_ARG(QVariant, QStringLiteral("Title")), Q_ARG(QVariant, QStringLiteral("Body text")));
    // QTRY_VERIFY evaluates its whole expression on each try, so the lambda searches afresh and
    // finds a dialog created meanwhile.
    QTRY_VERIFY([&] {
        const QList<QObject *> titles = _window->findChildren<QObject *>(QStringLiteral("popupDialog_title"));
        for (QObject *title : titles) {
            if (title->property("text").toString() == QLatin1String("Title")) {
                return true;
            }
        }
        return false;
    }());
}

void MainWindowTest::appMessagesJoinTheDialogOnScreen()
{
    // As when every vehicle of many reports a notice: one dialog that lists each text once; a
    // message of another title has a dialog of its own; once closed, a message opens a new one.
    const auto show = [this](const QString &title, const QString &text) {
        QVariant dialog;
        QMetaObject::invokeMethod(_window, "_showMessageDialog", Q_RETURN_ARG(QVariant, dialog), Q_ARG(QVariant, title), Q_ARG(QVariant, text));
        return dialog.value<QObject *>();
    };
    const auto dialogsTitled = [this](const QString &title) {
        int count = 0;
        // Counts title labels that exist, visible or not, so a count of 0 means that the dialog
        // has left the window's object tree, not merely that it is hidden.
        for (QObject *label : _window->findChildren<QObject *>(QStringLiteral("popupDialog_title"))) {
            if (label->property("text").toString() == title) {
                ++count;
            }
        }
        return count;
    };
    QObject *first = show(QStringLiteral("Notice"), QStringLiteral("Connected to 2"));
    QVERIFY(first);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(show(QStringLiteral("Notice"), QStringLiteral("Connected to 2")), first);
    }
    QCOMPARE(show(QStringLiteral("Notice"), QStringLiteral("Connected to 3")), first);
    // "Connected to 2" came four times and "Connected to 3" once, which leaves two lines in order
    // of arrival.
    QCOMPARE(first->property("text").toString(), QStringLiteral("Connected to 2<br>Connected to 3"));
    // The same text under another title: the title alone decides which dialog a message joins.
    QObject *other = show(QStringLiteral("Other"), QStringLiteral("Connected to 2"));
    QVERIFY(other && other != first);
    QTRY_COMPARE(dialogsTitled(QStringLiteral("Notice")), 1);
    QTRY_COMPARE(dialogsTitled(QStringLiteral("Other")), 1);

    QMetaObject::invokeMethod(other, "close");
    QMetaObject::invokeMethod(first, "close");
    // Waits for the old dialog to go, so that the count of 1 at the end can only be the new one.
    QTRY_COMPARE(dialogsTitled(QStringLiteral("Notice")), 0);
    QObject *again = show(QStringLiteral("Notice"), QStringLiteral("Connected to 4"));
    QVERIFY(again);
    QVERIFY(again->property("visible").toBool());
    QCOMPARE(again->property("text").toString(), QStringLiteral("Connected to 4"));
    QTRY_COMPARE(dialogsTitled(QStringLiteral("Notice")), 1);
}

void MainWindowTest::closesAtOnceWithNothingToLose()
{
    QVERIFY(_window->isVisible());
    _window->close();
    QTRY_VERIFY(!_window->isVisible());
    QVERIFY(_window->property("_forceClose").toBool());
}

void MainWindowTest::closeRequestWhileQuestionOpenIsRefused()
{
    _window->setProperty("_reentrantCloseGuard", true);
    _window->close();
    // A fixed wait, because a polled check would pass at once, before a late close could show
    // itself.
    QTest::qWait(50);
    QVERIFY(_window->isVisible());
    QVERIFY(!_window->property("_forceClose").toBool());
}

// The window from init() has to be gone before the values are stored, or it could write its own
// geometry over them; init() is then called again to load a window that reads them.
void MainWindowTest::windowGeometryIsRestoredAndKept()
{
    // Stored by an earlier run: a geometry that differs from the default one.
    cleanup();
    const QRect available = QGuiApplication::primaryScreen()->geometry();
    // Stays within the screen: on one of 1280x800 at 0,0 this is 1270x760 at 10,20, ending at 1280
    // and 780.
    const QRect stored(available.x() + 10, available.y() + 20, available.width() - 10, available.height() - 40);
    {
        // The block ends this QSettings, which writes its values out, before the window is loaded.
        QSettings settings;
        settings.beginGroup(QStringLiteral("MainWindowState"));
        settings.setValue(QStringLiteral("x"), stored.x());
        settings.setValue(QStringLiteral("y"), stored.y());
        settings.setValue(QStringLiteral("width"), stored.width());
        settings.setValue(QStringLiteral("height"), stored.height());
        settings.setValue(QStringLiteral("visibility"), int(QWindow::Windowed));
    }
    init();
    QCOMPARE(_window->geometry(), stored);
    const auto storedValue = [](const char *key) {
        QSettings settings;
        return settings.value(QStringLiteral("MainWindowState/") + QLatin1String(key)).toInt();
    };
    // Some time later the stored values are still the user's, not the defaults.
    QTest::qWait(1200);
    QCOMPARE(storedValue("height"), stored.height());
    QCOMPARE(storedValue("y"), stored.y());

    // A change is kept; hiding the window is not kept as its visibility.
    _window->setHeight(stored.height() - 60);
    QTRY_COMPARE_WITH_TIMEOUT(storedValue("height"), stored.height() - 60, 10000);
    _window->hide();
    QTRY_COMPARE(_window->visibility(), QWindow::Hidden);
    QTest::qWait(1200);
    QCOMPARE(storedValue("visibility"), int(QWindow::Windowed));
}

// Creates the application object and runs the slots. The moc include after it is needed because
// the Q_OBJECT class is declared in this source file.
QTEST_MAIN(MainWindowTest)
#include "tst_MainWindow.moc"
