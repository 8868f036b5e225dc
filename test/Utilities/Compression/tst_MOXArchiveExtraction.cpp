// Archive extraction against archives made by the real tools, hostile archives made by
// make_hostile_archives.py, atomic extraction, limits, cancel and named entries.

#include "CompressionTestSupport.h"
#include "MOXCompression.h"
#include "MOXlibarchive.h"

#include <QtCore/QDirIterator>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <sys/stat.h>

namespace CTS = CompressionTestSupport;

// Qt Test runs initTestCase first and then the other slots in the order declared. The first one
// builds the reference tree and the archives, which the tests only read; each test writes to paths
// of its own from freshDir, so tests and data rows don't affect one another. The usual check is to
// extract and then let diffTrees compare the output with the reference tree, links included.
class tst_MOXArchiveExtraction : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void realArchives_data();
    void realArchives();
    void atomicReplacesExistingOutput();
    void damagedArchiveFailsAndKeepsOldOutput_data();
    void damagedArchiveFailsAndKeepsOldOutput();
    void atomicEdgeCases();
    void hostileArchives_data();
    void hostileArchives();
    void hardLinkNeverResolvesAgainstWorkingDirectory();
    void sizeLimitAndCancelRollBack();
    void namedEntries();
    void listingStatsAndValidation();
    void formatHintSkipsDetection();
    void declaredSizeBeyondFreeSpaceIsRefused();

private:
    QString archive(const QString &name) const { return _dir.filePath("archives/" + name); }
    QString hostile(const QString &name) const { return _dir.filePath("hostile/" + name); }
    QString freshDir(const QString &name);
    static QStringList leftovers(const QString &parent);

    // Holds every fixture and output of the run, and is removed with its contents when the test
    // object is destroyed.
    QTemporaryDir _dir;
    // The sample tree from which the archives are packed and against which extracted trees are
    // compared. Changing it during a test would break the later comparisons.
    QString _src;
    // Counts up over the whole run and is never reset, so two data rows asking for the same name
    // still get different folders.
    int _counter = 0;
};

// If a check fails in here, Qt Test runs none of the test functions, so a missing command-line
// tool shows up as one failure with that tool's output.
void tst_MOXArchiveExtraction::initTestCase()
{
    QVERIFY(_dir.isValid());
    _src = _dir.filePath("src");
    QVERIFY(CTS::makeSampleTree(_src));
    QVERIFY(QDir().mkpath(_dir.filePath("archives")));

    const QString a = _dir.filePath("archives");
    // Everything is packed from inside the source folder, so entry names are relative to it. The
    // tar archives store them with a leading "./" and the zip archive without, which matters when
    // entries are asked for by name. The flags -y for zip and -snl for 7z store symbolic links as
    // links; without them the link would be packed as a file and the tree comparison would fail.
    // The last command reads its list of names from /dev/null and so makes an archive with no
    // entries.
    const QStringList commands = {
        QString("tar -cf '%1/tree.tar' -C '%2' .").arg(a, _src),
        QString("tar -czf '%1/tree.tar.gz' -C '%2' .").arg(a, _src),
        QString("tar -cJf '%1/tree.tar.xz' -C '%2' .").arg(a, _src),
        QString("tar --zstd -cf '%1/tree.tar.zst' -C '%2' .").arg(a, _src),
        QString("tar -cjf '%1/tree.tar.bz2' -C '%2' .").arg(a, _src),
        QString("tar -I lz4 -cf '%1/tree.tar.lz4' -C '%2' .").arg(a, _src),
        QString("cd '%2' && zip -qry '%1/tree.zip' .").arg(a, _src),
        QString("cd '%2' && 7z a -snl -bd '%1/tree.7z' . >/dev/null").arg(a, _src),
        QString("tar -cf '%1/empty.tar' -T /dev/null").arg(a),
    };
    for (const QString &command : commands) {
        const CTS::RunResult result = CTS::shell(command);
        QVERIFY2(result.ok, result.output.constData());
    }

    // MOX_TEST_SOURCE_DIR must point to the root of the source tree. If it is unset, the path
    // starts at "/test", python3 finds no script and the setup fails.
    const QString script = qEnvironmentVariable("MOX_TEST_SOURCE_DIR") + "/test/Utilities/Compression/make_hostile_archives.py";
    const CTS::RunResult result = CTS::shell(QString("python3 '%1' '%2'").arg(script, _dir.filePath("hostile")));
    QVERIFY2(result.ok, result.output.constData());
}

