/*
 * Exercises a text catalogue that works as a Qt translator, first with small fixture files and
 * then with the catalogue found at DroviTextCatalog::kResourcePath. Some tests call translate
 * directly; others install the object in the application and ask through
 * QCoreApplication::translate. The answer depends on the default locale at the moment of the call,
 * which is process-wide state, so tests switch it through a scoped guard. Installed translators
 * are process-wide as well and are asked newest first, so the order of installation decides who
 * answers, and a test takes its translators out again when it is done.
 */
#include "MoxTestPaths.h"
#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QLocale>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtTest/QTest>

#include "DroviTextCatalog.h"

namespace {

/// A translator installed before the catalogue: it answers two texts of "PlanView" with markers.
class EarlierTranslator : public QTranslator
{
public:
    // Returns a null QString for everything but the two texts, because QCoreApplication::translate
    // takes null as "not held here" and asks the next translator. The prefix shows in the result
    // which translator gave it.
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (qstrcmp(context, "PlanView") == 0 && (qstrcmp(sourceText, "Plan") == 0 || qstrcmp(sourceText, "Fence") == 0)) {
            return QStringLiteral("earlier:") + QString::fromUtf8(sourceText);
        }
        return QString();
    }
    // A QTranslator without loaded data reports itself as empty, and installTranslator returns
    // false for an empty one. Without this override the check on its installation would fail.
    bool isEmpty() const override { return false; }
};

/// Sets the default locale for one scope and restores the previous one.
class DefaultLocale
{
public:
    // Members are initialised before the body runs, so _previous still sees the old default when
    // setDefault replaces it.
    explicit DefaultLocale(QLocale::Language language) { QLocale::setDefault(QLocale(language)); }
    // Runs on early returns too, so a failed QCOMPARE inside the scope does not leave its language
    // to the tests that follow.
    ~DefaultLocale() { QLocale::setDefault(_previous); }

private:
    // Needs no initialiser: a default-constructed QLocale is a copy of the current default locale.
    const QLocale _previous;
};

} // namespace

// The vendor text catalogue: Chinese texts in a Chinese locale, the catalogue's English in any
// other, nothing for pairs it does not hold, and nothing at all from a file that does not parse.
class DroviTextCatalogTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the private slots in the order declared here. A slot ending in _data is not a
    // test itself; it fills the table for the slot named without that ending.
    void lookupByLanguage_data();
    void lookupByLanguage();
    void followsTheProcessLocale();
    void unknownPairsFallThrough();
    void brokenFilesGiveSourceTexts_data();
    void brokenFilesGiveSourceTexts();
    void shippedCatalogueIsWellFormed();
    void shippedCatalogueTranslates_data();
    void shippedCatalogueTranslates();
};

void DroviTextCatalogTest::lookupByLanguage_data()
{
    QTest::addColumn<QByteArray>("context");
    QTest::addColumn<QByteArray>("source");
    // A null byte array stands for "no disambiguation given" and an empty one for an empty string;
    // the test keeps the two apart.
    QTest::addColumn<QByteArray>("disambiguation");
    // -1 is Qt's default for "no plural count". Zero is already a count, which is why it has a row
    // of its own.
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("chinese");
    QTest::addColumn<QString>("english");

    QTest::newRow("known pair") << QByteArray("DroviSafetyPlan") << QByteArray("Invalid position or Home altitude.") << QByteArray() << -1
                                << QStringLiteral("位置或 Home 高度无效。") << QStringLiteral("Invalid position or Home altitude.");
    QTest::newRow("later duplicate wins") << QByteArray("FlyViewCustomLayer") << QByteArray("Collapse") << QByteArray() << -1
                                          << QStringLiteral("折叠") << QStringLiteral("Collapse");
    // A null QString as expected value means the catalogue does not answer. Entries are held
    // without disambiguation, so a request with one must not be given the plain text.
    QTest::newRow("with disambiguation") << QByteArray("FlyViewCustomLayer") << QByteArray("Expand") << QByteArray("button") << -1
                                         << QString() << QString();
    QTest::newRow("empty disambiguation counts as none") << QByteArray("FlyViewCustomLayer") << QByteArray("Expand") << QByteArray("") << -1
                                                         << QStringLiteral("展开") << QStringLiteral("Expand");
    // The catalogue holds no plural forms, so a request with a count is left unanswered even
    // though the pair itself is known.
    QTest::newRow("with a plural count") << QByteArray("FlyViewCustomLayer") << QByteArray("Expand") << QByteArray() << 2 << QString() << QString();
    QTest::newRow("plural count zero") << QByteArray("FlyViewCustomLayer") << QByteArray("Expand") << QByteArray() << 0 << QString() << QString();
    QTest::newRow("known text, other context") << QByteArray("DroviFleetView") << QByteArray("Expand") << QByteArray() << -1 << QString() << QString();
    // This row and the two after it name fixture entries the loader has to drop; they must neither
    // be found nor add to the count checked in the test.
    QTest::newRow("empty Chinese skipped") << QByteArray("FlyViewCustomLayer") << QByteArray("Fit") << QByteArray() << -1 << QString() << QString();
    QTest::newRow("non-string member skipped") << QByteArray("FlyViewCustomLayer") << QByteArray("5") << QByteArray() << -1 << QString() << QString();
    QTest::newRow("no context skipped") << QByteArray("") << QByteArray("No context") << QByteArray() << -1 << QString() << QString();
}

