/*
 * Exercises the helpers for start-up and thread tuning without a GUI application: the
 * single-instance lock, graphics settings taken from the environment, allocator and huge page
 * tuning, thread niceness and time slices. Rules about text run as data tables, where a slot
 * ending in _data feeds the slot of the same name. Per-thread settings are changed on threads made
 * for the purpose, which store their results in locals that are compared after the join.
 * Environment and allocator belong to the whole process and Qt Test runs the slots in declaration
 * order, so what one test leaves set is there for the later ones.
 */
#include <QtCore/QCryptographicHash>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

#include <sched.h>
#include <sys/resource.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "BackgroundThreadPriority.h"
#include "GraphicsSetup.h"
#include "HugePageHeap.h"
#include "MOXPlatform.h"
#include "MemoryAllocatorTuning.h"
#include "PromptThreadScheduling.h"
#include "RunGuard.h"

class tst_Platform : public QObject
{
    Q_OBJECT

private slots:
    void runGuardName();
    void runGuardLocksOncePerUser();
    void parseHexUInt_data();
    void parseHexUInt();
    void envFlag();
    void forcedAdapter_data();
    void forcedAdapter();
    void pipelineCache();
    void openGlProbeOnlyForOpenGlWindows_data();
    void openGlProbeOnlyForOpenGlWindows();
    void frameSizedBlocksAreReused();
    void smallBlocksFreedAtOnce();
    void hugePageTunables_data();
    void hugePageTunables();
    void kernelHugePageSetting_data();
    void kernelHugePageSetting();
    void backgroundThreadGivesWay();
    void promptThreadTakesShortTurns_data();
    void promptThreadTakesShortTurns();
    void softwareRasterizerNames_data();
    void softwareRasterizerNames();
};

// Pins the key and the file name made from it: the SHA-1 of the key plus "_lock", as 40
// hexadecimal digits. Programs that derive different names would not see each other's lock.
void tst_Platform::runGuardName()
{
    const QString key = Platform::runGuardKey();
    QCOMPARE(key, QStringLiteral("DroviStation RunGuardKey"));
    const QString name = RunGuard::lockFileName(key);
    const QByteArray digest = QCryptographicHash::hash("DroviStation RunGuardKey_lock", QCryptographicHash::Sha1).toHex();
    QCOMPARE(name, QStringLiteral("mox-") + QString::fromLatin1(digest) + QStringLiteral(".lock"));
    QCOMPARE(digest.size(), 40);
}

