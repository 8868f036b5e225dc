/*
 * Builds a KML document as a DOM tree. The constructor lays down the header and the Document
 * element, and the builders then append to that element or to a parent the caller passes in.
 * QDomElement is a handle to a shared node, so an element can be filled further after it has been
 * attached or returned. KML fixes the order of child elements, so the order of the append calls in
 * each builder matters.
 */
#include "KMLDomDocument.h"

#include <cmath>

MOX_LOGGING_CATEGORY(KMLDomDocumentLog, "Utilities.KMLDomDocument")

namespace KMLDomDocumentDetail {

// Fixed notation avoids exponents for tiny values. Seven decimals resolve about 1 cm on the
// ground.
QString degrees(double value)
{
    return QString::number(value, 'f', 7);
}

// A coordinate without altitude holds NaN, which is not a usable KML number, so it is written as
// 0.00.
QString metres(double value)
{
    return QString::number(std::isnan(value) ? 0.0 : value, 'f', 2);
}

// Tells features from the header children of Document, such as name, open and Style. addStyle()
// uses it to find where the header ends.
bool isFeature(const QDomElement &element)
{
    const QString tag = element.tagName();
    return tag == QLatin1String("Placemark") || tag == QLatin1String("Folder") || tag == QLatin1String("Document")
        || tag == QLatin1String("NetworkLink") || tag == QLatin1String("GroundOverlay");
}

} // namespace KMLDomDocumentDetail