// Creates the folder above the returned path but not the path itself, so the caller can use it for
// a file, for a folder or as an output that must not exist yet. For example, the first call with
// "out" returns ".../work1/out" with only work1 on disk.
QString tst_MOXArchiveExtraction::freshDir(const QString &name)
{
    const QString path = _dir.filePath(QString("work%1/%2").arg(++_counter).arg(name));
    QDir().mkpath(QFileInfo(path).path());
    return path;
}

// Finds staging and backup items directly inside the given folder, which is why callers pass the
// parent of the output. Hidden adds names starting with a dot, and System adds broken links and
// special files, so such remains are found too.
QStringList tst_MOXArchiveExtraction::leftovers(const QString &parent)
{
    return QDir(parent).entryList({"*.mox_stage_*", "*.mox_backup_*"}, QDir::AllEntries | QDir::Hidden | QDir::System);
}

void tst_MOXArchiveExtraction::realArchives_data()
{
    QTest::addColumn<QString>("name");
    // The enum travels through the table as an int, which needs no metatype registration; the test
    // casts the detected format the same way.
    QTest::addColumn<int>("format");
    QTest::newRow("tar") << "tree.tar" << int(MOXCompression::Tar);
    QTest::newRow("tar.gz") << "tree.tar.gz" << int(MOXCompression::TarGz);
    QTest::newRow("tar.xz") << "tree.tar.xz" << int(MOXCompression::TarXz);
    QTest::newRow("tar.zst") << "tree.tar.zst" << int(MOXCompression::TarZstd);
    QTest::newRow("tar.bz2") << "tree.tar.bz2" << int(MOXCompression::TarBz2);
    QTest::newRow("tar.lz4") << "tree.tar.lz4" << int(MOXCompression::TarLz4);
    QTest::newRow("zip") << "tree.zip" << int(MOXCompression::Zip);
    QTest::newRow("7z") << "tree.7z" << int(MOXCompression::SevenZip);
}

void tst_MOXArchiveExtraction::realArchives()
{
    QFETCH(QString, name);
    QFETCH(int, format);
    QCOMPARE(int(MOXCompression::detectFormat(archive(name))), format);

    const QString out = freshDir("out");
    qint64 lastProgress = -1;
    qint64 lastTotal = 0;
    // Returning true lets the extraction go on. The cancel test below returns false instead.
    const auto progress = [&](qint64 done, qint64 total) {
        lastProgress = done;
        lastTotal = total;
        return true;
    };
    QVERIFY(MOXCompression::extractArchive(archive(name), out, MOXCompression::Auto, progress));
    QCOMPARE(MOXCompression::lastError(), MOXCompression::None);
    // An empty report means the same names, contents and link targets on both sides. It says
    // nothing about permissions, which are checked separately.
    const QByteArray diff = CTS::diffTrees(_src, out);
    QVERIFY2(diff.isEmpty(), diff.constData());

    // Progress counts source bytes against the archive's size.
    QCOMPARE(lastTotal, QFileInfo(archive(name)).size());
    QVERIFY(lastProgress > 0 && lastProgress <= lastTotal);

    // Permissions come from the program, not the archive (the source had 0777).
    QCOMPARE(QFileInfo(out + "/top.txt").permissions() & 0x7777, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup | QFile::ReadOther);
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(out + "/top.txt").constData(), &st), 0);
    // The octal mask 07777 cuts off the file type but keeps the setuid, setgid and sticky bits, so
    // the comparison also fails if one of those is set.
    QCOMPARE(st.st_mode & 07777, mode_t(0644));
    QCOMPARE(::stat(QFile::encodeName(out + "/sub").constData(), &st), 0);
    // Folders get the execute bits as well, since they can't be entered without them.
    QCOMPARE(st.st_mode & 07777, mode_t(0755));

    const MOXCompression::ArchiveStats stats = MOXlibarchive::getArchiveStats(archive(name));
    QVERIFY(!stats.readError);
    // Only the last part of the name is compared, because the stored name may be "./big.bin" or
    // "big.bin" depending on the tool.
    QCOMPARE(stats.largestFileName.section('/', -1), QStringLiteral("big.bin"));
    QCOMPARE(stats.largestFileSize, qint64(300 * 1024 + 7));
    QVERIFY(MOXlibarchive::validateArchive(archive(name)));
}