void tst_Platform::runGuardLocksOncePerUser()
{
    QTemporaryDir runtime;
    // A directory of its own keeps the test away from the lock of a program that is running.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    // The XDG rules want a runtime directory that its owner alone can enter.
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(RunGuard::lockDir(), runtime.path());
    {
        // The inner scope ends the life of these guards, so the release can be checked after it.
        RunGuard first(QStringLiteral("tst key"));
        QVERIFY(first.tryAcquire());
        QVERIFY(first.tryAcquire()); // already held by this object
        QVERIFY(QFile::exists(first.lockFilePath()));
        // The lock belongs to the object and not to the process: a second guard with the same key
        // is refused even here.
        RunGuard second(QStringLiteral("tst key"));
        QVERIFY(!second.tryAcquire());
        // Another key gives another file name, so the two locks do not meet.
        RunGuard other(QStringLiteral("another key"));
        QVERIFY(other.tryAcquire());
    }
    // Released and removed at the end of its owner.
    QVERIFY(!QFile::exists(runtime.path() + "/" + RunGuard::lockFileName(QStringLiteral("tst key"))));

    // A lock left by a process that no longer runs is taken over.
    const QString stalePath = runtime.path() + "/" + RunGuard::lockFileName(QStringLiteral("stale key"));
    {
        QFile stale(stalePath);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        // Process id, program and host, one per line, as QLockFile writes them. The id is above
        // the highest that Linux hands out (4194304), so no such process can run. The host has to
        // be this one, because an id says nothing about processes on another machine.
        stale.write("999999999\nDroviStation\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    }
    RunGuard takeover(QStringLiteral("stale key"));
    QVERIFY(takeover.tryAcquire());
}

void tst_Platform::parseHexUInt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<quint32>("value");
    QTest::newRow("plain") << "1a2b" << true << quint32(0x1a2b);
    QTest::newRow("prefix upper") << "0X1A2B" << true << quint32(0x1a2b);
    // Blanks around the number are accepted, and zero is a proper value, so failure has to be told
    // by an empty result and not by 0.
    QTest::newRow("prefix, blanks") << " 0x0 " << true << quint32(0);
    QTest::newRow("max") << "ffffffff" << true << quint32(0xffffffffu);
    // One more than the row before, 2 to the power of 32: it needs 33 bits and must be refused,
    // not cut down to 0.
    QTest::newRow("too big") << "100000000" << false << quint32(0);
    QTest::newRow("empty") << "" << false << quint32(0);
    // Without the prefix no digit is left, which counts as the empty text does.
    QTest::newRow("only prefix") << "0x" << false << quint32(0);
    QTest::newRow("not hex") << "xyz" << false << quint32(0);
}

void tst_Platform::parseHexUInt()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(quint32, value);
    const auto parsed = GraphicsSetup::parseHexUInt(text);
    QCOMPARE(parsed.has_value(), ok);
    // A refused text has no value to compare, and reading an empty optional is undefined. The
    // value column of those rows is a filler.
    if (ok) {
        QCOMPARE(*parsed, value);
    }
}

void tst_Platform::envFlag()
{
    qunsetenv("MOX_TST_FLAG");
    QVERIFY(!GraphicsSetup::envFlagEnabled("MOX_TST_FLAG"));
    qputenv("MOX_TST_FLAG", "0");
    QVERIFY(!GraphicsSetup::envFlagEnabled("MOX_TST_FLAG"));
    qputenv("MOX_TST_FLAG", "1");
    QVERIFY(GraphicsSetup::envFlagEnabled("MOX_TST_FLAG"));
    // Set but empty counts as on, unlike unset.
    qputenv("MOX_TST_FLAG", "");
    QVERIFY(GraphicsSetup::envFlagEnabled("MOX_TST_FLAG"));
    qunsetenv("MOX_TST_FLAG");
}

void tst_Platform::forcedAdapter_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("wellFormed");
    // Both well-formed rows mean low 1a2b and high 0, so one expected message serves them both.
    QTest::newRow("plain") << QByteArray("1a2b:0") << true;
    QTest::newRow("prefixed") << QByteArray("0X1A2B:0x0") << true;
    QTest::newRow("one part") << QByteArray("1a2b") << false;
    QTest::newRow("three parts") << QByteArray("1:2:3") << false;
    // The colon gives two parts, but the second is empty and so is no number.
    QTest::newRow("empty part") << QByteArray("1a2b:") << false;
    QTest::newRow("not hex") << QByteArray("zz:0") << false;
}

void tst_Platform::forcedAdapter()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, wellFormed);
    qputenv("MOX_FORCE_VIDEO_GPU", value);
    if (wellFormed) {
        // Announced before the call that logs it. Qt Test fails the test if the message does not
        // come, so this also checks the text.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^MOX_FORCE_VIDEO_GPU: forcing adapter LUID low=0x1a2b high=0x0"));
    } else {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^MOX_FORCE_VIDEO_GPU malformed \\(expected hex 'low:high'\\):"));
    }
    QCOMPARE(GraphicsSetup::configureForcedAdapter(nullptr), wellFormed);
    qunsetenv("MOX_FORCE_VIDEO_GPU");
    QVERIFY(!GraphicsSetup::configureForcedAdapter(nullptr));
}

