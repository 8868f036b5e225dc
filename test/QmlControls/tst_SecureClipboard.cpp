// Exported secrets leave the clipboard after their time, even when the page that exported them
// is gone, and never take away what the user copied since.

#include "SecureClipboard.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// The clipboard and the SecureClipboard instance are shared by all tests here, so each test starts
// by copying a secret of its own.
class SecureClipboardTest : public QObject
{
    Q_OBJECT

private slots:
    void secretIsWipedAfterItsTime();
    void wipeSurvivesThePageThatExported();
    void userCopyIsKept();
    void quitWipes();
};

void SecureClipboardTest::secretIsWipedAfterItsTime()
{
    SecureClipboard::instance()->copySecret(QStringLiteral("0011aabb"), 50);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("0011aabb"));
    QVERIFY(SecureClipboard::instance()->wipePending());
    // The wipe runs from the event loop, which QTRY_COMPARE keeps turning while it waits.
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), QString());
    QVERIFY(!SecureClipboard::instance()->wipePending());
}

void SecureClipboardTest::wipeSurvivesThePageThatExported()
{
    QQmlEngine engine;
    QQmlComponent page(&engine);
    // onCompleted has run by the time create() returns, so the secret is on the clipboard at once;
    // the page is then destroyed well within the 100 ms.
    page.setData("import QtQuick\nimport MOX\nItem { Component.onCompleted: SecureClipboard.copySecret(\"cafe0123\", 100) }", QUrl());
    std::unique_ptr<QObject> item(page.create());
    QVERIFY2(item, qPrintable(page.errorString()));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("cafe0123"));
    item.reset(); // the page is left
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), QString());
}

void SecureClipboardTest::userCopyIsKept()
{
    SecureClipboard::instance()->copySecret(QStringLiteral("deadbeef"), 50);
    QGuiApplication::clipboard()->setText(QStringLiteral("my own note"));
    // Wait for the pending wipe to end before looking at the text, which would match even if the
    // wipe were still to come.
    QTRY_VERIFY(!SecureClipboard::instance()->wipePending());
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("my own note"));
}

void SecureClipboardTest::quitWipes()
{
    SecureClipboard::instance()->copySecret(QStringLiteral("feedf00d"), 600000);
    // Ten minutes cannot pass during the test, so only the quit signal can empty the clipboard.
    // The direct connection finishes the handlers before the comparison.
    QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString());
}

QTEST_MAIN(SecureClipboardTest)
#include "tst_SecureClipboard.moc"