void tst_MOXArchiveExtraction::atomicReplacesExistingOutput()
{
    const QString out = freshDir("out");
    // The archive has no old.txt, so the comparison passes only if the old folder is replaced as a
    // whole. A merge would leave this file behind and diff would report it.
    QVERIFY(CTS::writeFile(out + "/old.txt", "old"));
    QVERIFY(CTS::writeFile(out + "/top.txt", "older top"));
    QVERIFY(MOXCompression::extractArchiveAtomic(archive("tree.tar.zst"), out));
    const QByteArray diff = CTS::diffTrees(_src, out);
    QVERIFY2(diff.isEmpty(), diff.constData());
    QVERIFY(leftovers(QFileInfo(out).path()).isEmpty());

    // Into a directory that does not exist yet, below parents that do not exist either.
    const QString fresh = freshDir("a/b/new");
    QVERIFY(MOXCompression::extractArchiveAtomic(archive("tree.zip"), fresh));
    QVERIFY(CTS::diffTrees(_src, fresh).isEmpty());
}

void tst_MOXArchiveExtraction::damagedArchiveFailsAndKeepsOldOutput_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("tar.gz cut in data") << "truncated_data.tar.gz";
    QTest::newRow("tar cut in data") << "truncated_data.tar";
    QTest::newRow("tar cut in header") << "truncated_header.tar";
    QTest::newRow("zip with damaged data") << "corrupt_data.zip";
}

void tst_MOXArchiveExtraction::damagedArchiveFailsAndKeepsOldOutput()
{
    QFETCH(QString, name);
    const QString out = freshDir("out");
    QVERIFY(CTS::writeFile(out + "/precious.txt", "keep me"));
    // The copy is taken before the extraction and is the yardstick afterwards. Its path must not
    // exist yet, or cp would put the copy inside that folder instead of creating it under this
    // name.
    const QString copy = freshDir("copy");
    QVERIFY(CTS::shell(QString("cp -a '%1' '%2'").arg(out, copy)).ok);

    QVERIFY(!MOXCompression::extractArchiveAtomic(hostile(name), out));
    // The atomic call reports damage as IOError, unlike the listing, which reports a header it
    // can't read as CorruptArchive.
    QCOMPARE(MOXCompression::lastError(), MOXCompression::IOError);
    QCOMPARE(MOXCompression::lastErrorString(), "Failed to atomically extract archive: " + hostile(name));
    QVERIFY(CTS::diffTrees(copy, out).isEmpty());
    QVERIFY(leftovers(QFileInfo(out).path()).isEmpty());

    // Plain extraction reports the damage as a failure too.
    QVERIFY(!MOXCompression::extractArchive(hostile(name), freshDir("plain")));
    QVERIFY(!MOXlibarchive::validateArchive(hostile(name)));
}

void tst_MOXArchiveExtraction::atomicEdgeCases()
{
    // Here the output path is an existing regular file. The atomic call must refuse it and leave
    // its content alone.
    const QString file = freshDir("regular");
    QVERIFY(CTS::writeFile(file, "x"));
    QVERIFY(!MOXCompression::extractArchiveAtomic(archive("tree.tar"), file));
    QCOMPARE(CTS::readFile(file), QByteArray("x"));
    QVERIFY(leftovers(QFileInfo(file).path()).isEmpty());

    // An archive without entries: atomic refuses it, plain extraction writes nothing.
    const QString emptyOut = freshDir("emptyout");
    // The atomic call comes first because the check after it needs a path that nothing has created
    // yet.
    QVERIFY(!MOXCompression::extractArchiveAtomic(archive("empty.tar"), emptyOut));
    QVERIFY(!QFileInfo::exists(emptyOut));
    QVERIFY(MOXCompression::extractArchive(archive("empty.tar"), emptyOut));
    // QDir::isEmpty is also true for a folder that doesn't exist, so this holds whether or not the
    // extraction creates the output folder.
    QVERIFY(QDir(emptyOut).isEmpty());
}

