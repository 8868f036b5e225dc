#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <gst/gst.h>

#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(GStreamerSelfTestLog)

/// The check of the installed GStreamer within a fixed budget: the bundled plugins are the ones
/// loaded, the needed elements exist, TLS and proxy lookup work through GIO, both sample streams
/// decode (with software decoders when a hardware decoder fails) and a recording in each
/// container can be written and read back. Every problem is a critical line naming its likely
/// cause; the verdict is one line and a boolean.
namespace GStreamer::SelfTest {

struct Sample
{
    const char *name;
    const char *resource;
    const char *mediaType;
    const char *parser;
};

const Sample &h264Sample();
const Sample &h265Sample();

/// Some video decoder of rank MARGINAL or above takes the sample's media type.
bool hasDecoderFor(const Sample &sample);

struct DecodeResult
{
    QString error;
    QStringList decoders;
    bool hardware = false;
};

struct PluginInfo
{
    QString name;
    QString fileName;
    bool blacklisted = false;
};

/// The mismatches between the plugins GStreamer loaded and the plugin files a bundle ships.
QStringList pluginDirProblems(const QList<PluginInfo> &plugins, const QStringList &directories, const QStringList &files);

/// The part of a pipeline run that can fail: pushes `bytes` through `appsrc` (when given) and
/// waits at most `limitMs` for the end of the stream. Empty on success.
QString runPipeline(GstElement *pipeline, GstElement *appsrc, const QByteArray &bytes, qint64 limitMs);
DecodeResult runDecode(const Sample &sample, const QByteArray &bytes, qint64 limitMs);

class Checker
{
public:
    QStringList appPluginDirs;
    QString appGioModulesDir;
    QDeadlineTimer deadline;
    int failures = 0;
    QStringList notes;

    bool run();

    void _fail(const QString &text);
    qint64 _pipelineLimit() const;

private:
    QByteArray _loadSample(const Sample &sample);
    void _checkBundledPlugins();
    void _checkPluginScanner();
    void _checkElements();
    void _checkTls();
    void _checkProxy();
    void _checkDecoding(const Sample &sample, const QByteArray &bytes);
    void _checkRecording(const QByteArray &bytes);
};

} // namespace GStreamer::SelfTest
