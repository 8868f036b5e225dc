/*
 * Checks two QML types from C++: an action driven through its setters, and an action list built
 * from QML text. Signal spies count emissions, so each setter is judged by whether a repeated
 * value stays quiet. The list case needs a QML engine that can resolve the MOX module, and reads
 * the created objects back by casting.
 */
#include "ToolStripAction.h"
#include "ToolStripActionList.h"

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtTest/QtTest>
#include <memory>

// The tool-strip action's defaults and change signals, and the action list's declaration order.
class tst_ToolStripAction : public QObject
{
    Q_OBJECT

private slots:
    void defaultsAndSignals();
    void listKeepsDeclarationOrder();
};

void tst_ToolStripAction::defaultsAndSignals()
{
    ToolStripAction action;
    QVERIFY(action.enabled());
    QVERIFY(action.visible());
    QVERIFY(!action.checkable());
    QVERIFY(!action.checked());
    QCOMPARE(action.toolStripIndex(), -1);

    QSignalSpy text(&action, &ToolStripAction::textChanged);
    action.setText(QStringLiteral("Plan"));
    // Same text again: only the first call may emit, hence a count of 1.
    action.setText(QStringLiteral("Plan"));
    QCOMPARE(text.count(), 1);

    QSignalSpy index(&action, &ToolStripAction::toolStripIndexChanged);
    // -1 is already the default, so just the change to 2 is counted.
    action.setToolStripIndex(-1);
    action.setToolStripIndex(2);
    QCOMPARE(index.count(), 1);

    QQmlEngine engine;
    QQmlComponent component(&engine);
    QSignalSpy panel(&action, &ToolStripAction::dropPanelComponentChanged);
    action.setDropPanelComponent(&component);
    // Unlike the setters above, this one emits even for the same component: two calls, two
    // signals.
    action.setDropPanelComponent(&component);
    QCOMPARE(panel.count(), 2);
    QCOMPARE(action.dropPanelComponent(), &component);
}

void tst_ToolStripAction::listKeepsDeclarationOrder()
{
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qml"));
    QQmlComponent component(&engine);
    component.setData("import MOX\nToolStripActionList {\n"
                      "  ToolStripAction { text: \"One\" }\n"
                      "  ToolStripAction { text: \"Two\"; checkable: true }\n"
                      "  ToolStripAction { text: \"Three\" }\n}",
                      QUrl());
    // create() hands ownership to the caller and returns null when the text does not load, with
    // the reason in errorString().
    std::unique_ptr<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    auto *list = qobject_cast<ToolStripActionList *>(object.get());
    QVERIFY(list);
    QCOMPARE(list->objects().size(), 3);
    const QStringList expected {QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(qobject_cast<ToolStripAction *>(list->objects().at(i))->text(), expected.at(i));
    }
    QVERIFY(qobject_cast<ToolStripAction *>(list->objects().at(1))->checkable());
}

QTEST_MAIN(tst_ToolStripAction)
#include "tst_ToolStripAction.moc"