void DroviTextCatalogTest::lookupByLanguage()
{
    QFETCH(QByteArray, context);
    QFETCH(QByteArray, source);
    QFETCH(QByteArray, disambiguation);
    QFETCH(int, n);
    QFETCH(QString, chinese);
    QFETCH(QString, english);

    // Built before the locale is switched, and the same object then serves several languages: the
    // language must be read at lookup, not at loading.
    const DroviTextCatalog catalogue(QStringLiteral(QT_TESTCASE_SOURCEDIR "/Custom/fixtures/Catalogue.json"));
    // Distinct pairs are counted, not entries: the duplicate of "Collapse" and the skipped entries
    // add nothing. The four are the safety plan text, "Collapse", "Expand" and PlanView's "Plan".
    QCOMPARE(catalogue.count(), 4);
    QVERIFY(!catalogue.isEmpty());
    // constData() never returns null, not even for a null byte array, so the null case has to be
    // passed on by hand.
    const char *const disambiguationText = disambiguation.isNull() ? nullptr : disambiguation.constData();
    {
        const DefaultLocale locale(QLocale::Chinese);
        QCOMPARE(catalogue.translate(context.constData(), source.constData(), disambiguationText, n), chinese);
    }
    // German stands for a language that is neither of the catalogue's two; it gets the same
    // English text as English does.
    for (const QLocale::Language language : {QLocale::English, QLocale::German}) {
        const DefaultLocale locale(language);
        QCOMPARE(catalogue.translate(context.constData(), source.constData(), disambiguationText, n), english);
    }
    // Null pointers for context or source text give an empty answer rather than a crash.
    QCOMPARE(catalogue.translate(nullptr, source.constData()), QString());
    QCOMPARE(catalogue.translate(context.constData(), nullptr), QString());
}

void DroviTextCatalogTest::followsTheProcessLocale()
{
    // Run once as is and once with LC_ALL=zh_CN.UTF-8: the language comes from the environment.
    const DroviTextCatalog catalogue(QStringLiteral(QT_TESTCASE_SOURCEDIR "/Custom/fixtures/Catalogue.json"));
    // An unset LC_ALL reads as an empty string, so the plain run expects a language other than
    // Chinese.
    const bool chineseEnvironment = qEnvironmentVariable("LC_ALL").startsWith(QLatin1String("zh_CN"));
    // No locale guard here, since the default locale must be the one taken from the environment.
    // This compare comes first so that a wrong environment is reported as such and not as a wrong
    // translation.
    QCOMPARE(QLocale().language() == QLocale::Chinese, chineseEnvironment);
    QCOMPARE(catalogue.translate("FlyViewCustomLayer", "Expand"), chineseEnvironment ? QStringLiteral("展开") : QStringLiteral("Expand"));

    // Through the application's translation, as the user interface asks.
    QCoreApplication::installTranslator(const_cast<DroviTextCatalog *>(&catalogue));
    QCOMPARE(QCoreApplication::translate("PlanView", "Plan"), chineseEnvironment ? QStringLiteral("规划") : QStringLiteral("Plan"));
    // The application keeps asking installed translators, so later tests would get answers from
    // this one if it stayed.
    QCoreApplication::removeTranslator(const_cast<DroviTextCatalog *>(&catalogue));
}

void DroviTextCatalogTest::unknownPairsFallThrough()
{
    EarlierTranslator earlier;
    DroviTextCatalog catalogue(QStringLiteral(QT_TESTCASE_SOURCEDIR "/Custom/fixtures/Catalogue.json"));
    // Installation order is the point: the translator installed last is asked first, so the
    // catalogue goes in after the earlier one.
    QVERIFY(QCoreApplication::installTranslator(&earlier));
    QVERIFY(QCoreApplication::installTranslator(&catalogue));
    {
        const DefaultLocale locale(QLocale::Chinese);
        // Both translators hold "Plan"; the catalogue is asked first and wins.
        QCOMPARE(QCoreApplication::translate("PlanView", "Plan"), QStringLiteral("规划"));
        // The catalogue lacks "Fence" and must return null, not an empty string, since Qt would
        // accept an empty string as the translation and never reach the earlier translator.
        QCOMPARE(QCoreApplication::translate("PlanView", "Fence"), QStringLiteral("earlier:Fence"));
        // Neither translator holds "Rally", so Qt falls back to the source text.
        QCOMPARE(QCoreApplication::translate("PlanView", "Rally"), QStringLiteral("Rally"));
    }
    {
        // In other languages the catalogue's English answers for the pairs it holds, ahead of the
        // translators installed before it.
        const DefaultLocale locale(QLocale::English);
        // "earlier:Plan" here would mean that the catalogue had stayed silent in English.
        QCOMPARE(QCoreApplication::translate("PlanView", "Plan"), QStringLiteral("Plan"));
        QCOMPARE(QCoreApplication::translate("PlanView", "Fence"), QStringLiteral("earlier:Fence"));
    }
    QCoreApplication::removeTranslator(&catalogue);
    QCoreApplication::removeTranslator(&earlier);
}

