/*
 * Saves the graph of a pipeline as a dot file by one of two routes. A snapshot first offers the
 * graph to GStreamer's own dump, which writes only when GST_DEBUG_DUMP_DOT_DIR is set, and
 * otherwise writes a file into the cache folder. Both routes start the file name with the prefix
 * chosen by setName, so the graphs of several receivers can be told apart.
 */
#include "PipelineDotDumper.h"

#include "MOXFileHelper.h"
#include "MOXLoggingCategory.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QStandardPaths>

MOX_DECLARE_LOGGING_CATEGORY(GstVideoReceiverLog)

namespace PipelineDotDumperDetail {

constexpr int maxGraphs = 10;
constexpr qsizetype maxNameLength = 57;
const GstDebugGraphDetails details = static_cast<GstDebugGraphDetails>(GST_DEBUG_GRAPH_SHOW_MEDIA_TYPE | GST_DEBUG_GRAPH_SHOW_CAPS_DETAILS
                                                                         | GST_DEBUG_GRAPH_SHOW_STATES);

} // namespace PipelineDotDumperDetail

QString PipelineDotDumper::sanitizeGraphName(const QString &text)
{
    // The cut comes first and each replacement is one for one, so the length cannot grow again:
    // "cam 1/a" becomes "cam_1_a". Replaced characters still count, so only an empty text ends as
    // "graph". Dots and path separators are replaced as well, which keeps the result a plain file
    // name.
    QString name = text.left(PipelineDotDumperDetail::maxNameLength);
    for (QChar &c : name) {
        const bool keep = ((c >= QLatin1Char('a')) && (c <= QLatin1Char('z'))) || ((c >= QLatin1Char('A')) && (c <= QLatin1Char('Z')))
                          || ((c >= QLatin1Char('0')) && (c <= QLatin1Char('9'))) || (c == QLatin1Char('-')) || (c == QLatin1Char('_'));
        if (!keep) {
            c = QLatin1Char('_');
        }
    }
    return name.isEmpty() ? QStringLiteral("graph") : name;
}

void PipelineDotDumper::setName(const QString &receiverName)
{
    // The limit applies to the receiver name alone, so the prefix can reach 9 + 57 = 66
    // characters.
    _prefix = receiverName.isEmpty() ? QByteArrayLiteral("receiver") : (QByteArrayLiteral("receiver-") + sanitizeGraphName(receiverName).toUtf8());
}

QString PipelineDotDumper::defaultFolder()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    return cache.isEmpty() ? QString() : cache + QStringLiteral("/mox-pipeline-dot");
}

void PipelineDotDumper::dump(GstElement *pipeline, const QByteArray &name) const
{
    // A function-local static runs its initialiser once, so the notice appears at most once per
    // process, however many receivers dump.
    static const bool noticeLogged = []() {
        if (qEnvironmentVariableIsEmpty("GST_DEBUG_DUMP_DOT_DIR")) {
            qCDebug(GstVideoReceiverLog) << "Pipeline dot-graph dumps are disabled. Set GST_DEBUG_DUMP_DOT_DIR=/path/to/dir to enable.";
        }
        return true;
    }();
    Q_UNUSED(noticeLogged);
    if (pipeline) {
        const QByteArray graph = _prefix + '-' + name;
        gst_debug_bin_to_dot_file(GST_BIN(pipeline), PipelineDotDumperDetail::details, graph.constData());
    }
}

void PipelineDotDumper::snapshot(GstElement *pipeline, const QString &label) const
{
    if (!pipeline) {
        return;
    }
    const QString name = sanitizeGraphName(label);
    dump(pipeline, name.toUtf8());
    const QString folder = defaultFolder();
    // With the variable set, dump() has already handled the graph. An empty folder means the
    // system named no cache location, and nothing is saved.
    if (qEnvironmentVariableIsEmpty("GST_DEBUG_DUMP_DOT_DIR") && !folder.isEmpty()) {
        const QString path = writeDotFile(pipeline, QString::fromUtf8(_prefix) + QLatin1Char('-') + name, folder);
        if (!path.isEmpty()) {
            qCDebug(GstVideoReceiverLog) << "Pipeline graph saved to" << path;
        }
    }
}

QString PipelineDotDumper::writeDotFile(GstElement *pipeline, const QString &baseName, const QString &folder)
{
    if (!pipeline || folder.isEmpty()) {
        return QString();
    }
    const QDir dir(folder);
    // QDir::Time sorts newest first and Reversed turns that round, so the oldest graph is at the
    // front. Every dot file in the folder counts, whichever receiver it came from.
    QFileInfoList graphs = dir.entryInfoList({QStringLiteral("*.dot")}, QDir::Files, QDir::Time | QDir::Reversed);
    // Leaves room for the file about to be written: with 12 graphs present, 3 are removed, 9 stay
    // and the new one makes 10. An entry leaves the list even if its file cannot be deleted, so
    // the loop ends.
    while (graphs.size() > PipelineDotDumperDetail::maxGraphs - 1) {
        (void) QFile::remove(graphs.takeFirst().absoluteFilePath());
    }
    // The string belongs to the caller; the byte array below copies it, so it is freed whether or
    // not the write succeeds.
    gchar *text = gst_debug_bin_to_dot_data(GST_BIN(pipeline), PipelineDotDumperDetail::details);
    if (!text) {
        return QString();
    }
    // Milliseconds keep apart two graphs of the same name taken within one second.
    const QString fileName = QStringLiteral("%1-%2.dot")
                                 .arg(sanitizeGraphName(baseName), QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")));
    const QString path = dir.absoluteFilePath(fileName);
    const bool written = MOXFileHelper::atomicWrite(path, QByteArray(text));
    g_free(text);
    return written ? path : QString();
}
