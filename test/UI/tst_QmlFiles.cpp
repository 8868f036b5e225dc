// Every QML file of the program's module tree compiles: a type that does not exist, a missing
// import or a syntax error in any file (also one no view opens yet) fails here. And every QML
// module the program can load at run time is installed: the modules its own files import and,
// transitively, the ones Qt's modules import from their own QML files (a dialog implementation,
// a control style), which only fail when that part is first shown.

#include "MainWindowTestSupport.h"
#include "Viewer3DQmlModule.h"
#include "DeviceSetupQmlModule.h"

#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileSelector>
#include <QtCore/QMap>
#include <QtCore/QQueue>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtQml/QQmlComponent>
#include <QtTest/QTest>

#include <algorithm>

class tst_QmlFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyFileCompiles_data();
    void everyFileCompiles();
    void everyModuleLoadedAtRunTimeIsInstalled();
    void entryFieldsAreTheStationsOwn_data() { everyFileCompiles_data(); }
    void entryFieldsAreTheStationsOwn();
    void layoutRowsAreRepeatedByTheStationsRepeater_data() { everyFileCompiles_data(); }
    void layoutRowsAreRepeatedByTheStationsRepeater();

private:
    struct ModuleDirectory
    {
        QStringList requiredModules;
        QStringList qmlFolders;
    };
    static QStringList importedModules(const QString &text);
    static QList<int> repeatersInLayouts(const QString &text);
    static QStringList qmlFilesIn(const QString &folder);
    ModuleDirectory moduleDirectory(const QString &module) const;
    QString importProblem(const QString &module);
    QQmlApplicationEngine _engine;
};

void tst_QmlFiles::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("tst_QmlFiles"));
    QCoreApplication::setOrganizationName(QStringLiteral("DroviStationTests"));
    // The 3D viewer's module, whose view and tool-strip button the fly view loads by file (the
    // GeoMap module comes with its linked plug-in).
    Viewer3DQmlModule::ensureRegistered();
    DeviceSetupQmlModule::ensureRegistered();
    _engine.addImportPath(QStringLiteral("qrc:/qml"));
    _engine.addImageProvider(QStringLiteral("coloredsvg"), new ColoredSvgImageProvider());
    _engine.addImageProvider(QStringLiteral("MOXImages"), new MOXImageProvider());
}