void tst_MOXArchiveExtraction::hostileArchives_data()
{
    QTest::addColumn<QString>("name");
    // True means the extraction as a whole succeeds even though some entries are refused: those
    // are left out and the rest is still written. Only the last row expects the whole call to
    // fail.
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");

    QTest::newRow("traversal.tar") << "traversal.tar" << true << QStringList{"good.txt", "inside.txt"}
                                   << QStringList{"evil.txt", "sub"};
    QTest::newRow("traversal.zip") << "traversal.zip" << true << QStringList{"good.txt"} << QStringList{};
    QTest::newRow("symlinks.tar") << "symlinks.tar" << true << QStringList{"good.txt", "a/sibling", "dirlink"}
                                  << QStringList{"abs_link", "a/b/escape"};
    QTest::newRow("symlink_chain.tar") << "symlink_chain.tar" << true << QStringList{"good.txt", "a/up"}
                                       << QStringList{"esc"};
    QTest::newRow("hardlinks.tar") << "hardlinks.tar" << true << QStringList{"good.txt", "h_good"}
                                   << QStringList{"h_dotdot", "h_abs"};
    QTest::newRow("hardlink_to_symlink.tar") << "hardlink_to_symlink.tar" << true << QStringList{"good.txt", "a/up", "h_good"}
                                             << QStringList{"esc", "h_esc", "h_up"};
    QTest::newRow("modes.tar") << "modes.tar" << true << QStringList{"good.txt", "open_dir/run.sh"}
                               << QStringList{"null_device", "a_fifo"};
    QTest::newRow("huge_declared.tar") << "huge_declared.tar" << false << QStringList{} << QStringList{"huge.bin"};
}

void tst_MOXArchiveExtraction::hostileArchives()
{
    QFETCH(QString, name);
    QFETCH(bool, ok);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);

    // The output sits two levels below a fence directory: anything written beside it escaped.
    const QString fence = freshDir("fence");
    const QString out = fence + "/level/out";
    QVERIFY(QDir().mkpath(out));
    QCOMPARE(MOXCompression::extractArchive(hostile(name), out), ok);

    for (const QString &path : present) {
        const QFileInfo info(out + "/" + path);
        // QFileInfo::exists follows links and is false for one whose target is missing, so
        // isSymLink has to be asked as well. The absence check needs both for the same reason: a
        // dangling link would otherwise pass as absent.
        QVERIFY2(info.exists() || info.isSymLink(), qPrintable(path));
    }
    for (const QString &path : absent) {
        const QFileInfo info(out + "/" + path);
        QVERIFY2(!info.exists() && !info.isSymLink(), qPrintable(path));
    }
    QCOMPARE(QDir(fence).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"level"});
    QCOMPARE(QDir(fence + "/level").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"out"});
    // These two paths lie beside the archives, outside the fence, so the listings above wouldn't
    // notice a file written there.
    QVERIFY(!QFileInfo::exists(hostile("absolute_evil.txt")));
    QVERIFY(!QFileInfo::exists(hostile("zip_absolute_evil.txt")));

    // No symbolic link left in the output leads outside it on disk.
    QDirIterator it(out, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    // The temporary folder's own path may contain links, which realpath resolves, so the output
    // path has to be resolved as well before the two are compared.
    const QString canonicalOut = QFileInfo(out).canonicalFilePath();
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        if (info.isSymLink()) {
            // The -m option resolves paths whose parts don't exist, so dangling links are checked
            // by where they would lead.
            const CTS::RunResult real = CTS::shell(QString("realpath -m '%1'").arg(info.filePath()));
            QVERIFY(real.ok);
            const QString target = QString::fromUtf8(real.output).trimmed();
            // The added slash keeps a neighbour with the same beginning from matching: ".../out2"
            // starts with ".../out" but not with ".../out/".
            QVERIFY2(target == canonicalOut || target.startsWith(canonicalOut + "/"), qPrintable(info.filePath() + " -> " + target));
        }
    }

    if (name == "hardlinks.tar") {
        struct stat a {}, b {};
        QCOMPARE(::stat(QFile::encodeName(out + "/good.txt").constData(), &a), 0);
        QCOMPARE(::stat(QFile::encodeName(out + "/h_good").constData(), &b), 0);
        // The same inode number means both names are one file, not two files with equal content.
        QCOMPARE(a.st_ino, b.st_ino);
    }
    if (name == "modes.tar") {
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(out + "/open_dir").constData(), &st), 0);
        QCOMPARE(st.st_mode & 07777, mode_t(0755));
        QCOMPARE(::stat(QFile::encodeName(out + "/open_dir/run.sh").constData(), &st), 0);
        // Even a script loses its execute bit: files come out as 0644 and folders as 0755,
        // whatever mode the archive asks for.
        QCOMPARE(st.st_mode & 07777, mode_t(0644));
    }
    if (name == "symlinks.tar") {
        // Nothing was written through the allowed link either.
        QCOMPARE(QFileInfo(out + "/a/sibling").symLinkTarget(), QFileInfo(out + "/good.txt").absoluteFilePath());
    }
}

