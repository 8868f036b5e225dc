// The layout checks on small scenes that each hold one fault an operator would see (and on the
// same scenes mended, which must come out clean): the sweep is only as good as these.

#include "LayoutChecks.h"

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtQuickTest/quicktest.h>
#include <QtTest/QtTest>

#include <memory>

using LayoutChecks::Kind;

// Feeds small QML scenes to LayoutChecks::check and compares the kinds of findings with those
// listed for each scene. One window, shown once at the start, hosts the scenes in turn: each is
// compiled from its text, placed in the window, polished, checked and destroyed again at the end
// of its row. The scenes often come in pairs that differ in one detail, so that a check is tested
// for staying silent as well as for reporting.
class tst_LayoutChecks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void findsTheFault_data();
    void findsTheFault();

private:
    QQmlEngine _engine;
    std::unique_ptr<QQuickWindow> _window;
};

void tst_LayoutChecks::initTestCase()
{
    _window = std::make_unique<QQuickWindow>();
    // The scenes rely on this size: the off-window rows place items at or across y = 300.
    _window->resize(400, 300);
    _window->show();
    QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
}

void tst_LayoutChecks::findsTheFault_data()
{
    QTest::addColumn<QString>("scene");
    QTest::addColumn<QList<int>>("kinds"); // what the checks find, in any order; empty: nothing

    const auto kinds = [](std::initializer_list<Kind> list) {
        QList<int> result;
        for (Kind kind : list) {
            result.append(int(kind));
        }
        return result;
    };
    // A value field too narrow for "5200": the field scrolls and shows "200".
    QTest::newRow("field narrower than its value") << QStringLiteral("TextInput { width: 20; text: \"5200 mAh\" }") << kinds({Kind::FieldTooNarrow});
    QTest::newRow("field wide enough") << QStringLiteral("TextInput { width: 200; text: \"5200 mAh\" }") << kinds({});
    QTest::newRow("elided") << QStringLiteral("Text { width: 40; elide: Text.ElideRight; text: \"Analog Voltage and Current\" }")
                            << kinds({Kind::Elided});
    // Text.Wrap breaks inside a word only when the word does not fit the line by itself. A width
    // of 30 forces that on "Ready", while 60 in the next row holds either word whole.
    QTest::newRow("broken inside a word") << QStringLiteral("Text { width: 30; wrapMode: Text.Wrap; text: \"Ready now\" }") << kinds({Kind::BrokenWord});
    QTest::newRow("wrapped at words") << QStringLiteral("Text { width: 60; wrapMode: Text.Wrap; text: \"Ready now\" }") << kinds({});
    QTest::newRow("text over text") << QStringLiteral("Item { Text { text: \"Servo 1 (Servo 1)\" } Text { x: 30; text: \"1500\" } }")
                                    << kinds({Kind::TextOverText});
    // Later siblings paint on top, so the card hides the first text completely and only its own
    // text can be read. The scene after next gives the card an alpha of 0.6, and both texts show.
    QTest::newRow("text hidden under an opaque card") << QStringLiteral(
        "Item { Text { text: \"Servo 1 (Servo 1)\" } Rectangle { width: 200; height: 40; color: \"black\"; Text { x: 30; text: \"1500\" } } }")
                                                      << kinds({});
    QTest::newRow("text half under a panel") << QStringLiteral(
        "Item { Text { text: \"100 m\" } Rectangle { x: 20; width: 200; height: 40; color: \"black\" } }")
                                             << kinds({Kind::TextCovered});
    QTest::newRow("text seen through a nearly opaque panel") << QStringLiteral(
        "Item { Text { text: \"Servo 1 (Servo 1)\" } Rectangle { width: 200; height: 40; color: Qt.rgba(0, 0, 0, 0.6); Text { x: 30; text: \"1500\" } } }")
                                                             << kinds({Kind::TextOverText});
    QTest::newRow("text cut by a clipping row")
        << QStringLiteral("Item { width: 50; height: 30; clip: true; Text { text: \"Analog Voltage and Current\" } }") << kinds({Kind::Cut});
    // The area starts at 310, wholly below the window's 300. The text in the next row starts at
    // 290 and crosses the edge, which counts as well.
    QTest::newRow("control below the window") << QStringLiteral("Item { MouseArea { y: 310; width: 50; height: 40 } }") << kinds({Kind::OffWindow});
    QTest::newRow("text half below the window") << QStringLiteral("Item { Text { y: 290; text: \"Automatic\" } }") << kinds({Kind::OffWindow});
    // The area ends at 350 + 40 = 390, outside the 100 high view but within the content height of
    // 400, so scrolling reaches it. With a content height of 200, in the next row, no scrolling
    // does.
    QTest::newRow("control reached by scrolling")
        << QStringLiteral("Flickable { width: 100; height: 100; contentHeight: 400; clip: true; MouseArea { y: 350; width: 50; height: 40 } }")
        << kinds({});
    QTest::newRow("control past the end of the scrolled content")
        << QStringLiteral("Flickable { width: 100; height: 100; contentHeight: 200; clip: true; MouseArea { y: 350; width: 50; height: 40 } }")
        << kinds({Kind::BeyondScroll});
    // The content exceeds the view by 108 - 100 = 8 pixels, and availableHeight on the column
    // marks it as a page meant to fit. The next row has the same overflow without that property
    // and must give no finding.
    QTest::newRow("page a few pixels taller than its view")
        << QStringLiteral("Flickable { width: 100; height: 100; contentHeight: 108; clip: true; "
                          "Column { property real availableHeight: 100; Item { width: 10; height: 88 } Text { text: \"Automatic\" } } }")
        << kinds({Kind::BarelyScrolls});
    QTest::newRow("a list a few pixels longer than its view")
        << QStringLiteral("Flickable { width: 100; height: 100; contentHeight: 108; clip: true; Text { y: 88; text: \"Firmware\" } }") << kinds({});
    QTest::newRow("exponent") << QStringLiteral("Text { text: \"1e+06 m\" }") << kinds({Kind::BadValue});
    QTest::newRow("placeholder") << QStringLiteral("Text { text: \"NaN V\" }") << kinds({Kind::BadValue});
    QTest::newRow("missing value as -1") << QStringLiteral("Text { text: \"-1\" }") << kinds({Kind::BadValue});
    // A bare "-1" is reported unless the item carries a fact whose raw value really is -1.
    QTest::newRow("a value of -1") << QStringLiteral("Text { property QtObject fact: QtObject { property real rawValue: -1 } text: \"-1\" }") << kinds({});
    // Near misses for the patterns above: a number that merely begins with -1, and digits followed
    // by an "e" with no exponent after it.
    QTest::newRow("a real number") << QStringLiteral("Text { text: \"-1.5 m/s, 12e\" }") << kinds({});
    QTest::newRow("empty value beside its label")
        << QStringLiteral("Row { Text { text: \"Capacity:\" } Text { width: 40; text: \"\" } }") << kinds({Kind::EmptyValue});
    // This caption has no colon and no Row ties it to the value, so the pair has to be recognised
    // by position: an empty text with a width of its own, on the same line.
    QTest::newRow("empty value in its slot beside a caption")
        << QStringLiteral("Item { Text { text: \"Output type\" } Text { x: 100; width: 60; text: \"\" } }") << kinds({Kind::EmptyValue});
}

