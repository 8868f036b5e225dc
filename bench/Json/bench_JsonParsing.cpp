// openJsonFile on a fact-metadata file of about 5 MB (plain and xz-compressed), and the key
// check that every JSON reader runs per object.

#include "JsonParsing.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Builds one large JSON file and its xz copy on first use, then times reading each through
// JsonParsing and, apart from that, a key check on one small object. Both file benchmarks go
// through openJson, which takes a path from the shared metadataFile() and reports throughput from
// the size kept there. The key check builds its own object and touches no file. main keeps a
// QCoreApplication alive around all runs.
struct MetadataFile
{
    // Owns the directory that holds both files; they are deleted with it, so it has to live as
    // long as the paths are in use.
    std::unique_ptr<QTemporaryDir> dir;
    QString plain;
    QString compressed;
    // Byte count of the uncompressed JSON, used for both files.
    qint64 size = 0;
};

// The function-local static runs the lambda once, on the first call. Later calls, including
// repeated runs of the same benchmark, get the same files back.
const MetadataFile &metadataFile()
{
    static MetadataFile file = [] {
        MetadataFile m;
        m.dir = std::make_unique<QTemporaryDir>();
        QJsonArray facts;
        qint64 approx = 0;
        // Stops on an estimate, so the array need not be serialised to learn its size: 5242880 /
        // 773 gives 6783 facts, numbered 0 to 6782.
        for (int i = 0; approx < 5 * 1024 * 1024; ++i) {
            QJsonObject fact{
                {"name", QString("PARAM_%1").arg(i)},
                {"type", "uint32"},
                {"label", QString("Parameter number %1").arg(i)},
                {"shortDesc", QString("#loc.disambiguation#param#Short description of parameter %1").arg(i)},
                {"longDesc", QString("A longer description of parameter %1 that explains what it does and when to change it.").arg(i)},
                {"enumStrings", "Disabled,Enabled,Automatic"},
                {"enumValues", "0,1,2"},
                {"min", 0}, {"max", 4294967295.0}, {"default", i % 3},
                {"bitmask", QJsonArray{QJsonObject{{"index", 0}, {"label", "first"}}, QJsonObject{{"index", 1}, {"label", "second"}}}},
            };
            approx += 773; // bytes of one fact in the indented file
            facts.append(fact);
        }
        const QJsonObject root{{"fileType", "FactMetaData"}, {"version", 1}, {"MOX.MetaData.Facts", facts}};
        const QByteArray bytes = QJsonDocument(root).toJson(QJsonDocument::Indented);
        m.plain = m.dir->filePath("Params.FactMetaData.json");
        QFile out(m.plain);
        // A short write is fatal too, as a truncated file would be timed as if it were whole.
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) {
            qFatal("cannot write metadata");
        }
        // Closing flushes buffered data, so xz, a separate process, reads the complete file.
        out.close();
        m.size = bytes.size();
        m.compressed = m.plain + ".xz";
        QProcess xz;
        // QProcess does not interpret redirections itself, hence bash. With -c xz writes to
        // standard output and leaves the plain file in place.
        xz.start("bash", {"-c", QString("xz -k -c '%1' > '%2'").arg(m.plain, m.compressed)});
        if (!xz.waitForFinished(-1) || xz.exitCode() != 0) {
            qFatal("cannot compress metadata");
        }
        return m;
    }();
    return file;
}

void openJson(benchmark::State &state, const QString &path)
{
    for (auto _ : state) {
        int version = 0;
        QString error;
        const QJsonObject obj = JsonParsing::openJsonFile(path, "FactMetaData", version, error,
                                                          {"label", "shortDesc", "longDesc", "enumStrings"}, {"name"});
        if (obj.isEmpty()) {
            state.SkipWithError(qPrintable(error));
        }
        benchmark::DoNotOptimize(obj);
    }
    // The xz run is also rated in uncompressed bytes, so the two throughputs compare directly.
    state.SetBytesProcessed(state.iterations() * metadataFile().size);
}

void BM_OpenJsonFile_Plain5MB(benchmark::State &state)
{
    // The argument is evaluated before openJson starts its loop, so creating the files is not
    // timed.
    openJson(state, metadataFile().plain);
}

void BM_OpenJsonFile_Xz5MB(benchmark::State &state)
{
    openJson(state, metadataFile().compressed);
}

void BM_ValidateKeys(benchmark::State &state)
{
    const QJsonObject fact = QJsonDocument::fromJson(R"({"name":"A","type":"uint32","label":"L","shortDesc":"S",
        "longDesc":"D","min":0,"max":10,"default":1,"units":"m","decimalPlaces":2})").object();
    // The object has ten keys, all listed here; increment is the one listed key it lacks.
    static const QList<JsonParsing::KeyValidateInfo> keys = {
        {"name", QJsonValue::String, true}, {"type", QJsonValue::String, true}, {"label", QJsonValue::String, false},
        {"shortDesc", QJsonValue::String, false}, {"longDesc", QJsonValue::String, false}, {"min", QJsonValue::Double, false},
        {"max", QJsonValue::Double, false}, {"default", QJsonValue::Undefined, false}, {"units", QJsonValue::String, false},
        {"decimalPlaces", QJsonValue::Double, false}, {"increment", QJsonValue::Double, false},
    };
    QString error;
    for (auto _ : state) {
        benchmark::DoNotOptimize(JsonParsing::validateKeysStrict(fact, keys, error));
    }
}

} // namespace

BENCHMARK(BM_OpenJsonFile_Plain5MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenJsonFile_Xz5MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ValidateKeys);

int main(int argc, char **argv)
{
    // Created before any benchmark runs, and so before metadataFile() starts its process.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