void DroviTextCatalogTest::brokenFilesGiveSourceTexts_data()
{
    // One row for each way loading can fail: JSON that breaks off, valid JSON of another shape,
    // and a path that cannot be opened. The second column is a part of the warning expected for
    // it.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("warning");

    QTest::newRow("truncated") << QStringLiteral(QT_TESTCASE_SOURCEDIR "/Custom/fixtures/Truncated.json") << QStringLiteral("does not parse");
    QTest::newRow("not a list") << QStringLiteral(QT_TESTCASE_SOURCEDIR "/Custom/fixtures/NotAList.json") << QStringLiteral("is not a list");
    QTest::newRow("missing") << QStringLiteral(":/json/NoSuchCatalogue.json") << QStringLiteral("Cannot open the text catalogue");
}

void DroviTextCatalogTest::brokenFilesGiveSourceTexts()
{
    QFETCH(QString, path);
    QFETCH(QString, warning);

    // Has to come before the constructor, which is where the file is read and the warning appears.
    // The test also fails when no such warning comes. The text is escaped to match literally and
    // may stand anywhere in the message.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(warning)));
    DroviTextCatalog catalogue(path);
    QVERIFY(catalogue.isEmpty());
    const DefaultLocale locale(QLocale::Chinese);
    // installTranslator returns false for an empty translator but still puts it in the list, so
    // false is accepted here and the removal below is needed all the same.
    QVERIFY(QCoreApplication::installTranslator(&catalogue) || catalogue.isEmpty());
    // Even in a Chinese locale the source text must come through, because the catalogue has
    // nothing to offer.
    QCOMPARE(QCoreApplication::translate("PlanView", "Plan"), QStringLiteral("Plan"));
    QCoreApplication::removeTranslator(&catalogue);
}

void DroviTextCatalogTest::shippedCatalogueIsWellFormed()
{
    QFile file(QString(DroviTextCatalog::kResourcePath));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Checked on the raw bytes, since line endings are gone once the JSON is parsed.
    QVERIFY(bytes.contains("\r\n"));
    QVERIFY(!bytes.contains("\n\n"));
    // Broken JSON gives a null document and thus an empty array, which the next check turns into a
    // failure.
    const QJsonArray entries = QJsonDocument::fromJson(bytes).array();
    QVERIFY(!entries.isEmpty());
    QSet<QString> pairs;
    for (const QJsonValue &value : entries) {
        const QJsonObject entry = value.toObject();
        for (const char *member : {"context", "english", "chinese"}) {
            // toString() gives an empty string for a missing member and for one that is not a
            // string, so one test covers both as well as empty text.
            QVERIFY2(!entry.value(QLatin1String(member)).toString().isEmpty(), qPrintable(QJsonDocument(entry).toJson()));
        }
        // The separator keeps pairs apart that would otherwise join to the same key: "ab" with "c"
        // and "a" with "bc" would both read "abc".
        const QString key = entry.value(QLatin1String("context")).toString() + QChar(4) + entry.value(QLatin1String("english")).toString();
        // The loader would quietly let a later duplicate win, so duplicates are refused here; the
        // count compared further down relies on it.
        QVERIFY2(!pairs.contains(key), qPrintable(key));
        pairs.insert(key);
        // Placeholders survive the translation, localised ones ("%L1") as such.
        static const QRegularExpression placeholder(QStringLiteral("%L?\\d{1,2}"));
        // Lists, not sets, so that a placeholder used twice in English must also appear twice in
        // Chinese.
        QStringList english;
        QStringList chinese;
        for (const auto &match : placeholder.globalMatch(entry.value(QLatin1String("english")).toString())) {
            english << match.captured();
        }
        for (const auto &match : placeholder.globalMatch(entry.value(QLatin1String("chinese")).toString())) {
            chinese << match.captured();
        }
        // Word order differs between the languages, so only the sorted lists are compared: "%2 …
        // %1" may translate "%1 … %2", but "%1" may not replace "%L1".
        english.sort();
        chinese.sort();
        QCOMPARE(chinese, english);
    }
    const DroviTextCatalog shipped;
    // Equal counts mean that the loader skipped no entry of the shipped file and merged none.
    QCOMPARE(shipped.count(), entries.size());
    const DefaultLocale locale(QLocale::Chinese);
    QCOMPARE(shipped.translate("DroviCorePlugin", "Follow System"), QStringLiteral("跟随系统"));
}

