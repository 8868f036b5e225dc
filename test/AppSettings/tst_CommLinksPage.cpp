// The comm links page end to end: UDP and TCP links created in the page appear in the link list,
// connect to the scripted vehicle, are remembered after a restart of the link list, can be edited
// and deleted; malformed input and empty names are refused in the page and nothing is stored.

#include "AerivonQmlGlobal.h"
#include "ColoredSvgImageProvider.h"
#include "CommsTestSupport.h"
#include "LinkManager.h"
#include "MAVLinkProtocol.h"
#include "MOXCorePlugin.h"
#include "MOXImageProvider.h"
#include "QmlObjectListModel.h"
#include "ScriptedVehicle.h"
#include "TCPLink.h"
#include "TestLogCapture.h"
#include "UDPLink.h"

#include <QtCore/QPointer>
#include <QtQml/QJSEngine>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QtTest>

#include <memory>

using namespace CommsTestSupport;

// Loads the settings page into a small QML window and works it from C++, calling the QML functions
// and setting the properties of the link list, the editor dialog and the form for the link type. A
// new link goes through addLink, changeType, filling in the fields, save and close, and the result
// is then looked up by name in LinkManager. The engine and window last for the whole run, while
// the link list and its stored copy are cleared after each test, so that each one starts empty.
// Confirmation requests are caught as a signal, and the test calls their accept callback itself.
class tst_CommLinksPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void udpAndTcpLinksMadeInThePage();
    void badInputIsRefusedAndNothingStored();

private:
    // Items made by repeaters are reached through the item tree, not the object tree.
    QObject *item(const QString &objectName) const { return findItem(_window->contentItem(), objectName); }
    static QObject *findItem(QQuickItem *from, const QString &objectName);
    QObject *linkList() const { return _window->findChild<QObject *>(QStringLiteral("linkConfigurationManager")); }
    QObject *openEditorForNew(int type);
    static QObject *formOf(QObject *dialog);
    LinkConfiguration *configNamed(const QString &name) const;
    static QVariant call(QObject *object, const char *method, const QVariant &argument = QVariant());
    bool save(QObject *dialog);

    // A child of the test object, so it is deleted in the QObject destructor, after the members.
    // The root object and the JavaScript value below are therefore gone before their engine.
    QQmlEngine *_engine = nullptr;
    std::unique_ptr<QObject> _root;
    QQuickWindow *_window = nullptr;
    // The accept callback of the last confirmation request; a test resets it first to be sure that
    // a new request came.
    QJSValue _pendingAccept;
};

void tst_CommLinksPage::initTestCase()
{
    // Has to be registered before instance() logs the warning. Qt Test also fails the function if
    // the expected message never comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^No vendor core plugin is registered")));
    MOXCorePlugin::instance();
    initApplication("tst_CommLinksPage");
    MAVLinkProtocol::instance()->init();

    _engine = new QQmlEngine(this);
    _engine->addImportPath(QStringLiteral("qrc:/qml"));
    // The engine takes ownership of image providers, so these are not deleted here.
    _engine->addImageProvider(QStringLiteral("coloredsvg"), new ColoredSvgImageProvider());
    _engine->addImageProvider(QStringLiteral("MOXImages"), new MOXImageProvider());
    QQmlComponent component(_engine);
    // The harness declares globals with two properties around the page, so that lookups of that
    // name from inside the page resolve. The URL gives the inline source a base for relative paths
    // and a name in error messages.
    component.setData("import QtQuick\nimport QtQuick.Window\nimport Aerivon.AppSettings\n"
                      "Window {\n  width: 1000; height: 900; visible: true\n"
                      "  QtObject { id: globals; property int validationErrorCount: 0; property string navigationBlockedReason: \"\" }\n"
                      "  CommLinksSettings { anchors.fill: parent }\n}\n",
                      QUrl(QStringLiteral("qrc:/test/CommLinksHarness.qml")));
    _root.reset(component.create());
    QVERIFY2(_root, qPrintable(component.errorString()));
    _window = qobject_cast<QQuickWindow *>(_root.get());
    QVERIFY(_window);
    QVERIFY(QTest::qWaitForWindowExposed(_window));
    QVERIFY(linkList());

    // Confirmation dialogs go to the main window; the test answers them itself.
    auto *global = _engine->singletonInstance<AerivonQmlGlobal *>(qmlTypeId("MOX", 1, 0, "Aerivon"));
    QVERIFY(global);
    // Keeps only the accept callback and drops the title, text, buttons and the last callback.
    // With this object as context, the connection ends when the test object is destroyed.
    connect(global, &AerivonQmlGlobal::showMessageDialogRequested, this,
            [this](QObject *, const QString &, const QString &, int, const QJSValue &accept, const QJSValue &) { _pendingAccept = accept; });
}