void tst_MOXArchiveExtraction::hardLinkNeverResolvesAgainstWorkingDirectory()
{
    const QString cwd = freshDir("cwd");
    QVERIFY(CTS::writeFile(cwd + "/cwd_secret.txt", "secret"));
    const QString previous = QDir::currentPath();
    // The link() call resolves a relative target against the working directory, so a file placed
    // there could end up linked into the output. The working directory is process-wide, so the
    // result is kept in a variable and the old directory restored before the next check, which may
    // return early.
    QVERIFY(QDir::setCurrent(cwd));
    const QString out = freshDir("out");
    const bool ok = MOXCompression::extractArchive(hostile("hardlink_cwd.tar"), out);
    QDir::setCurrent(previous);
    // The link names no entry of the archive, so the archive is broken; either way the
    // secret must not appear in the output.
    QVERIFY(!ok);
    // readFile returns an empty array for a missing file, so this passes both when nothing was
    // created and when the content differs.
    QVERIFY(CTS::readFile(out + "/stolen") != QByteArray("secret"));
    QCOMPARE(CTS::readFile(cwd + "/cwd_secret.txt"), QByteArray("secret"));
}

void tst_MOXArchiveExtraction::sizeLimitAndCancelRollBack()
{
    const QString tree = freshDir("limit_src");
    QVERIFY(CTS::writeFile(tree + "/keep/existing.txt", "x"));
    // Together with the one byte of existing.txt this makes 151 bytes of content: over the limit
    // of 100 used first and exactly at the 151 used further down.
    QVERIFY(CTS::writeFile(tree + "/newdir/inner/file150.bin", QByteArray(150, 'a')));
    const QString tarPath = freshDir("limit.tar");
    QVERIFY(CTS::shell(QString("tar -cf '%1' -C '%2' keep newdir").arg(tarPath, tree)).ok);

    const QString out = freshDir("out");
    QVERIFY(CTS::writeFile(out + "/keep/mine.txt", "mine"));
    QVERIFY(!MOXCompression::extractArchive(tarPath, out, MOXCompression::Auto, MOXCompression::ProgressCallback(), 100));
    // The rollback takes away only what this extraction made. The folder "newdir" goes, while
    // "keep" was there before and stays with the user's own file.
    QVERIFY(!QFileInfo::exists(out + "/newdir"));
    QCOMPARE(CTS::readFile(out + "/keep/mine.txt"), QByteArray("mine"));
    QVERIFY(QFileInfo::exists(out + "/keep"));

    // Exactly at the limit passes.
    QVERIFY(MOXCompression::extractArchive(tarPath, freshDir("exact"), MOXCompression::Auto, MOXCompression::ProgressCallback(), 151));

    // Cancelling after the first block removes everything this extraction made.
    const QString cancelOut = freshDir("cancel");
    QVERIFY(CTS::writeFile(cancelOut + "/before.txt", "before"));
    int calls = 0;
    const auto cancelAtOnce = [&calls](qint64, qint64) { ++calls; return false; };
    QVERIFY(!MOXCompression::extractArchive(archive("tree.tar.gz"), cancelOut, MOXCompression::Auto, cancelAtOnce));
    // Exactly one call shows that a false return stops the work at once and that progress isn't
    // reported again during the cleanup.
    QCOMPARE(calls, 1);
    QCOMPARE(QDir(cancelOut).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"before.txt"});
}