void tst_Platform::pipelineCache()
{
    QTemporaryDir cache;
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
    QCoreApplication::setOrganizationName("MOXTest");
    QCoreApplication::setApplicationName("tst_Platform");
    // The value 0 turns the cache off, shown by an empty file name. Unset gives the same file as 1
    // further down, so the cache is on by default.
    qputenv("MOX_RHI_PIPELINE_CACHE", "0");
    QVERIFY(GraphicsSetup::pipelineCacheFile().isEmpty());
    qputenv("MOX_RHI_PIPELINE_CACHE", "1");
    const QString file = GraphicsSetup::pipelineCacheFile();
    QVERIFY(file.startsWith(cache.path()));
    QVERIFY(file.endsWith("/mox_rhi_pipeline.cache"));
    qunsetenv("MOX_RHI_PIPELINE_CACHE");
    QCOMPARE(GraphicsSetup::pipelineCacheFile(), file);

    // First run: only the save file; later runs load it too.
    qunsetenv("QSG_RHI_PIPELINE_CACHE_LOAD");
    GraphicsSetup::prepareProcessEnvironment();
    QCOMPARE(qEnvironmentVariable("QSG_RHI_PIPELINE_CACHE_SAVE"), file);
    QVERIFY(!qEnvironmentVariableIsSet("QSG_RHI_PIPELINE_CACHE_LOAD"));
    // An empty file is enough: the load variable depends on the file being there, not on what it
    // holds.
    QFile written(file);
    QVERIFY(written.open(QIODevice::WriteOnly));
    written.close();
    GraphicsSetup::prepareProcessEnvironment();
    QCOMPARE(qEnvironmentVariable("QSG_RHI_PIPELINE_CACHE_LOAD"), file);
}

// A frame of a 2560x1440 window, allocated, written and freed on a thread of its own, round after
// round as the render thread does on every swap. With glibc's own settings the first round gets a
// mapping of its own and the second fresh heap pages, each faulted in again (about 3600 faults);
// after the tuning the second round finds the first one's pages still there.
void tst_Platform::openGlProbeOnlyForOpenGlWindows_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QByteArray>("quickBackend");
    QTest::addColumn<QByteArray>("rhiBackend");
    QTest::addColumn<bool>("probed");
    QTest::newRow("x11 default") << QStringLiteral("xcb") << QByteArray() << QByteArray() << true;
    // The mixed case is deliberate: the name of the back end is matched whatever its case.
    QTest::newRow("wayland opengl chosen") << QStringLiteral("wayland") << QByteArray() << QByteArray("OpenGL") << true;
    QTest::newRow("quick rhi named") << QStringLiteral("xcb") << QByteArray("rhi") << QByteArray() << true;
    // The software scene graph draws without OpenGL, so a probe would tell nothing about the
    // window, even on X11.
    QTest::newRow("software scene graph") << QStringLiteral("xcb") << QByteArray("software") << QByteArray() << false;
    QTest::newRow("vulkan chosen") << QStringLiteral("xcb") << QByteArray() << QByteArray("vulkan") << false;
    QTest::newRow("offscreen platform") << QStringLiteral("offscreen") << QByteArray() << QByteArray() << false;
    QTest::newRow("no gui application") << QString() << QByteArray() << QByteArray() << false;
}

// The decision takes its three inputs as arguments, so each combination can be tested without a
// display.
void tst_Platform::openGlProbeOnlyForOpenGlWindows()
{
    QFETCH(QString, platform);
    QFETCH(QByteArray, quickBackend);
    QFETCH(QByteArray, rhiBackend);
    QFETCH(bool, probed);
    QCOMPARE(GraphicsSetup::windowDrawsOpenGl(platform, quickBackend, rhiBackend), probed);
}

