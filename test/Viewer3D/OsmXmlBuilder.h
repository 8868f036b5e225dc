/*
 * Collects XML elements as UTF-8 text in one buffer and wraps them in the document's header and
 * root element when the result is asked for. Each element call appends to that buffer and returns
 * the builder, so calls chain and elements stand in the order they were called. Ids and references
 * are not checked against each other, so a test can also write a way whose nodes are absent.
 */
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>

// Writes small OpenStreetMap XML documents for the tests.
class OsmXmlBuilder
{
public:
    using Tags = QList<QPair<QString, QString>>;
    struct Member
    {
        QString type;
        qint64 ref;
        QString role;
    };

    OsmXmlBuilder &bounds(double minLat, double minLon, double maxLat, double maxLon)
    {
        // Fixed notation with seven decimals keeps small steps apart and avoids exponents: 8.0033
        // is written as 8.0033000.
        _body += QStringLiteral("  <bounds minlat=\"%1\" minlon=\"%2\" maxlat=\"%3\" maxlon=\"%4\"/>\n")
                     .arg(minLat, 0, 'f', 7).arg(minLon, 0, 'f', 7).arg(maxLat, 0, 'f', 7).arg(maxLon, 0, 'f', 7).toUtf8();
        return *this;
    }

    OsmXmlBuilder &node(qint64 id, double lat, double lon)
    {
        _body += QStringLiteral("  <node id=\"%1\" version=\"1\" lat=\"%2\" lon=\"%3\"/>\n")
                     .arg(id).arg(lat, 0, 'f', 7).arg(lon, 0, 'f', 7).toUtf8();
        return *this;
    }

    // Text put into the document as it is, for elements the other calls cannot write.
    OsmXmlBuilder &raw(const QByteArray &text)
    {
        _body += text;
        return *this;
    }

    OsmXmlBuilder &way(qint64 id, const QList<qint64> &nodes, const Tags &tags = {})
    {
        _body += QStringLiteral("  <way id=\"%1\" version=\"1\">\n").arg(id).toUtf8();
        for (const qint64 ref : nodes) {
            _body += QStringLiteral("    <nd ref=\"%1\"/>\n").arg(ref).toUtf8();
        }
        _appendTags(tags);
        _body += "  </way>\n";
        return *this;
    }

    OsmXmlBuilder &relation(qint64 id, const QList<Member> &members, const Tags &tags)
    {
        _body += QStringLiteral("  <relation id=\"%1\" version=\"1\">\n").arg(id).toUtf8();
        for (const Member &m : members) {
            _body += QStringLiteral("    <member type=\"%1\" ref=\"%2\" role=\"%3\"/>\n").arg(m.type).arg(m.ref).arg(m.role).toUtf8();
        }
        _appendTags(tags);
        _body += "  </relation>\n";
        return *this;
    }

    // A closed square way of five node references (the first repeated) with its four nodes,
    // `size` degrees wide, south-west corner at (lat, lon); node ids start at firstNodeId.
    OsmXmlBuilder &square(qint64 wayId, qint64 firstNodeId, double lat, double lon, double size, const Tags &tags)
    {
        // Corners run south-west, south-east, north-east, north-west, counter-clockwise with north
        // up. Ids firstNodeId to firstNodeId + 3 are taken, so with firstNodeId 10 the way refers
        // to 10, 11, 12, 13, 10 and another square must start at 14 or later.
        node(firstNodeId, lat, lon);
        node(firstNodeId + 1, lat, lon + size);
        node(firstNodeId + 2, lat + size, lon + size);
        node(firstNodeId + 3, lat + size, lon);
        return way(wayId, {firstNodeId, firstNodeId + 1, firstNodeId + 2, firstNodeId + 3, firstNodeId}, tags);
    }

    QByteArray bytes() const
    {
        // The buffer itself stays unwrapped, so elements can still be added after a call.
        return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<osm version=\"0.6\" generator=\"DroviStation tests\">\n")
            + _body + QByteArrayLiteral("</osm>\n");
    }

    bool writeTo(const QString &path) const
    {
        QFile file(path);
        // WriteOnly replaces an existing file's content; a failed open skips the write and gives
        // false.
        return file.open(QIODevice::WriteOnly) && (file.write(bytes()) >= 0);
    }

private:
    void _appendTags(const Tags &tags)
    {
        for (const auto &tag : tags) {
            // Both texts go in with one arg call, so a "%2" inside the key is not taken for the
            // value's place. They are written as given, so XML special characters must arrive
            // already escaped.
            _body += QStringLiteral("    <tag k=\"%1\" v=\"%2\"/>\n").arg(tag.first, tag.second).toUtf8();
        }
    }

    QByteArray _body;
};