void tst_MOXArchiveExtraction::namedEntries()
{
    const QString out = freshDir("named");
    // Neither the output folder nor "x" exists yet, so extractFile has to create the missing
    // parents. The entry goes to exactly the path given, under a new name.
    QVERIFY(MOXCompression::extractFile(archive("tree.zip"), "sub/file10.txt", out + "/x/ten.txt"));
    QCOMPARE(CTS::readFile(out + "/x/ten.txt"), QByteArray("10"));
    // Tar entries were stored with a leading "./", and the name has to be given as stored.
    QVERIFY(MOXCompression::extractFile(archive("tree.tar"), "./big.bin", out + "/big.bin"));
    QCOMPARE(CTS::readFile(out + "/big.bin"), CTS::readFile(_src + "/big.bin"));

    // Default output: the base name in the working directory.
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(out));
    QVERIFY(MOXCompression::extractFile(archive("tree.zip"), "sub/deeper/note.txt"));
    QDir::setCurrent(previous);
    QCOMPARE(CTS::readFile(out + "/note.txt"), QByteArray("deep note\n"));

    // Names match exactly.
    QVERIFY(!MOXCompression::extractFile(archive("tree.zip"), "sub/FILE10.txt", out + "/no.txt"));
    QVERIFY(!QFileInfo::exists(out + "/no.txt"));
    // A link entry is not a file to extract.
    QVERIFY(!MOXCompression::extractFile(hostile("symlinks.tar"), "a/sibling", out + "/sibling"));
    // A climbing name is refused even when asked for by name.
    QVERIFY(!MOXCompression::extractFile(hostile("traversal.tar"), "../evil.txt", out + "/evil.txt"));

    const QString several = freshDir("several");
    // One missing name makes the call return false, yet the entries that were found are still
    // written, so a false result doesn't mean an empty output folder.
    QVERIFY(!MOXCompression::extractFiles(archive("tree.zip"), {"top.txt", "missing.txt"}, several));
    QCOMPARE(CTS::readFile(several + "/top.txt"), QByteArray("hello\n"));
    QVERIFY(MOXCompression::extractFiles(archive("tree.zip"), {"sub/file1.txt", "sub/deeper/note.txt"}, several));
    // Unlike extractFile, extractFiles keeps the stored folders below the output directory.
    QCOMPARE(CTS::readFile(several + "/sub/deeper/note.txt"), QByteArray("deep note\n"));

    // The same safety rules as a full extraction: the climbing entry is refused.
    const QString fence = freshDir("fence");
    QVERIFY(QDir().mkpath(fence + "/out"));
    // The call fails because one requested entry is refused, but good.txt is still extracted, as
    // with a missing name.
    QVERIFY(!MOXCompression::extractFiles(hostile("traversal.tar"), {"../evil.txt", "good.txt"}, fence + "/out"));
    QVERIFY(!QFileInfo::exists(fence + "/evil.txt"));
    QVERIFY(QFileInfo::exists(fence + "/out/good.txt"));

    // An empty list succeeds without the archive being needed: this path doesn't exist.
    QVERIFY(MOXCompression::extractFiles("/no/such/archive.zip", {}, several));
}