void tst_QmlFiles::everyFileCompiles_data()
{
    QTest::addColumn<QString>("path");
    QStringList files;
    for (const QString &root : {QStringLiteral(":/qml"), QStringLiteral(":/Custom")}) {
        QDirIterator it(root, {QStringLiteral("*.qml")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            files.append(it.next());
        }
    }
    files.sort();
    QVERIFY(files.size() > 50);
    for (const QString &file : std::as_const(files)) {
        QTest::newRow(qPrintable(file)) << file;
    }
}

void tst_QmlFiles::everyFileCompiles()
{
    QFETCH(QString, path);
    QQmlComponent component(&_engine, QUrl(QStringLiteral("qrc") + path), QQmlComponent::PreferSynchronous);
    QTRY_VERIFY_WITH_TIMEOUT(!component.isLoading(), 30000);
    QVERIFY2(component.isReady(), qPrintable(component.errorString()));
    QVERIFY2(component.errors().isEmpty(), qPrintable(component.errorString()));
}

// A bare Qt Quick TextField is drawn in the style's own colours (white on the dark palette): the
// views use the station's field, which takes the palette. Only the controls module, which builds
// that field, and the control gallery page may name the bare one.
void tst_QmlFiles::entryFieldsAreTheStationsOwn()
{
    QFETCH(QString, path);
    if (path.startsWith(QLatin1String(":/qml/Aerivon/Controls/")) || path.endsWith(QLatin1String("/QmlTest.qml"))) {
        return;
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    static const QRegularExpression bareField(QStringLiteral(R"(^[ \t]*TextField[ \t]*\{)"), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = bareField.match(QString::fromUtf8(file.readAll()));
    QVERIFY2(!match.hasMatch(), qPrintable(QStringLiteral("bare TextField at offset %1").arg(match.capturedStart())));
}

// A bare Repeater in a Qt Quick layout leaves the layout naming rows it has deleted until the
// layout's next polish; a move of the layout in between touches them (a crash). Rows and cells of
// a layout are made by the station's MOXLayoutRepeater, which lets them go cleanly.
void tst_QmlFiles::layoutRowsAreRepeatedByTheStationsRepeater()
{
    QFETCH(QString, path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<int> lines = repeatersInLayouts(QString::fromUtf8(file.readAll()));
    QStringList where;
    for (int line : lines) {
        where.append(QString::number(line));
    }
    QVERIFY2(lines.isEmpty(), qPrintable(QStringLiteral("bare Repeater in a layout at line %1").arg(where.join(QStringLiteral(", ")))));
}

// The lines of the Repeater objects of a QML text whose enclosing object is a ColumnLayout,
// RowLayout or GridLayout. Objects are told from script blocks by the type name before their
// brace; comments and string literals are stepped over.
QList<int> tst_QmlFiles::repeatersInLayouts(const QString &text)
{
    static const QStringList layouts{QStringLiteral("ColumnLayout"), QStringLiteral("RowLayout"), QStringLiteral("GridLayout")};
    QList<int> found;
    QStringList objects; // the type of each open brace, empty for a script block
    int line = 1;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\n')) {
            ++line;
        } else if (c == QLatin1Char('/') && i + 1 < size && text.at(i + 1) == QLatin1Char('/')) {
            while (i + 1 < size && text.at(i + 1) != QLatin1Char('\n')) {
                ++i;
            }
        } else if (c == QLatin1Char('/') && i + 1 < size && text.at(i + 1) == QLatin1Char('*')) {
            for (i += 2; i + 1 < size && !(text.at(i) == QLatin1Char('*') && text.at(i + 1) == QLatin1Char('/')); ++i) {
                line += text.at(i) == QLatin1Char('\n') ? 1 : 0;
            }
            ++i;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char('`')) {
            for (++i; i < size && text.at(i) != c; ++i) {
                if (text.at(i) == QLatin1Char('\\')) {
                    ++i;
                } else if (text.at(i) == QLatin1Char('\n')) {
                    ++line;
                }
            }
        } else if (c == QLatin1Char('{')) {
            qsizetype end = i;
            while (end > 0 && text.at(end - 1).isSpace()) {
                --end;
            }
            qsizetype start = end;
            while (start > 0 && (text.at(start - 1).isLetterOrNumber() || text.at(start - 1) == QLatin1Char('_') || text.at(start - 1) == QLatin1Char('.'))) {
                --start;
            }
            const QString name = text.mid(start, end - start).section(QLatin1Char('.'), -1);
            const bool object = !name.isEmpty() && name.at(0).isUpper();
            if (object && name == QLatin1String("Repeater")) {
                const auto parent = std::find_if(objects.crbegin(), objects.crend(), [](const QString &type) { return !type.isEmpty(); });
                if (parent != objects.crend() && layouts.contains(*parent)) {
                    found.append(line);
                }
            }
            objects.append(object ? name : QString());
        } else if (c == QLatin1Char('}') && !objects.isEmpty()) {
            objects.removeLast();
        }
    }
    return found;
}

// The module names of the "import" statements of a QML or JavaScript text, also of QML source
// built in a string ('import QtQml; QtObject { }').
QStringList tst_QmlFiles::importedModules(const QString &text)
{
    static const QRegularExpression importStatement(QStringLiteral(R"((?:^|['";])[ \t]*import[ \t]+([A-Za-z_]\w*(?:\.\w+)*))"),
                                                    QRegularExpression::MultilineOption);
    // Imports quoted in comments (documentation examples) are not imports.
    static const QRegularExpression comment(QStringLiteral(R"(/\*.*?\*/|//[^\n]*)"),
                                            QRegularExpression::DotMatchesEverythingOption);
    QString code = text;
    code.replace(comment, QStringLiteral(" "));
    QStringList modules;
    QRegularExpressionMatchIterator it = importStatement.globalMatch(code);
    while (it.hasNext()) {
        modules.append(it.next().captured(1));
    }
    return modules;
}

// The QML and JavaScript files of a module's folder and its subfolders (also those of modules it
// keeps inside and loads itself, like a dialog implementation), without file-selector variants
// that this platform and the program's control style never select, and without the property
// sheets of a visual designer.
QStringList tst_QmlFiles::qmlFilesIn(const QString &folder)
{
    static const QStringList activeSelectors = QFileSelector().allSelectors() << QStringLiteral("Basic");
    QStringList files;
    const QDir dir(folder);
    for (const QFileInfo &entry : dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (entry.isDir()) {
            const QString name = entry.fileName();
            const bool unusedVariant = name.startsWith(QLatin1Char('+')) && !activeSelectors.contains(name.mid(1));
            // Property sheets for a visual designer tool, never loaded by a program.
            const bool designerSheets = name == QLatin1String("designer");
            if (!unusedVariant && !designerSheets) {
                files += qmlFilesIn(entry.filePath());
            }
        } else if (entry.suffix() == QLatin1String("qml") || entry.suffix() == QLatin1String("js") || entry.suffix() == QLatin1String("mjs")) {
            files.append(entry.filePath());
        }
    }
    return files;
}

