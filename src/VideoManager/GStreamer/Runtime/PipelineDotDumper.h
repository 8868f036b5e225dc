#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <gst/gst.h>

/// Graphviz pictures of a running pipeline, for diagnosis. GStreamer writes them into the folder
/// of GST_DEBUG_DUMP_DOT_DIR; without that variable a snapshot goes to "mox-pipeline-dot" in the
/// cache location, which keeps the 10 newest graphs. One dumper per receiver.
class PipelineDotDumper
{
public:
    void setName(const QString &receiverName);
    QByteArray prefix() const { return _prefix; }

    void dump(GstElement *pipeline, const QByteArray &name) const;
    void snapshot(GstElement *pipeline, const QString &label) const;

    /// At most 57 characters of letters, digits, "-" and "_" (others become "_"); "graph" when
    /// nothing is left.
    static QString sanitizeGraphName(const QString &text);
    /// Writes the pipeline's graph as "<base>-<UTC time>.dot" into `folder`, keeping at most 10
    /// graphs there; the written path, or empty.
    static QString writeDotFile(GstElement *pipeline, const QString &baseName, const QString &folder);
    /// The folder of snapshots without GST_DEBUG_DUMP_DOT_DIR.
    static QString defaultFolder();

private:
    QByteArray _prefix = QByteArrayLiteral("receiver");
};