void tst_Platform::smallBlocksFreedAtOnce()
{
#if defined(__GLIBC__)
    QVERIFY(MemoryAllocatorTuning::freeSmallBlocksAtOnce());
    // Hundreds of small blocks freed (more than the per-thread cache keeps): none is left aside
    // for a later merge.
    std::vector<void *> blocks;
    // The sizes go round 16, 32, 48 and 64 bytes, 100 blocks of each.
    for (int i = 0; i < 400; ++i) {
        blocks.push_back(std::malloc(size_t(16 + (i % 4) * 16)));
    }
    // In mallinfo2, smblks counts the freed small blocks that glibc keeps in its fast bins without
    // merging them.
    const size_t asideBefore = mallinfo2().smblks;
    // Every second block is freed, 100 each of 16 and 48 bytes, while the blocks between them stay
    // in use. The counter is read before those are freed as well.
    for (size_t i = 0; i < blocks.size(); i += 2) {
        std::free(blocks[i]);
    }
    const size_t asideAfter = mallinfo2().smblks;
    for (size_t i = 1; i < blocks.size(); i += 2) {
        std::free(blocks[i]);
    }
    QCOMPARE(asideAfter, asideBefore);
#else
    QSKIP("glibc only");
#endif
}

void tst_Platform::frameSizedBlocksAreReused()
{
#if defined(__GLIBC__)
    // Must come before the worker's first allocation, which is already measured.
    QVERIFY(MemoryAllocatorTuning::keepFrameSizedBlocks());
    // 14745600 bytes, which is 3600 pages of 4 KiB.
    constexpr size_t frameBytes = size_t(2560) * 1440 * 4;
    static void *volatile frame = nullptr; // keeps the compiler from dropping the allocation
    // Starting values that fail the checks, should the worker not get as far as setting them.
    long secondRoundFaults = -1;
    bool firstRoundMapped = true;
    std::thread worker([&] {
        auto round = [] {
            frame = std::malloc(frameBytes);
            if (frame) {
                // Memory from the kernel gets its pages on first touch, so writing the whole block
                // brings out the faults that are counted.
                std::memset(frame, 0x5a, frameBytes);
            }
            const struct mallinfo2 held = mallinfo2();
            std::free(frame);
            frame = nullptr;
            // The bytes in blocks with a mapping of their own, taken while the frame was still
            // allocated. After the free they would no longer include it.
            return held.hblkhd;
        };
        // Other blocks may be mapped already, so growth over this figure is what tells that the
        // frame got its own mapping.
        const size_t mappedBefore = mallinfo2().hblkhd;
        firstRoundMapped = round() > mappedBefore;
        rusage before{};
        (void) getrusage(RUSAGE_THREAD, &before);
        (void) round();
        rusage after{};
        (void) getrusage(RUSAGE_THREAD, &after);
        secondRoundFaults = after.ru_minflt - before.ru_minflt;
    });
    worker.join();
    QVERIFY(!firstRoundMapped);
    // The limit leaves room for a few stray faults and is still far below the 3600 of a frame
    // faulted in again.
    QVERIFY2(secondRoundFaults >= 0 && secondRoundFaults < 100, qPrintable(QString::number(secondRoundFaults)));
#else
    QSKIP("the tuning applies to glibc only");
#endif
}

void tst_Platform::hugePageTunables_data()
{
    QTest::addColumn<QByteArray>("current");  // "<unset>": no variable
    QTest::addColumn<QByteArray>("expected"); // empty: left as it is
    QTest::newRow("unset") << QByteArray("<unset>") << QByteArray("glibc.malloc.hugetlb=1");
    QTest::newRow("empty") << QByteArray("") << QByteArray("glibc.malloc.hugetlb=1");
    QTest::newRow("another tunable") << QByteArray("glibc.malloc.check=3") << QByteArray("glibc.malloc.check=3:glibc.malloc.hugetlb=1");
    QTest::newRow("several") << QByteArray("glibc.malloc.check=3:glibc.pthread.rseq=0")
                             << QByteArray("glibc.malloc.check=3:glibc.pthread.rseq=0:glibc.malloc.hugetlb=1");
    // A choice already made for this tunable stands, even if it is 0, so nothing is to be changed.
    QTest::newRow("small pages chosen") << QByteArray("glibc.malloc.hugetlb=0") << QByteArray();
    QTest::newRow("chosen among others") << QByteArray("glibc.malloc.check=3:glibc.malloc.hugetlb=2") << QByteArray();
    // Names are compared whole: a longer name that begins the same does not count as the choice,
    // and the setting is added after a colon.
    QTest::newRow("a longer name is another") << QByteArray("glibc.malloc.hugetlbx=1") << QByteArray("glibc.malloc.hugetlbx=1:glibc.malloc.hugetlb=1");
    // The name counts only in front of the equals sign. Here it is a value, so the setting is
    // still added.
    QTest::newRow("a value is no name") << QByteArray("x=glibc.malloc.hugetlb") << QByteArray("x=glibc.malloc.hugetlb:glibc.malloc.hugetlb=1");
}