void tst_MOXArchiveExtraction::listingStatsAndValidation()
{
    const QString tree = freshDir("sort_src");
    QVERIFY(CTS::writeFile(tree + "/file10.txt", "") && CTS::writeFile(tree + "/File2.txt", "")
            && CTS::writeFile(tree + "/file1.txt", ""));
    const QString tarPath = freshDir("sort.tar");
    // The files are packed in the reverse of the expected order, so a listing in stored order
    // would fail.
    QVERIFY(CTS::shell(QString("tar -cf '%1' -C '%2' file10.txt File2.txt file1.txt").arg(tarPath, tree)).ok);

    const QList<MOXCompression::ArchiveEntry> entries = MOXCompression::listArchiveEntries(tarPath);
    QCOMPARE(entries.size(), 3);
    // The order ignores case and compares digits as numbers: 1, 2, 10. Plain character order would
    // put "File2.txt" first, because capitals sort before small letters, and "file10.txt" ahead of
    // any "file2.txt".
    QCOMPARE(entries[0].name, "file1.txt");
    QCOMPARE(entries[1].name, "File2.txt");
    QCOMPARE(entries[2].name, "file10.txt");
    QVERIFY(entries[0].modified.isValid());

    const MOXCompression::ArchiveStats stats = MOXlibarchive::getArchiveStats(tarPath);
    QCOMPARE(stats.fileCount, 3);
    QCOMPARE(stats.largestFileSize, 0);
    // All three files are empty. A file of 0 bytes never becomes the largest one, so no name is
    // set.
    QVERIFY(stats.largestFileName.isEmpty());

    // A header that cannot be read is a failure, not the end of the listing.
    QVERIFY(MOXCompression::listArchiveEntries(hostile("truncated_header.tar")).isEmpty());
    // An empty list alone could also mean an archive without entries, so callers need lastError to
    // tell a failure from that.
    QCOMPARE(MOXCompression::lastError(), MOXCompression::CorruptArchive);
    QVERIFY(MOXlibarchive::getArchiveStats(hostile("truncated_header.tar")).readError);

    QVERIFY(MOXCompression::listArchiveEntries(_dir.filePath("nothing.zip")).isEmpty());
    QCOMPARE(MOXCompression::lastError(), MOXCompression::FileNotFound);
}

void tst_MOXArchiveExtraction::formatHintSkipsDetection()
{
    // The suffix ".bin" doesn't name an archive format, so the format comes from the explicit Zip
    // argument below.
    const QString data = freshDir("data.bin");
    QVERIFY(QFile::copy(archive("tree.zip"), data));
    const QString out = freshDir("hinted");
    QVERIFY(MOXCompression::extractArchive(data, out, MOXCompression::Zip));
    QVERIFY(CTS::diffTrees(_src, out).isEmpty());

    const qint64 blockSize = MOXlibarchive::readBlockSize(data);
    // The accepted range is 16 KiB to 128 KiB, both ends included.
    QVERIFY(blockSize >= 16384 && blockSize <= 131072);
}

void tst_MOXArchiveExtraction::declaredSizeBeyondFreeSpaceIsRefused()
{
    // A well-formed sparse archive whose one entry declares 1 TiB: the free-space check refuses
    // it before anything is written.
    const QString work = freshDir("sparse");
    QVERIFY(QDir().mkpath(work));
    // The truncate command makes a file of 1 TiB that takes up almost no disk space, and tar -S
    // stores only its map of holes, so the archive stays below the 1 MiB checked next. The refusal
    // counts on the temporary folder's disk having less than 1 TiB free.
    const CTS::RunResult made = CTS::shell(QString("cd '%1' && truncate -s 1T huge.sparse && printf x > small.txt && "
                                                   "tar -cSf sparse.tar small.txt huge.sparse && rm huge.sparse").arg(work));
    QVERIFY2(made.ok, made.output.constData());
    QVERIFY(QFileInfo(work + "/sparse.tar").size() < 1024 * 1024);
    // The shift binds tighter than the "|", so this is 1099511627776 + 1 = 1099511627777: the
    // sparse file plus the one byte of small.txt.
    QCOMPARE(MOXlibarchive::getArchiveStats(work + "/sparse.tar").totalUncompressedSize, qint64(1) << 40 | 1);

    const QString out = work + "/out";
    // Each ignoreMessage call covers one message and makes the test fail if that message never
    // comes, so it also proves the reason for the refusal. That is why it is repeated before the
    // atomic call.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Insufficient disk space:"));
    QVERIFY(!MOXCompression::extractArchive(work + "/sparse.tar", out));
    // The entry small.txt comes first in the archive and would easily fit, so its absence shows
    // that the sizes are added up before any writing starts.
    QVERIFY(QDir(out).isEmpty());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Insufficient disk space:"));
    QVERIFY(!MOXCompression::extractArchiveAtomic(work + "/sparse.tar", out));
    QVERIFY(leftovers(work).isEmpty());
}

QTEST_GUILESS_MAIN(tst_MOXArchiveExtraction)
#include "tst_MOXArchiveExtraction.moc"
