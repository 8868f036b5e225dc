/*
 * Keeps the test classes linked into this program in a map by name and runs the one named first on
 * the command line. Registration objects fill the map during static initialisation, so it is
 * complete when main() starts.
 */
#include "MoxTestMain.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>
#include <QtWidgets/QApplication>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

struct Entry
{
    MoxTest::AppKind kind;
    MoxTest::Factory factory;
};

std::map<std::string, Entry> &registry()
{
    // A function-local static exists from its first use on, so registrations in other source files
    // can run in whatever order.
    static std::map<std::string, Entry> entries;
    return entries;
}

} // namespace

MoxTest::Registration::Registration(const char *sourceFile, AppKind kind, Factory factory)
{
    const std::string name = QFileInfo(QString::fromUtf8(sourceFile)).completeBaseName().toStdString();
    // A second source file with the same base name replaces the first entry.
    registry()[name] = Entry{kind, factory};
}

// Usage: <program> <test name> [Qt Test options...]
int main(int argc, char *argv[])
{
    if (argc < 2 || registry().find(argv[1]) == registry().end()) {
        std::fprintf(stderr, "usage: %s <test> [Qt Test options]\ntests:\n", argv[0]);
        for (const auto &[name, entry] : registry()) {
            std::fprintf(stderr, "  %s\n", name.c_str());
        }
        return 2;
    }
    // Copied before the shift below overwrites argv[1], the key.
    const Entry entry = registry().at(argv[1]);
    // The test sees its own name as the program name, as a program of its own would.
    argv[1] = argv[0];
    ++argv;
    --argc;

    std::unique_ptr<QCoreApplication> app;
    switch (entry.kind) {
    case MoxTest::AppKind::None:
        break;
    case MoxTest::AppKind::Core:
        app = std::make_unique<QCoreApplication>(argc, argv);
        break;
    case MoxTest::AppKind::Gui:
    case MoxTest::AppKind::Widgets:
        app = std::make_unique<QApplication>(argc, argv);
        QApplication::setAttribute(Qt::AA_Use96Dpi, true);
        break;
    }
    int result = 0;
    {
        // The inner scope destroys the test object before the application object goes.
        std::unique_ptr<QObject> testCase(entry.factory());
        result = QTest::qExec(testCase.get(), argc, argv);
    }
    app.reset();
    return result;
}
