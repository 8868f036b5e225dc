/*
 * Declares a QDomDocument that is filled in place while the caller composes it. Methods named
 * create attach their element to Document, while most of those named add take the parent to append
 * to; addStyle() picks its own place in Document. Returned elements are handles into the same
 * tree, so changes to them show in the document.
 */
#pragma once

// A KML 2.2 document under construction: the fixed header, one Document element, and builders
// for placemarks, folders, styles, points, line strings, polygons and look-at views. Callers
// compose their export from these and serialise the DOM themselves (toByteArray()).

#include <QtGui/QColor>
#include <QtPositioning/QGeoCoordinate>
#include <QtXml/QDomDocument>

#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(KMLDomDocumentLog)

class KMLDomDocument : public QDomDocument
{
public:
    explicit KMLDomDocument(const QString &documentName);

    // Serves as both the default namespace and the first half of the schema location.
    static constexpr const char *kmlNamespace = "http://www.opengis.net/kml/2.2";
    static constexpr const char *kmlAltitudeModeAbsolute = "absolute";
    static constexpr const char *kmlAltitudeModeRelativeToGround = "relativeToGround";
    static constexpr const char *kmlAltitudeModeClampToGround = "clampToGround";

    // Static, so the text formats can be used without building a document.
    static QString kmlCoordString(const QGeoCoordinate &coord);
    static QString kmlColorString(const QColor &color, double opacity = 1.0);

    void addLookAt(QDomElement &parentElement, const QGeoCoordinate &coord);
    QDomElement createPlacemarkElement(const QString &name);
    QDomElement createFolderElement(const QString &name);
    QDomElement addStyle(const QString &styleId);
    void addLineStyle(QDomElement &parentElement, const QColor &color, int width, double opacity = 1.0);
    QDomElement addPoint(QDomElement &parentElement, const QGeoCoordinate &coord, const QString &altitudeMode);
    QDomElement addLineString(QDomElement &parentElement, const QList<QGeoCoordinate> &coords, const QString &altitudeMode);
    QDomElement addPolygon(QDomElement &parentElement, const QList<QGeoCoordinate> &outerRing,
                           const QList<QList<QGeoCoordinate>> &innerRings, const QString &altitudeMode);

    // Returns a handle, not a deep copy: children appended to it become part of this document.
    QDomElement rootDocumentElement() const { return _rootDocumentElement; }

protected:
    void addTextElement(QDomElement &parentElement, const QString &name, const QString &value);

    // Set once by the constructor; the builders that attach to Document rely on it staying
    // non-null.
    QDomElement _rootDocumentElement;

private:
    void _addBalloonStyle();
    QDomElement _coordinatesElement(const QList<QGeoCoordinate> &coords, bool closeRing);
};
