#pragma once

// Test cases of one folder are linked into one program (see mox_add_test). This header is part
// of every test's precompiled header: it turns Qt Test's QTEST_MAIN family into registrations
// of the test class, and MoxTestMain.cpp's main() runs the case named on the command line.

#include <QtTest/QtTest>

namespace MoxTest {

enum class AppKind { None, Core, Gui, Widgets };
using Factory = QObject *(*)();

struct Registration
{
    Registration(const char *sourceFile, AppKind kind, Factory factory);
};

} // namespace MoxTest

#define MOX_TEST_CONCAT_INNER(a, b) a##b
#define MOX_TEST_CONCAT(a, b) MOX_TEST_CONCAT_INNER(a, b)
#define MOX_TEST_REGISTER(TestObject, kind)                                                         \
    static const MoxTest::Registration MOX_TEST_CONCAT(moxTestRegistration_, __COUNTER__)(        \
        __FILE__, kind, []() -> QObject * { return new TestObject; });

#undef QTEST_MAIN
#undef QTEST_GUILESS_MAIN
#undef QTEST_APPLESS_MAIN
#define QTEST_MAIN(TestObject) MOX_TEST_REGISTER(TestObject, MoxTest::AppKind::Widgets)
#define QTEST_GUILESS_MAIN(TestObject) MOX_TEST_REGISTER(TestObject, MoxTest::AppKind::Core)
#define QTEST_APPLESS_MAIN(TestObject) MOX_TEST_REGISTER(TestObject, MoxTest::AppKind::None)