void tst_Platform::hugePageTunables()
{
    QFETCH(QByteArray, current);
    QFETCH(QByteArray, expected);
    // Null stands for an unset variable, as getenv returns it, which keeps that case apart from
    // the empty one.
    const char *given = (current == "<unset>") ? nullptr : current.constData();
    QCOMPARE(QByteArray::fromStdString(HugePageHeap::tunablesWithHugePages(given)), expected);
}

void tst_Platform::kernelHugePageSetting_data()
{
    QTest::addColumn<QByteArray>("content"); // "<missing>": no such file
    QTest::addColumn<bool>("gives");
    // The brackets mark the active mode. With madvise the kernel gives huge pages to memory that
    // asks for them, which glibc's malloc does when hugetlb is 1.
    QTest::newRow("madvise") << QByteArray("always [madvise] never\n") << true;
    QTest::newRow("always") << QByteArray("[always] madvise never\n") << true;
    QTest::newRow("never") << QByteArray("always madvise [never]\n") << false;
    QTest::newRow("empty") << QByteArray("") << false;
    QTest::newRow("missing") << QByteArray("<missing>") << false;
}

void tst_Platform::kernelHugePageSetting()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, gives);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("enabled"));
    if (content != "<missing>") {
        // The file object ends with this block, which writes its buffer out and closes it before
        // the setting is read.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QCOMPARE(HugePageHeap::kernelGivesHugePages(QFile::encodeName(path).constData()), gives);
}

// A lowered thread is at the background niceness, so are the threads it starts; a thread already
// lower is not raised, and the thread that asked nothing keeps its own.
void tst_Platform::backgroundThreadGivesWay()
{
    const int mine = BackgroundThreadPriority::currentThreadNiceness();
    // Niceness runs from -20 to 19, so -100 shows that a thread did not store its value.
    int lowered = -100;
    int child = -100;
    int lowerStill = -100;
    std::thread worker([&]() {
        QVERIFY(BackgroundThreadPriority::lowerCurrentThread());
        lowered = BackgroundThreadPriority::currentThreadNiceness();
        std::thread started([&]() { child = BackgroundThreadPriority::currentThreadNiceness(); });
        started.join();
    });
    worker.join();
    std::thread lower([&]() {
        // setpriority with 0 names the calling thread on Linux.
        (void) ::setpriority(PRIO_PROCESS, 0, BackgroundThreadPriority::kNiceness + 5);
        QVERIFY(BackgroundThreadPriority::lowerCurrentThread());
        lowerStill = BackgroundThreadPriority::currentThreadNiceness();
    });
    lower.join();
    // The test may itself have been started at a higher niceness than the background one. Lowering
    // then leaves it there, hence the larger of the two.
    QCOMPARE(lowered, std::max(mine, BackgroundThreadPriority::kNiceness));
    QCOMPARE(child, lowered);
    QCOMPARE(lowerStill, BackgroundThreadPriority::kNiceness + 5);
    QCOMPARE(BackgroundThreadPriority::currentThreadNiceness(), mine);
}

void tst_Platform::promptThreadTakesShortTurns_data()
{
    QTest::addColumn<int>("policy");
    QTest::addColumn<int>("niceness");
    QTest::newRow("normal") << int(SCHED_OTHER) << 0;
    QTest::newRow("normal, nice") << int(SCHED_OTHER) << 5;
    // Normal and batch threads are both scheduled by fair shares, and a thread may take either
    // policy without special rights.
    QTest::newRow("batch") << int(SCHED_BATCH) << 0;
}