void tst_LayoutChecks::findsTheFault()
{
    QFETCH(QString, scene);
    QFETCH(QList<int>, kinds);
    QQmlComponent component(&_engine);
    component.setData(("import QtQuick\n" + scene).toUtf8(), QUrl());
    std::unique_ptr<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    auto *item = qobject_cast<QQuickItem *>(object.get());
    QVERIFY(item);
    // This sets the visual parent only; the unique_ptr still owns the object. When it is destroyed
    // at the end of the row the item leaves the window, so the next scene starts with an empty
    // one.
    item->setParentItem(_window->contentItem());
    // Positioners and text finish their layout during polish, so checking earlier could measure
    // stale positions and sizes.
    QVERIFY(QQuickTest::qWaitForPolish(_window.get()));

    QList<int> found;
    QStringList lines;
    for (const LayoutChecks::Finding &finding : LayoutChecks::check(_window.get(), item)) {
        found.append(int(finding.kind));
        lines.append(finding.describe());
    }
    // Both lists are sorted because the order of findings is not part of the expectation. Their
    // number is: a fault reported twice fails the row.
    std::sort(found.begin(), found.end());
    std::sort(kinds.begin(), kinds.end());
    QVERIFY2(found == kinds, qPrintable(lines.join(QLatin1Char('\n'))));
}

QTEST_MAIN(tst_LayoutChecks)
#include "tst_LayoutChecks.moc"