// _rootDocumentElement must exist before the addTextElement() and _addBalloonStyle() calls, which
// append to it. It may already be attached to the kml element by then, because the handle still
// points to the same node.
KMLDomDocument::KMLDomDocument(const QString &documentName)
{
    appendChild(createProcessingInstruction(QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));

    QDomElement kmlElement = createElement(QStringLiteral("kml"));
    kmlElement.setAttribute(QStringLiteral("xmlns"), QString::fromLatin1(kmlNamespace));
    kmlElement.setAttribute(QStringLiteral("xmlns:xsi"), QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"));
    kmlElement.setAttribute(QStringLiteral("xsi:schemaLocation"),
                            QStringLiteral("%1 %2").arg(QString::fromLatin1(kmlNamespace),
                                                        QStringLiteral("http://schemas.opengis.net/kml/2.2.0/ogckml22.xsd")));

    _rootDocumentElement = createElement(QStringLiteral("Document"));
    kmlElement.appendChild(_rootDocumentElement);
    appendChild(kmlElement);

    addTextElement(_rootDocumentElement, QStringLiteral("name"), documentName);
    addTextElement(_rootDocumentElement, QStringLiteral("open"), QStringLiteral("1"));

    _addBalloonStyle();
}

// KML puts longitude first, the reverse of QGeoCoordinate's constructor. Latitude 47.5, longitude
// 8.25 and no altitude give "8.2500000,47.5000000,0.00".
QString KMLDomDocument::kmlCoordString(const QGeoCoordinate &coord)
{
    return QStringLiteral("%1,%2,%3")
        .arg(KMLDomDocumentDetail::degrees(coord.longitude()), KMLDomDocumentDetail::degrees(coord.latitude()),
             KMLDomDocumentDetail::metres(coord.altitude()));
}

QString KMLDomDocument::kmlColorString(const QColor &color, double opacity)
{
    const int alpha = static_cast<int>(opacity * 255.0);
    return QStringLiteral("%1%2%3%4")
        .arg(alpha, 2, 16, QLatin1Char('0'))
        .arg(color.blue(), 2, 16, QLatin1Char('0'))
        .arg(color.green(), 2, 16, QLatin1Char('0'))
        .arg(color.red(), 2, 16, QLatin1Char('0'));
}

// The value goes in as a text node, so characters such as < and & are escaped when the document is
// serialised.
void KMLDomDocument::addTextElement(QDomElement &parentElement, const QString &name, const QString &value)
{
    QDomElement textElement = createElement(name);
    textElement.appendChild(createTextNode(value));
    parentElement.appendChild(textElement);
}

// $[description] is a KML placeholder that the viewer replaces with the feature's own description.
// The style applies only to features that refer to it by its id; createPlacemarkElement() adds no
// such reference.
void KMLDomDocument::_addBalloonStyle()
{
    QDomElement style = createElement(QStringLiteral("Style"));
    style.setAttribute(QStringLiteral("id"), QStringLiteral("BalloonStyle"));
    QDomElement balloonStyle = createElement(QStringLiteral("BalloonStyle"));
    addTextElement(balloonStyle, QStringLiteral("text"), QStringLiteral("$[description]"));
    style.appendChild(balloonStyle);
    _rootDocumentElement.appendChild(style);
}

void KMLDomDocument::addLookAt(QDomElement &parentElement, const QGeoCoordinate &coord)
{
    // Child order of the KML 2.2 schema: longitude before latitude.
    QDomElement lookAt = createElement(QStringLiteral("LookAt"));
    addTextElement(lookAt, QStringLiteral("longitude"), KMLDomDocumentDetail::degrees(coord.longitude()));
    addTextElement(lookAt, QStringLiteral("latitude"), KMLDomDocumentDetail::degrees(coord.latitude()));
    addTextElement(lookAt, QStringLiteral("altitude"), KMLDomDocumentDetail::metres(coord.altitude()));
    // Heading, tilt and range are the same for every look-at: the view is tilted 45 degrees and
    // stands 2500 m from the point.
    addTextElement(lookAt, QStringLiteral("heading"), QStringLiteral("-100"));
    addTextElement(lookAt, QStringLiteral("tilt"), QStringLiteral("45"));
    addTextElement(lookAt, QStringLiteral("range"), QStringLiteral("2500"));
    parentElement.appendChild(lookAt);
}

// The placemark is attached to Document straight away. Appending the returned element to a folder
// moves it there, since a DOM node has only one parent.
QDomElement KMLDomDocument::createPlacemarkElement(const QString &name)
{
    QDomElement placemark = createElement(QStringLiteral("Placemark"));
    _rootDocumentElement.appendChild(placemark);
    addTextElement(placemark, QStringLiteral("name"), name);
    addTextElement(placemark, QStringLiteral("visibility"), QStringLiteral("1"));
    return placemark;
}

QDomElement KMLDomDocument::createFolderElement(const QString &name)
{
    QDomElement folder = createElement(QStringLiteral("Folder"));
    addTextElement(folder, QStringLiteral("name"), name);
    _rootDocumentElement.appendChild(folder);
    return folder;
}

// Returns an empty style for the caller to fill, for example with addLineStyle(). Ids are not
// checked for duplicates. With the children name, open, Style, Placemark, the new style lands
// between Style and Placemark, so styles added one after another keep their call order.
QDomElement KMLDomDocument::addStyle(const QString &styleId)
{
    // Styles belong to the Document's header, ahead of the features it contains, so a style
    // added after placemarks still yields a schema-valid document.
    QDomElement style = createElement(QStringLiteral("Style"));
    style.setAttribute(QStringLiteral("id"), styleId);
    // Stays null when the document has no feature yet; the style can then simply go last.
    QDomElement firstFeature;
    for (QDomElement child = _rootDocumentElement.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        if (KMLDomDocumentDetail::isFeature(child)) {
            firstFeature = child;
            break;
        }
    }
    if (firstFeature.isNull()) {
        _rootDocumentElement.appendChild(style);
    } else {
        _rootDocumentElement.insertBefore(style, firstFeature);
    }
    return style;
}

void KMLDomDocument::addLineStyle(QDomElement &parentElement, const QColor &color, int width, double opacity)
{
    QDomElement lineStyle = createElement(QStringLiteral("LineStyle"));
    addTextElement(lineStyle, QStringLiteral("color"), kmlColorString(color, opacity));
    addTextElement(lineStyle, QStringLiteral("width"), QString::number(width));
    parentElement.appendChild(lineStyle);
}

// altitudeMode is written unchecked; the kmlAltitudeMode constants of the class hold the usable
// values.
QDomElement KMLDomDocument::addPoint(QDomElement &parentElement, const QGeoCoordinate &coord, const QString &altitudeMode)
{
    // Child order of the KML 2.2 schema: extrude, altitudeMode, coordinates.
    QDomElement point = createElement(QStringLiteral("Point"));
    addTextElement(point, QStringLiteral("extrude"), QStringLiteral("1"));
    addTextElement(point, QStringLiteral("altitudeMode"), altitudeMode);
    addTextElement(point, QStringLiteral("coordinates"), kmlCoordString(coord));
    parentElement.appendChild(point);
    return point;
}

// Writes one coordinate tuple per line. With closeRing the first vertex is repeated at the end, as
// a LinearRing needs: A, B, C becomes A, B, C, A. Rings are therefore passed in open, or the
// closing vertex would appear twice.
QDomElement KMLDomDocument::_coordinatesElement(const QList<QGeoCoordinate> &coords, bool closeRing)
{
    QString text;
    for (const QGeoCoordinate &coord : coords) {
        text += kmlCoordString(coord) + QLatin1Char('\n');
    }
    // first() must not be called on an empty list, so an empty ring stays empty.
    if (closeRing && !coords.isEmpty()) {
        text += kmlCoordString(coords.first()) + QLatin1Char('\n');
    }
    QDomElement coordinates = createElement(QStringLiteral("coordinates"));
    coordinates.appendChild(createTextNode(text));
    return coordinates;
}

QDomElement KMLDomDocument::addLineString(QDomElement &parentElement, const QList<QGeoCoordinate> &coords, const QString &altitudeMode)
{
    QDomElement lineString = createElement(QStringLiteral("LineString"));
    addTextElement(lineString, QStringLiteral("extrude"), QStringLiteral("1"));
    addTextElement(lineString, QStringLiteral("tessellate"), QStringLiteral("1"));
    addTextElement(lineString, QStringLiteral("altitudeMode"), altitudeMode);
    lineString.appendChild(_coordinatesElement(coords, false));
    parentElement.appendChild(lineString);
    return lineString;
}

QDomElement KMLDomDocument::addPolygon(QDomElement &parentElement, const QList<QGeoCoordinate> &outerRing,
                                       const QList<QList<QGeoCoordinate>> &innerRings, const QString &altitudeMode)
{
    QDomElement polygon = createElement(QStringLiteral("Polygon"));
    addTextElement(polygon, QStringLiteral("altitudeMode"), altitudeMode);

    // Outer and inner rings differ only in the name of the wrapping element. Each hole gets an
    // innerBoundaryIs of its own, after the outer boundary as the schema orders them.
    const auto addBoundary = [&](const QString &boundaryName, const QList<QGeoCoordinate> &ring) {
        QDomElement boundary = createElement(boundaryName);
        QDomElement linearRing = createElement(QStringLiteral("LinearRing"));
        linearRing.appendChild(_coordinatesElement(ring, true));
        boundary.appendChild(linearRing);
        polygon.appendChild(boundary);
    };
    addBoundary(QStringLiteral("outerBoundaryIs"), outerRing);
    for (const QList<QGeoCoordinate> &ring : innerRings) {
        addBoundary(QStringLiteral("innerBoundaryIs"), ring);
    }
    parentElement.appendChild(polygon);
    return polygon;
}