// Qt Test runs this after every test function, failed ones too. The stored list is removed last,
// so nothing written during the reset is left for the next test.
void tst_CommLinksPage::cleanup()
{
    resetLinkManager();
    QSettings().remove(QStringLiteral("LinkConfigurations"));
}

// Searches depth first and returns a parent before its children. Visibility is not looked at, so
// hidden items are found as well.
QObject *tst_CommLinksPage::findItem(QQuickItem *from, const QString &objectName)
{
    if (!from) {
        return nullptr;
    }
    if (from->objectName() == objectName) {
        return from;
    }
    const QList<QQuickItem *> children = from->childItems();
    for (QQuickItem *child : children) {
        if (QObject *found = findItem(child, objectName)) {
            return found;
        }
    }
    return nullptr;
}

// Untyped QML functions take and return QVariant, so the argument and the result are passed as
// that type or the method would not be matched. An invalid argument means a call without one. If
// the call fails, the result stays invalid and reads as false or null in the callers.
QVariant tst_CommLinksPage::call(QObject *object, const char *method, const QVariant &argument)
{
    QVariant result;
    if (argument.isValid()) {
        QMetaObject::invokeMethod(object, method, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, argument));
    } else {
        QMetaObject::invokeMethod(object, method, Q_RETURN_ARG(QVariant, result));
    }
    return result;
}

QObject *tst_CommLinksPage::openEditorForNew(int type)
{
    QObject *dialog = call(linkList(), "addLink").value<QObject *>();
    if (!dialog) {
        return nullptr;
    }
    // Done before formOf() is asked, so that the form belongs to the requested type.
    call(dialog, "changeType", type);
    return dialog;
}

// The form may appear later than the dialog, so this polls for up to 10 seconds while events are
// processed, and gives null if none comes.
QObject *tst_CommLinksPage::formOf(QObject *dialog)
{
    QObject *form = nullptr;
    if (!QTest::qWaitFor([&]() { return (form = dialog->property("form").value<QObject *>()) != nullptr; }, 10000)) {
        return nullptr;
    }
    return form;
}

// Compares names exactly, case included, and returns the first match. The list owns the result, so
// it has to be looked up again after the list is reset.
LinkConfiguration *tst_CommLinksPage::configNamed(const QString &name) const
{
    QmlObjectListModel *list = LinkManager::instance()->linkConfigurations();
    for (int i = 0; i < list->count(); ++i) {
        auto *config = qobject_cast<LinkConfiguration *>(list->get(i));
        if (config && config->name() == name) {
            return config;
        }
    }
    return nullptr;
}

// Closes the dialog only when saving succeeded. After a refusal it stays open, which lets a test
// try the next input in the same dialog.
bool tst_CommLinksPage::save(QObject *dialog)
{
    const bool saved = call(dialog, "save").toBool();
    if (saved) {
        QMetaObject::invokeMethod(dialog, "close");
    }
    return saved;
}