// Where a module's files are (its folder on the import path, and the resource folder its plugin
// prefers) and the modules its qmldir makes it import ("import", "default import", "depends").
// "optional import" names the control styles a program may choose; the program uses the default.
tst_QmlFiles::ModuleDirectory tst_QmlFiles::moduleDirectory(const QString &module) const
{
    ModuleDirectory found;
    const QString relative = QString(module).replace(QLatin1Char('.'), QLatin1Char('/'));
    for (QString root : _engine.importPathList()) {
        if (root.startsWith(QLatin1String("qrc:"))) {
            root = root.mid(3);
        }
        const QString folder = root + QLatin1Char('/') + relative;
        QFile qmldir(folder + QStringLiteral("/qmldir"));
        if (!qmldir.open(QIODevice::ReadOnly | QIODevice::Text)) {
            continue;
        }
        found.qmlFolders.append(folder);
        while (!qmldir.atEnd()) {
            const QStringList words = QString::fromUtf8(qmldir.readLine()).simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (words.size() >= 2 && (words[0] == QLatin1String("import") || words[0] == QLatin1String("depends"))) {
                found.requiredModules.append(words[1]);
            } else if (words.size() >= 3 && words[0] == QLatin1String("default") && words[1] == QLatin1String("import")) {
                found.requiredModules.append(words[2]);
            } else if (words.size() >= 2 && words[0] == QLatin1String("prefer") && words[1].startsWith(QLatin1Char(':'))) {
                found.qmlFolders.append(words[1]);
            }
        }
        break;
    }
    return found;
}

// Empty when `import module` works in the program's engine, else the engine's error.
QString tst_QmlFiles::importProblem(const QString &module)
{
    QQmlComponent component(&_engine);
    component.setData(QStringLiteral("import QtQml\nimport %1\nQtObject { }\n").arg(module).toUtf8(), QUrl());
    return component.isError() ? component.errorString().trimmed() : QString();
}

void tst_QmlFiles::everyModuleLoadedAtRunTimeIsInstalled()
{
    QMap<QString, QString> importedBy; // module -> the first file that imports it
    QQueue<QString> pending;
    const auto addImportsOf = [&](const QString &file) {
        QFile source(file);
        QVERIFY2(source.open(QIODevice::ReadOnly), qPrintable(file));
        for (const QString &module : importedModules(QString::fromUtf8(source.readAll()))) {
            if (!importedBy.contains(module)) {
                importedBy.insert(module, file);
                pending.enqueue(module);
            }
        }
    };
    for (const QString &root : {QStringLiteral(":/qml"), QStringLiteral(":/Custom")}) {
        QDirIterator it(root, {QStringLiteral("*.qml"), QStringLiteral("*.js")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            addImportsOf(it.next());
        }
    }
    // The program's control style, chosen at start.
    importedBy.insert(QStringLiteral("QtQuick.Controls.Basic"), QStringLiteral("the program's control style"));
    pending.enqueue(QStringLiteral("QtQuick.Controls.Basic"));
    QVERIFY(importedBy.contains(QStringLiteral("QtQuick.Dialogs")));

    QStringList missing;
    QSet<QString> scannedFolders;
    while (!pending.isEmpty()) {
        const QString module = pending.dequeue();
        const QString problem = importProblem(module);
        if (!problem.isEmpty()) {
            missing.append(QStringLiteral("%1 (imported by %2): %3").arg(module, importedBy.value(module), problem));
            continue;
        }
        // The import loaded the module's plugin, so the resources it prefers are there now.
        const ModuleDirectory directory = moduleDirectory(module);
        for (const QString &required : directory.requiredModules) {
            if (!importedBy.contains(required)) {
                importedBy.insert(required, module + QStringLiteral("'s qmldir"));
                pending.enqueue(required);
            }
        }
        for (const QString &folder : directory.qmlFolders) {
            if (!scannedFolders.contains(folder)) {
                scannedFolders.insert(folder);
                for (const QString &file : qmlFilesIn(folder)) {
                    addImportsOf(file);
                }
            }
        }
    }
    // Qt's file dialog implementation is among what was followed.
    QVERIFY2(importedBy.contains(QStringLiteral("Qt.labs.folderlistmodel")), qPrintable(importedBy.keys().join(QLatin1Char(' '))));
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("not installed (tools/install-deps.sh installs them):\n") + missing.join(QLatin1Char('\n'))));
}

QTEST_MAIN(tst_QmlFiles)
#include "tst_QmlFiles.moc"
