#pragma once

// Helpers for the compression tests: running the real command-line tools that make the
// fixtures, building a sample tree, and comparing trees with diff -r.

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace CompressionTestSupport {

struct RunResult
{
    bool ok = false;
    QByteArray output;
};

// Runs a shell command line in a UTF-8 locale; ok when it exits with 0.
inline RunResult shell(const QString &command, const QString &workDir = QString(), int timeoutMs = 120000)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", "C.UTF-8");
    process.setProcessEnvironment(env);
    if (!workDir.isEmpty()) {
        process.setWorkingDirectory(workDir);
    }
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start("bash", {"-c", command});
    RunResult result;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        result.output = "timed out: " + command.toUtf8();
        return result;
    }
    result.output = process.readAll();
    result.ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!result.ok) {
        result.output.prepend(("command failed: " + command + "\n").toUtf8());
    }
    return result;
}

inline QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QByteArray data(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (char &c : data) {
        c = static_cast<char>(generator.bounded(256));
    }
    return data;
}

inline bool writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A tree with nested folders, an empty file and folder, a file spanning several data blocks,
// numbered names, a non-ASCII name and a relative link; files and folders are world-writable
// so the tests can see that extraction does not keep those permissions.
inline bool makeSampleTree(const QString &root)
{
    bool ok = writeFile(root + "/top.txt", "hello\n")
        && writeFile(root + "/empty.dat", QByteArray())
        && writeFile(root + "/big.bin", randomBytes(300 * 1024 + 7, 7))
        && writeFile(root + "/sub/deeper/note.txt", "deep note\n")
        && writeFile(root + "/sub/file1.txt", "1") && writeFile(root + "/sub/File2.txt", "2")
        && writeFile(root + "/sub/file10.txt", "10")
        && writeFile(root + QString::fromUtf8("/\xc3\xbcn\xc3\xafc\xc3\xb6" "de name.txt"), "unicode\n")
        && QDir().mkpath(root + "/emptydir");
    ok = ok && QFile::link("../top.txt", root + "/sub/link_to_top");
    ok = ok && shell("chmod 0777 top.txt sub big.bin", root).ok;
    return ok;
}

// Empty when the trees are equal, else diff's report.
inline QByteArray diffTrees(const QString &a, const QString &b)
{
    const RunResult result = shell(QStringLiteral("diff -r --no-dereference '%1' '%2'").arg(a, b));
    return result.ok ? QByteArray() : result.output;
}

} // namespace CompressionTestSupport