// A thread that asks for short turns gets the shortest slice and keeps its policy and niceness;
// the threads it starts inherit the slice, the thread that asked nothing keeps its own.
void tst_Platform::promptThreadTakesShortTurns()
{
    QFETCH(int, policy);
    QFETCH(int, niceness);
    // Taken on the main thread before the worker starts, to show at the end that its slice did not
    // change. A negative value means that the kernel does not report one.
    const qint64 mine = PromptThreadScheduling::threadSliceNs();
    if (mine < 0) {
        QSKIP("this kernel has no slice per thread");
    }
    bool shortened = false;
    qint64 slice = -1;
    qint64 childSlice = -1;
    int policyAfter = -1;
    int nicenessAfter = -100;
    std::thread worker([&]() {
        // Policies that are not real-time demand a priority of 0.
        const sched_param none{};
        // setpriority with 0 names the calling thread on Linux.
        if ((::sched_setscheduler(0, policy, &none) != 0) || (::setpriority(PRIO_PROCESS, 0, niceness) != 0)) {
            // If the policy or niceness cannot be set, the flag stays false and the first check
            // after the join fails.
            return;
        }
        shortened = PromptThreadScheduling::shortenCurrentThreadSlice();
        slice = PromptThreadScheduling::threadSliceNs();
        // Read after the slice was shortened, so that a policy or niceness reset by that step
        // would show.
        policyAfter = ::sched_getscheduler(0);
        nicenessAfter = ::getpriority(PRIO_PROCESS, 0);
        std::thread started([&]() { childSlice = PromptThreadScheduling::threadSliceNs(); });
        started.join();
    });
    worker.join();
    QVERIFY(shortened);
    QCOMPARE(slice, PromptThreadScheduling::kSliceNs);
    QCOMPARE(policyAfter, policy);
    QCOMPARE(nicenessAfter, niceness);
    QCOMPARE(childSlice, PromptThreadScheduling::kSliceNs);
    QCOMPARE(PromptThreadScheduling::threadSliceNs(), mine);
    // The usual slice must be longer than the short one, or the equal values above would not prove
    // that anything changed.
    QVERIFY(mine > PromptThreadScheduling::kSliceNs);
}

void tst_Platform::softwareRasterizerNames_data()
{
    QTest::addColumn<QString>("renderer");
    QTest::addColumn<bool>("software");
    QTest::newRow("llvmpipe") << QStringLiteral("llvmpipe (LLVM 15.0.6, 256 bits)") << true;
    QTest::newRow("softpipe") << QStringLiteral("softpipe") << true;
    QTest::newRow("classic swrast") << QStringLiteral("Software Rasterizer") << true;
    QTest::newRow("swrast upper case") << QStringLiteral("Mesa SWRAST") << true;
    QTest::newRow("Intel") << QStringLiteral("Mesa Intel(R) UHD Graphics 620 (KBL GT2)") << false;
    // A hardware driver may name LLVM as well, as its shader compiler, so that word alone does not
    // mark a software rasteriser.
    QTest::newRow("AMD") << QStringLiteral("AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)") << false;
    QTest::newRow("NVIDIA") << QStringLiteral("NVIDIA GeForce GTX 1650/PCIe/SSE2") << false;
    // The guest's driver hands the drawing to the host's GPU, so a virtual GPU does not count as
    // software.
    QTest::newRow("virtual GPU") << QStringLiteral("virgl (Intel(R) UHD Graphics)") << false;
    // An unknown renderer is taken for hardware.
    QTest::newRow("empty") << QString() << false;
}

void tst_Platform::softwareRasterizerNames()
{
    QFETCH(QString, renderer);
    QFETCH(bool, software);
    QCOMPARE(GraphicsSetup::isSoftwareRasterizerName(renderer), software);
}

QTEST_GUILESS_MAIN(tst_Platform)
#include "tst_Platform.moc"
