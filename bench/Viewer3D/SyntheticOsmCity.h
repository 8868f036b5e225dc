#pragma once

#include <QtCore/QFile>
#include <QtCore/QtMath>
#include <QtCore/QString>

#include <cmath>
#include <cstdio>

/// Where a synthetic city lies: its bounds, the first building's centre, the step between
/// neighbouring buildings and each outline's radius, all in degrees.
struct SyntheticOsmCityLayout
{
    const char *bounds;
    double latitude;
    double longitude;
    double latitudeStep;
    double longitudeStep;
    double latitudeRadius;
    double longitudeRadius;
};

/// Writes an OSM file of `buildings` outlines of `corners` corners each, 320 to a row, one to six
/// storeys. False when the file cannot be written.
inline bool writeSyntheticOsmCity(const QString &path, int buildings, int corners, const SyntheticOsmCityLayout &layout)
{
    FILE *out = std::fopen(QFile::encodeName(path).constData(), "w");
    if (!out) {
        return false;
    }
    std::fprintf(out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<osm version=\"0.6\">\n  %s\n", layout.bounds);
    for (int b = 0; b < buildings; ++b) {
        const double lat = layout.latitude + layout.latitudeStep * (b / 320);
        const double lon = layout.longitude + layout.longitudeStep * (b % 320);
        for (int c = 0; c < corners; ++c) {
            const double angle = 2.0 * M_PI * c / corners;
            std::fprintf(out, "  <node id=\"%lld\" version=\"1\" lat=\"%.7f\" lon=\"%.7f\"/>\n", static_cast<long long>(b) * corners + c + 1,
                         lat + layout.latitudeRadius * std::sin(angle), lon + layout.longitudeRadius * std::cos(angle));
        }
    }
    for (int b = 0; b < buildings; ++b) {
        std::fprintf(out, "  <way id=\"%d\" version=\"1\">\n", b + 1);
        for (int c = 0; c <= corners; ++c) {
            std::fprintf(out, "    <nd ref=\"%lld\"/>\n", static_cast<long long>(b) * corners + (c % corners) + 1);
        }
        std::fprintf(out, "    <tag k=\"building\" v=\"yes\"/>\n    <tag k=\"building:levels\" v=\"%d\"/>\n  </way>\n", 1 + b % 6);
    }
    std::fprintf(out, "</osm>\n");
    return std::fclose(out) == 0;
}

/// Writes an OSM file of `count` buildings, 7 to a row, each the outline `outline` (metres east and
/// north of its centre). False when the file cannot be written.
inline bool writeSyntheticOutlines(const QString &path, int count, const QList<QVector2D> &outline)
{
    FILE *out = std::fopen(QFile::encodeName(path).constData(), "w");
    if (!out) {
        return false;
    }
    constexpr double kMetresPerDegree = 111320.0;
    std::fprintf(out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<osm version=\"0.6\">\n"
                      "  <bounds minlat=\"47.39\" minlon=\"8.54\" maxlat=\"47.41\" maxlon=\"8.56\"/>\n");
    for (int b = 0; b < count; ++b) {
        const double lat = 47.395 + 0.0012 * (b / 7);
        const double lon = 8.545 + 0.0016 * (b % 7);
        for (qsizetype c = 0; c < outline.size(); ++c) {
            const QVector2D metres = outline.at(c);
            std::fprintf(out, "  <node id=\"%lld\" version=\"1\" lat=\"%.8f\" lon=\"%.8f\"/>\n", static_cast<long long>(b) * outline.size() + c + 1,
                         lat + metres.y() / kMetresPerDegree, lon + metres.x() / (kMetresPerDegree * std::cos(qDegreesToRadians(lat))));
        }
    }
    for (int b = 0; b < count; ++b) {
        std::fprintf(out, "  <way id=\"%d\" version=\"1\">\n", b + 1);
        for (qsizetype c = 0; c <= outline.size(); ++c) {
            std::fprintf(out, "    <nd ref=\"%lld\"/>\n", static_cast<long long>(b) * outline.size() + (c % outline.size()) + 1);
        }
        std::fprintf(out, "    <tag k=\"building\" v=\"yes\"/>\n  </way>\n");
    }
    std::fprintf(out, "</osm>\n");
    return std::fclose(out) == 0;
}