void DroviTextCatalogTest::shippedCatalogueTranslates_data()
{
    QTest::addColumn<QByteArray>("context");
    // Source texts are UTF-8 bytes, as translate takes them; several hold characters beyond ASCII,
    // such as "…" and "·".
    QTest::addColumn<QByteArray>("english");
    QTest::addColumn<QString>("chinese");

    // C++ messages, under the class name (or the context the file's helper passes).
    QTest::newRow("simulation controller") << QByteArray("DroviSitlController") << QByteArray("Starting simulated aircraft %1 (%2/%3)…")
                                           << QStringLiteral("正在启动模拟飞机 %1（%2/%3）…");
    QTest::newRow("simulation runner reason") << QByteArray("DroviSitlController") << QByteArray("the simulator cannot be made executable")
                                              << QStringLiteral("无法将模拟器设为可执行");
    QTest::newRow("MQTT controller") << QByteArray("DroviMqttController") << QByteArray("MQTT connection failed (error %1).")
                                     << QStringLiteral("MQTT 连接失败（错误 %1）。");
    QTest::newRow("MQTT import, controller context") << QByteArray("DroviMqttController") << QByteArray("Disconnect before importing connection settings.")
                                                     << QStringLiteral("请先断开连接，再导入连接设置。");
    QTest::newRow("MQTT connection list") << QByteArray("DroviMqttManager") << QByteArray("Connection %1") << QStringLiteral("连接 %1");
    QTest::newRow("MQTT transport") << QByteArray("DroviMqttTransport") << QByteArray("MQTT TLS certificate verification failed.")
                                    << QStringLiteral("MQTT TLS 证书验证失败。");
    QTest::newRow("mesh controller") << QByteArray("DroviMeshController") << QByteArray("%1 / 16 nodes · %2 radio links · Source N%3")
                                     << QStringLiteral("%1 / 16 个节点 · %2 条无线链路 · 源节点 N%3");
    // The context here is the base class name "QObject", so the entry must be stored under that
    // name to be found.
    QTest::newRow("mesh state parser") << QByteArray("QObject") << QByteArray("Invalid source Mesh identity; node IDs must be 1–16")
                                       << QStringLiteral("源 Mesh 身份无效；节点 ID 必须为 1–16");
    // QML texts, under the file's base name.
    QTest::newRow("MQTT session view") << QByteArray("DroviMqttSessionView")
                                       << QByteArray("Received %1 · Sent %2 · Ignored %3 messages")
                                       << QStringLiteral("已接收 %1 · 已发送 %2 · 已忽略 %3 条消息");
    QTest::newRow("MQTT import dialog") << QByteArray("DroviMqttImportDialog") << QByteArray("QR-code images (*.png *.jpg *.jpeg *.bmp)")
                                        << QStringLiteral("二维码图片 (*.png *.jpg *.jpeg *.bmp)");
    QTest::newRow("MQTT catalogue view") << QByteArray("DroviMqttCatalogView") << QByteArray("MQTT connections (%1/%2)")
                                         << QStringLiteral("MQTT 连接（%1/%2）");
    // Settings metadata: the enumeration strings are looked up as one text.
    QTest::newRow("settings enumeration") << QByteArray("Drovi.SettingsGroup.json") << QByteArray("AP / STA,Mesh") << QStringLiteral("AP / STA,Mesh");
}

void DroviTextCatalogTest::shippedCatalogueTranslates()
{
    QFETCH(QByteArray, context);
    QFETCH(QByteArray, english);
    QFETCH(QString, chinese);

    const DroviTextCatalog shipped;
    QVERIFY(!shipped.isEmpty());
    {
        const DefaultLocale locale(QLocale::Chinese);
        QCOMPARE(shipped.translate(context.constData(), english.constData()), chinese);
    }
    {
        const DefaultLocale locale(QLocale::English);
        // The English answer equals the source text, decoded from UTF-8 so that "…" and "·"
        // compare correctly.
        QCOMPARE(shipped.translate(context.constData(), english.constData()), QString::fromUtf8(english));
    }
    // The pair is bound to its context.
    QCOMPARE(shipped.translate("DroviNoSuchContext", english.constData()), QString());
}

// Creates a QCoreApplication, which installing translators requires, without needing a display.
QTEST_GUILESS_MAIN(DroviTextCatalogTest)
#include "tst_DroviTextCatalog.moc"