void tst_CommLinksPage::udpAndTcpLinksMadeInThePage()
{
    LinkManager *manager = LinkManager::instance();

    // UDP: the station listens on a port the vehicle sends its heartbeats to.
    const quint16 stationPort = freeUdpPort();
    ScriptedVehicle udpVehicle;
    QObject *dialog = openEditorForNew(LinkConfiguration::TypeUdp);
    QVERIFY(dialog);
    QCOMPARE(dialog->property("title").toString(), QStringLiteral("Add New Link"));
    dialog->property("nameField").value<QObject *>()->setProperty("text", QStringLiteral("Bench UDP"));
    QObject *udpForm = formOf(dialog);
    QVERIFY(udpForm);
    QVERIFY(call(udpForm, "setPortText", QString::number(stationPort)).toBool());
    // This address is only checked for being stored. The heartbeats arrive because the vehicle
    // sends to stationPort.
    QVERIFY(call(udpForm, "addServer", QStringLiteral("127.0.0.1:14551")).toBool());
    QVERIFY(save(dialog));
    LinkConfiguration *udp = configNamed(QStringLiteral("Bench UDP"));
    QVERIFY(udp);
    QCOMPARE(udp->type(), LinkConfiguration::TypeUdp);
    QCOMPARE(static_cast<UDPConfiguration *>(udp)->localPort(), stationPort);
    QCOMPARE(static_cast<UDPConfiguration *>(udp)->hostList(), QStringList{QStringLiteral("127.0.0.1:14551")});
    QVERIFY(!udp->isDynamic());
    QTRY_VERIFY(item(QStringLiteral("linkRow_Bench UDP")));

    // The spy exists before the link is connected, so no heartbeat is missed.
    QSignalSpy heartbeats(MAVLinkProtocol::instance(), &MAVLinkProtocol::vehicleHeartbeatInfo);
    call(linkList(), "toggleConnection", QVariant::fromValue<QObject *>(udp));
    QTRY_VERIFY_WITH_TIMEOUT(udp->link() && udp->link()->isConnected(), 10000);
    QVERIFY(udpVehicle.startUdp(stationPort));
    // Counts only a heartbeat that came over this link: the signal's first argument is compared
    // with the link the configuration holds at that moment.
    QTRY_VERIFY_WITH_TIMEOUT(std::any_of(heartbeats.cbegin(), heartbeats.cend(), [udp](const QList<QVariant> &args) {
        return args[0].value<LinkInterface *>() == udp->link();
    }), 15000);
    QTRY_VERIFY(udp->linkActive());
    // A connected link cannot be edited, only disconnected or deleted.
    QObject *editIcon = item(QStringLiteral("linkEdit_Bench UDP"));
    QVERIFY(editIcon);
    QTRY_VERIFY(!editIcon->property("enabled").toBool());
    QObject *connectButton = item(QStringLiteral("linkConnect_Bench UDP"));
    QCOMPARE(connectButton->property("text").toString(), QStringLiteral("Disconnect"));

    // TCP: the station connects to the vehicle's server.
    ScriptedVehicle tcpVehicle;
    // Port 0 lets the system choose a free port; the one it chose is then typed into the form.
    QVERIFY(tcpVehicle.startTcpServer(0));
    dialog = openEditorForNew(LinkConfiguration::TypeTcp);
    QVERIFY(dialog);
    dialog->property("nameField").value<QObject *>()->setProperty("text", QStringLiteral("Bench TCP"));
    QObject *tcpForm = formOf(dialog);
    QVERIFY(tcpForm);
    QCOMPARE(tcpForm->metaObject()->className() != nullptr, true);
    tcpForm->property("hostField").value<QObject *>()->setProperty("text", QStringLiteral("localhost"));
    tcpForm->property("portField").value<QObject *>()->setProperty("text", QString::number(tcpVehicle.localPort()));
    QVERIFY(save(dialog));
    LinkConfiguration *tcp = configNamed(QStringLiteral("Bench TCP"));
    QVERIFY(tcp);
    QCOMPARE(static_cast<TCPConfiguration *>(tcp)->host(), QStringLiteral("localhost"));
    QCOMPARE(static_cast<TCPConfiguration *>(tcp)->port(), tcpVehicle.localPort());
    // The UDP vehicle is still running and may add entries after the clear, so the check below
    // again filters by link.
    heartbeats.clear();
    call(linkList(), "toggleConnection", QVariant::fromValue<QObject *>(tcp));
    QTRY_VERIFY_WITH_TIMEOUT(tcpVehicle.hasTcpClient(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(std::any_of(heartbeats.cbegin(), heartbeats.cend(), [tcp](const QList<QVariant> &args) {
        return args[0].value<LinkInterface *>() == tcp->link();
    }), 15000);

    // Both are remembered: a fresh link list read from the store has them with their settings.
    call(linkList(), "toggleConnection", QVariant::fromValue<QObject *>(udp));
    call(linkList(), "toggleConnection", QVariant::fromValue<QObject *>(tcp));
    resetLinkManager();
    QCOMPARE(manager->linkConfigurations()->count(), 0);
    manager->loadLinkConfigurationList();
    // The old pointers belong to the list that was emptied, so both are fetched again before use.
    udp = configNamed(QStringLiteral("Bench UDP"));
    tcp = configNamed(QStringLiteral("Bench TCP"));
    QVERIFY(udp && tcp);
    QCOMPARE(static_cast<UDPConfiguration *>(udp)->localPort(), stationPort);
    QCOMPARE(static_cast<TCPConfiguration *>(tcp)->port(), tcpVehicle.localPort());
    QTRY_VERIFY(item(QStringLiteral("linkRow_Bench TCP")));

    // Edit: the type is fixed; a new name and port are stored in the listed configuration.
    dialog = call(linkList(), "editLink", QVariant::fromValue<QObject *>(tcp)).value<QObject *>();
    QVERIFY(dialog);
    QCOMPARE(dialog->property("title").toString(), QStringLiteral("Edit Link"));
    QVERIFY(!dialog->property("typeCombo").value<QObject *>()->property("enabled").toBool());
    tcpForm = formOf(dialog);
    QVERIFY(tcpForm);
    QCOMPARE(tcpForm->property("hostField").value<QObject *>()->property("text").toString(), QStringLiteral("localhost"));
    dialog->property("nameField").value<QObject *>()->setProperty("text", QStringLiteral("Vehicle TCP"));
    tcpForm->property("portField").value<QObject *>()->setProperty("text", QStringLiteral("5761"));
    QVERIFY(save(dialog));
    // Read through the pointer taken before the edit: saving changes the listed object instead of
    // adding another, and the count stays at 2.
    QCOMPARE(tcp->name(), QStringLiteral("Vehicle TCP"));
    QCOMPARE(static_cast<TCPConfiguration *>(tcp)->port(), quint16(5761));
    QCOMPARE(manager->linkConfigurations()->count(), 2);

    // Delete, after the confirmation.
    _pendingAccept = QJSValue();
    call(linkList(), "confirmDelete", QVariant::fromValue<QObject *>(udp));
    QVERIFY(_pendingAccept.isCallable());
    _pendingAccept.call();
    QVERIFY(!configNamed(QStringLiteral("Bench UDP")));
    // Reading the store again shows that the deletion was written there, and so was the new name
    // of the TCP link.
    resetLinkManager();
    manager->loadLinkConfigurationList();
    QVERIFY(!configNamed(QStringLiteral("Bench UDP")));
    QVERIFY(configNamed(QStringLiteral("Vehicle TCP")));
}

void tst_CommLinksPage::badInputIsRefusedAndNothingStored()
{
    LinkManager *manager = LinkManager::instance();
    QObject *dialog = openEditorForNew(LinkConfiguration::TypeTcp);
    QVERIFY(dialog);
    QObject *form = formOf(dialog);
    QVERIFY(form);
    // The configuration being edited belongs to the link manager, not to the QML garbage
    // collector: a collection while the editor is open leaves it alive.
    QPointer<QObject> editing = dialog->property("editingConfig").value<QObject *>();
    QVERIFY(editing);
    QCOMPARE(QJSEngine::objectOwnership(editing), QJSEngine::CppOwnership);
    _engine->collectGarbage();
    // Objects given up by the collector are deleted through deferred deletion, so those events are
    // delivered here; otherwise the check below could pass too early.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(editing);

    QObject *nameField = dialog->property("nameField").value<QObject *>();
    QObject *hostField = form->property("hostField").value<QObject *>();
    QObject *portField = form->property("portField").value<QObject *>();

    // Empty name: Save is not offered, and saving anyway stores nothing.
    nameField->setProperty("text", QStringLiteral("  "));
    hostField->setProperty("text", QStringLiteral("127.0.0.1"));
    portField->setProperty("text", QStringLiteral("5760"));
    QVERIFY(!dialog->property("acceptButtonEnabled").toBool());
    QVERIFY(!save(dialog));
    QCOMPARE(manager->linkConfigurations()->count(), 0);

    // Each pair has one bad half: an underscore, an octet above 255, a leading hyphen, port 0, a
    // port above 65535 and an empty host. The other half is valid, so the refusal can be put down
    // to it.
    const QList<QPair<QString, QString>> bad = {
        {QStringLiteral("bad_host"), QStringLiteral("5760")},
        {QStringLiteral("300.1.1.1"), QStringLiteral("5760")},
        {QStringLiteral("-leading.example"), QStringLiteral("5760")},
        {QStringLiteral("127.0.0.1"), QStringLiteral("0")},
        {QStringLiteral("127.0.0.1"), QStringLiteral("70000")},
        {QStringLiteral(""), QStringLiteral("5760")},
    };
    // A valid name from here on leaves only the host and port to be refused.
    nameField->setProperty("text", QStringLiteral("Broken"));
    for (const auto &input : bad) {
        hostField->setProperty("text", input.first);
        portField->setProperty("text", input.second);
        QVERIFY2(!save(dialog), qPrintable(input.first + QLatin1Char(':') + input.second));
        QVERIFY(!dialog->property("errorText").toString().isEmpty());
        QCOMPARE(manager->linkConfigurations()->count(), 0);
    }
    // An IPv6 address in brackets is accepted as a TCP host, while the UDP form below refuses the
    // same address with a port. The same dialog is still open, so this also shows that earlier
    // refusals do not block a later save.
    hostField->setProperty("text", QStringLiteral("[::1]"));
    portField->setProperty("text", QStringLiteral("5760"));
    QVERIFY(save(dialog));
    QCOMPARE(manager->linkConfigurations()->count(), 1);

    // UDP: a malformed server address or port is refused with a message.
    dialog = openEditorForNew(LinkConfiguration::TypeUdp);
    QVERIFY(dialog);
    form = formOf(dialog);
    QVERIFY(form);
    // In turn: no port at all, an empty port, a port above 65535, a space in the host, and an IPv6
    // address.
    for (const QString &address : {QStringLiteral("no port"), QStringLiteral("host:"), QStringLiteral("host:99999"),
                                   QStringLiteral("a b:14550"), QStringLiteral("[::1]:14550")}) {
        QVERIFY2(!call(form, "addServer", address).toBool(), qPrintable(address));
        QVERIFY(!form->property("addressError").toString().isEmpty());
    }
    QVERIFY(!call(form, "setPortText", QStringLiteral("abc")).toBool());
    QVERIFY(!form->property("portError").toString().isEmpty());
    // The name is valid, so the port text refused above is what stops the save. The count stays at
    // 1, the TCP link saved before.
    dialog->property("nameField").value<QObject *>()->setProperty("text", QStringLiteral("UDP with bad port"));
    QVERIFY(!save(dialog));
    QCOMPARE(manager->linkConfigurations()->count(), 1);
    // The save was refused and left the dialog open, so it is canceled and closed by hand.
    call(dialog, "cancel");
    QMetaObject::invokeMethod(dialog, "close");
}

QTEST_MAIN(tst_CommLinksPage)
#include "tst_CommLinksPage.moc"
