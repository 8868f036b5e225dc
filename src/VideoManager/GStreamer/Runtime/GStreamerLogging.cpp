/*
 * Turns text from GLib and GStreamer into Qt log messages, choosing the Qt severity from the level
 * each library gives. GLib's text goes to one category and GStreamer's debug output to another, so
 * the two can be filtered apart. On the way, GLib messages are searched for the plugin loader's
 * failure, which is kept in a flag for the self-test to read after initialisation.
 */
#include "GStreamerLogging.h"

#include <QtCore/QString>

MOX_LOGGING_CATEGORY(GStreamerLoggingLog, "Video.GStreamer.GStreamerLogging")
MOX_LOGGING_CATEGORY_INFO(GStreamerAPILog, "Video.GStreamer.GStreamerAPI")

namespace GStreamer {

std::atomic_bool pluginLoaderFailed{false};

void glib_print_handler(const gchar *text)
{
    // Printed text usually brings its own line end, and the Qt log adds another, hence the
    // trimming.
    qCInfo(GStreamerLoggingLog).noquote() << QString::fromUtf8(text).trimmed();
}

void glib_printerr_handler(const gchar *text)
{
    qCWarning(GStreamerLoggingLog).noquote() << QString::fromUtf8(text).trimmed();
}

void glib_log_handler(const gchar *domain, GLogLevelFlags level, const gchar *message, gpointer userData)
{
    Q_UNUSED(userData);
    const QString domainText = domain ? QString::fromUtf8(domain) : QStringLiteral("GLib");
    const QString text = QString::fromUtf8(message ? message : "");
    if (text.contains(QLatin1String("External plugin loader failed"))) {
        pluginLoaderFailed.store(true);
    }
    // Logged at debug level whatever GLib's level was, so this message never shows up as a warning
    // or an error.
    if (text.contains(QLatin1String("pygobject initialization failed"), Qt::CaseInsensitive)) {
        qCDebug(GStreamerLoggingLog).noquote() << domainText << text;
        return;
    }
    // GLib mixes flags into the level: a fatal error arrives as 4 | 2 = 6, which would match no
    // case and end up as debug output. With the flags masked off it is 4, G_LOG_LEVEL_ERROR.
    const int bits = level & ~(G_LOG_FLAG_RECURSION | G_LOG_FLAG_FATAL);
    switch (bits) {
    case G_LOG_LEVEL_ERROR:
    case G_LOG_LEVEL_CRITICAL:
        qCCritical(GStreamerLoggingLog).noquote() << domainText << text;
        break;
    case G_LOG_LEVEL_WARNING:
        qCWarning(GStreamerLoggingLog).noquote() << domainText << text;
        break;
    case G_LOG_LEVEL_MESSAGE:
    case G_LOG_LEVEL_INFO:
        qCInfo(GStreamerLoggingLog).noquote() << domainText << text;
        break;
    default:
        qCDebug(GStreamerLoggingLog).noquote() << domainText << text;
        break;
    }
}

void gstreamer_log_handler(GstDebugCategory *category, GstDebugLevel level, const gchar *file, const gchar *function, gint line,
                           GObject *object, GstDebugMessage *message, gpointer userData)
{
    Q_UNUSED(category);
    Q_UNUSED(userData);
    QtMsgType type = QtDebugMsg;
    switch (level) {
    case GST_LEVEL_ERROR:
        type = QtCriticalMsg;
        break;
    case GST_LEVEL_WARNING:
        type = QtWarningMsg;
        break;
    case GST_LEVEL_FIXME:
    case GST_LEVEL_INFO:
        type = QtInfoMsg;
        break;
    default:
        type = QtDebugMsg;
        break;
    }
    // Checked before any text is built, since formatting the message and describing the object is
    // the costly part.
    if (!GStreamerAPILog().isEnabled(type)) {
        return;
    }
    QString text;
    const gchar *body = gst_debug_message_get(message);
    if (object) {
        // GST_PTR_FORMAT is understood only by GStreamer's own printf functions; the string they
        // return is released with g_free().
        gchar *description = gst_info_strdup_printf("%" GST_PTR_FORMAT, static_cast<void *>(object));
        text = QString::fromUtf8(description ? description : "") + QLatin1Char(' ') + QString::fromUtf8(body ? body : "");
        g_free(description);
    } else {
        text = QString::fromUtf8(body ? body : "");
    }
    // The context carries the place in GStreamer's source, which the qCDebug() family would
    // replace with this function's.
    const QMessageLogContext context(file, line, function, GStreamerAPILog().categoryName());
    qt_message_output(type, context, text);
}

bool debugVariablesEmpty()
{
    return qEnvironmentVariableIsEmpty("GST_DEBUG") && qEnvironmentVariableIsEmpty("GST_DEBUG_FILE") && qEnvironmentVariableIsEmpty("GST_TRACERS");
}

void setDebugLevel(int level)
{
    if (!gst_is_initialized()) {
        return;
    }
    // With no debug variable set, 7 becomes 5; with GST_DEBUG set, 7 stays 7. A negative level
    // becomes 0, which turns the output off.
    const int ceiling = debugVariablesEmpty() ? static_cast<int>(GST_LEVEL_DEBUG) : static_cast<int>(GST_LEVEL_MEMDUMP);
    const int applied = qBound(0, level, ceiling);
    gst_debug_set_default_threshold(static_cast<GstDebugLevel>(applied));
    qCDebug(GStreamerLoggingLog) << "GStreamer debug threshold set to" << applied;
}

} // namespace GStreamer
