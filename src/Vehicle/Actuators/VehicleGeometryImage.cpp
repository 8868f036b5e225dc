/*
 * Draws the motors of a vehicle seen from above and translates clicks on that picture back into
 * motor indices. QML asks the provider for an image by vehicle id, and the provider lets the
 * geometry image of that vehicle draw itself. Each draw() records its size and the circles of the
 * highlighted motors, and getHighlightedMotorIndexAtPos() tests clicks against that record. A
 * click is therefore judged by the latest drawing, and draw() has to come first.
 */
#include "VehicleGeometryImage.h"

#include "Actuators.h"
#include "MOXPalette.h"
#include "MultiVehicleManager.h"
#include "Vehicle.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QPixmap>
#include <QtQml/QQmlEngine>

#include <array>
#include <cmath>

MOX_LOGGING_CATEGORY(VehicleGeometryImageLog, "Vehicle.Actuators.GeometryImage")

namespace GeometryImage {

namespace {

const QColor clockwiseColour(21, 158, 31, 200);
const QColor counterClockwiseColour(78, 195, 232, 200);
const QColor highlightColour(255, 68, 43, 200);
const QColor frameColour(150, 150, 150, 255);

/// A line from p to q with a filled head at q.
void drawArrow(QPainter &painter, const QPointF &p, const QPointF &q)
{
    // The origin moves to the tip q and the axes are turned so that local +y runs back towards p.
    // For an arrow pointing straight up the screen, atan2 gives -90 degrees and the rotation is 0.
    // The shaft starts 4 pixels behind the tip, inside the head, so that its end does not blunt
    // the point.
    painter.save();
    const QPointF d = q - p;
    painter.translate(q);
    painter.rotate(qRadiansToDegrees(std::atan2(d.y(), d.x())) + 90.);
    painter.drawLine(QPointF(0., 4.), QPointF(0., std::hypot(d.x(), d.y())));
    const QPointF head[] = {{-3., 8.}, {0., 0.}, {3., 8.}};
    painter.drawPolygon(head, 3);
    painter.restore();
}

struct MotorDrawing
{
    float size;
    QColor textColour;
    bool lightTheme;
};

} // namespace

QImage VehicleGeometryImage::draw(const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it has to be filled even when nothing is drawn on it.
    image.fill(Qt::transparent);
    _imageSize = size;
    // The old click areas are dropped before the early returns, so an empty picture has no
    // clickable motors.
    _positions.clear();
    if (size.isEmpty()) {
        return image;
    }

    float minX = 1e10f;
    float maxX = -1e10f;
    float minY = 1e10f;
    float maxY = -1e10f;
    // The extent covers all actuators, not only the motors that are drawn, so the scale leaves
    // room for the others too.
    for (const ActuatorGeometry &actuator : std::as_const(_actuators)) {
        minX = std::min(minX, actuator.position.x());
        maxX = std::max(maxX, actuator.position.x());
        minY = std::min(minY, actuator.position.y());
        maxY = std::max(maxY, actuator.position.y());
    }
    const float rangeX = maxX - minX;
    const float rangeY = maxY - minY;
    // Both ranges are divisors in the scale below, so a layout with no extent along one axis gives
    // an empty picture. An empty list is caught here as well.
    if (_actuators.size() < 2 || rangeX < 1e-4f || rangeY < 1e-4f) {
        return image;
    }

    // The second motor of a coaxial pair sits below the first.
    QList<const ActuatorGeometry *> upperMotors;
    QList<const ActuatorGeometry *> lowerMotors;
    QList<QPointF> motorPlaces;
    // A motor closer than 0.03 to any earlier one goes to the lower list, so the order of
    // _actuators decides which of a pair is on top. The lists point into _actuators, which must
    // not change while drawing.
    for (const ActuatorGeometry &actuator : std::as_const(_actuators)) {
        if (actuator.type != ActuatorGeometry::Type::Motor) {
            continue;
        }
        const QPointF place(actuator.position.x(), actuator.position.y());
        bool coaxial = false;
        for (const QPointF &earlier : std::as_const(motorPlaces)) {
            const float dx = float(place.x() - earlier.x());
            const float dy = float(place.y() - earlier.y());
            if (std::sqrt(dx * dx + dy * dy) < 0.03f) {
                coaxial = true;
                break;
            }
        }
        motorPlaces.append(place);
        (coaxial ? lowerMotors : upperMotors).append(&actuator);
    }

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    const int width = size.width();
    const int height = size.height();
    double h = height - 10;
    double w = width - 10;
    double shift = 0.;
    // Besides the 5 pixel margin, a picture that is not clearly wider than high gives up 15 pixels
    // at the left and bottom for the axis cross. At 256 by 256, h and w become 231 and shift 15.
    if (width < height + 60) {
        h -= 15;
        w -= 15;
        shift = 15.;
    }
    // s is the motor diameter in pixels: with h and w at 231 and up to six actuators it is about
    // 71.6.
    const double s = std::min(h, w) * (_actuators.size() <= 6 ? 0.31 : 0.25);
    // Height kept free at the bottom for lower motors, which are drawn this far below their
    // partners.
    const double extra = lowerMotors.isEmpty() ? 0. : s * 0.4 * 1.1;
    // Pixels per unit of position. One diameter is subtracted because half a disc reaches beyond
    // the outermost centre at each end; the smaller scale wins, so both directions fit without
    // distortion.
    const double k = std::min((h - extra - s) / rangeX, (w - s) / rangeY);
    // (cx, cy) is where the position origin lands, not the middle of the picture. The two agree
    // only if the actuators lie symmetrically around the origin.
    const double cx = w * 0.5 + shift + 5. - (minY + maxY) * 0.5 * k;
    const double cy = (minX + maxX) * 0.5 * k + (h - extra) * 0.5 + 5.;
    // Position x points up the picture and y to the right; the minus is needed because screen y
    // grows downwards.
    const auto screen = [&](const ActuatorGeometry &actuator) {
        return QPointF(cx + k * actuator.position.y(), cy - k * actuator.position.x());
    };

    MOXPalette palette;
    const QColor textColour = palette.textPrimary();
    const bool lightTheme = MOXPalette::globalTheme() == MOXPalette::Light;

    // Arms, body and heading.
    painter.setPen(QPen(frameColour, 6., Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    // Lower motors get no arm of their own, as they share the one of the motor above.
    for (const ActuatorGeometry *motor : std::as_const(upperMotors)) {
        painter.drawLine(QPointF(cx, cy), screen(*motor));
    }
    painter.setPen(frameColour);
    painter.setBrush(frameColour);
    const double body = s * 0.8;
    painter.drawRoundedRect(QRectF(cx - body / 2., cy - body / 2., body, body), 6., 6.);
    painter.setPen(highlightColour);
    painter.setBrush(highlightColour);
    const QPointF heading[] = {{cx - s * 0.125, cy + s * 0.25}, {cx, cy - s * 0.25}, {cx + s * 0.125, cy + s * 0.25}};
    painter.drawPolygon(heading, 3);

    // Axis cross.
    painter.setPen(QPen(textColour, 1.5));
    painter.setBrush(textColour);
    QFont font = painter.font();
    font.setPixelSize(15);
    painter.setFont(font);
    const QPointF origin(7.5, height - 7.5);
    const QPointF xTip(7.5, height - 37.5);
    const QPointF yTip(37.5, height - 7.5);
    drawArrow(painter, origin, xTip);
    painter.drawText(QRectF(xTip + QPointF(-30., -30.), QSizeF(60., 30.)), Qt::AlignBottom | Qt::AlignHCenter, QStringLiteral("x"));
    drawArrow(painter, origin, yTip);
    painter.drawText(QRectF(yTip + QPointF(0., -15.), QSizeF(30., 30.)), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral(" y"));

    const auto drawMotor = [&](const ActuatorGeometry &motor, double offset, bool lower) {
        const bool clockwise = motor.spin == ActuatorGeometry::SpinDirection::SpinCw;
        const QColor colour = clockwise ? clockwiseColour : counterClockwiseColour;
        QColor arrowColour = colour;
        arrowColour.setAlpha(255);
        arrowColour = lightTheme ? arrowColour.darker(200) : arrowColour.lighter(130);

        QPointF p = screen(motor);
        p.ry() += offset;
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(p, s / 2., s / 2.);

        // p already includes the offset. For a lower motor the label is the strip between the
        // bottom edges of the two discs, the part that the upper disc leaves visible.
        const QRectF label = lower ? QRectF(p.x() - s / 2., p.y() - offset + s / 2., s, offset) : QRectF(p.x() - s / 2., p.y() - s / 2., s, s);
        if (motor.highlighted) {
            painter.setPen(highlightColour);
            painter.setBrush(highlightColour);
            // A lower motor gets a circle of 0.2 s, which fits its strip of 0.44 s. For a pair at
            // the same place the centres are 0.72 s apart and the radii add up to 0.7 s, so their
            // click areas do not overlap.
            const double radius = lower ? s * 0.4 / 2. : s / 2.;
            painter.drawEllipse(label.center(), radius, radius);
            // Only highlighted motors are recorded, in pixels of this image, so the others cannot
            // be clicked.
            _positions.append({motor.type, motor.index, label.center(), float(radius)});
        }

        painter.setPen(textColour);
        QFont numberFont = painter.font();
        // The pixel size of a font must be greater than zero, which a tiny picture would otherwise
        // violate.
        numberFont.setPixelSize(std::max(1, int(s * 0.4)));
        painter.setFont(numberFont);
        painter.drawText(label, Qt::AlignCenter, QString::number(motor.index + motor.labelOffset));

        painter.setPen(QPen(arrowColour, 2.5, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter.setBrush(arrowColour);
        const double r = s / 2.;
        const double f = clockwise ? -1. : 1.;
        // Angles run clockwise from the right. An upper motor has arrows at its right and left, a
        // lower one at its lower right and lower left, where the upper disc does not hide them.
        const std::array<double, 2> angles = lower ? std::array<double, 2>{30., 150.} : std::array<double, 2>{0., 180.};
        for (const double angle : angles) {
            painter.save();
            painter.translate(p);
            // The arc spans 50 degrees (800 sixteenths) back from the head, so turning by 25
            // degrees centres it on the angle. The sign of f flips the head to point along the
            // spin.
            painter.rotate(clockwise ? angle + 25. : angle - 25.);
            painter.drawArc(QRectF(-r, -r, 2. * r, 2. * r), 0, clockwise ? 800 : -800);
            const QPointF head[] = {{r - 3., 3.75 * f}, {r, -3.75 * f}, {r + 3., 3.75 * f}};
            painter.drawPolygon(head, 3);
            painter.restore();
        }
    };
    // Lower motors are painted first so that the upper discs lie over them.
    for (const ActuatorGeometry *motor : std::as_const(lowerMotors)) {
        drawMotor(*motor, extra, true);
    }
    for (const ActuatorGeometry *motor : std::as_const(upperMotors)) {
        drawMotor(*motor, 0., false);
    }
    return image;
}

int VehicleGeometryImage::getHighlightedMotorIndexAtPos(const QSizeF &displaySize, const QPointF &position) const
{
    if (_imageSize.isEmpty()) {
        qCWarning(VehicleGeometryImageLog) << "Image size is not set, cannot scale position";
        return -1;
    }
    if (displaySize.isEmpty()) {
        return -1;
    }
    // The picture may be shown at another size than it was drawn. If 256 pixels are shown at 512,
    // a click at 300 is tested at 150.
    const float scaleX = float(displaySize.width()) / float(_imageSize.width());
    const float scaleY = float(displaySize.height()) / float(_imageSize.height());
    const QPointF scaled(position.x() / scaleX, position.y() / scaleY);
    int found = -1;
    for (const ImagePosition &entry : _positions) {
        if (entry.type != ActuatorGeometry::Type::Motor) {
            continue;
        }
        const QPointF d = entry.centre - scaled;
        if (std::hypot(d.x(), d.y()) < entry.radius) {
            // A click inside two circles is ambiguous and selects nothing, rather than picking one
            // by drawing order.
            if (found >= 0) {
                return -1;
            }
            found = entry.index;
        }
    }
    return found;
}

// Qt loads images of the Pixmap type in the main thread, so requestPixmap() does not read the
// vehicle's model from a loader thread.
VehicleGeometryImageProvider::VehicleGeometryImageProvider()
    : QQuickImageProvider(QQuickImageProvider::Pixmap)
{
}

int VehicleGeometryImageProvider::vehicleIdOf(const QString &id)
{
    // Only the part before the first slash counts: "3/17" gives 3. The rest may vary, which lets
    // QML request a fresh picture under a new URL. Text that is not a number, zero and negative
    // ids give -1.
    bool ok = false;
    const int vehicleId = id.section(QLatin1Char('/'), 0, 0).toInt(&ok);
    return ok && vehicleId > 0 ? vehicleId : -1;
}

QPixmap VehicleGeometryImageProvider::requestPixmap(const QString &id, QSize *size, const QSize &requestedSize)
{
    // An element without a size of its own asks for none; it gets a picture of a usable size.
    const QSize imageSize = requestedSize.isEmpty() ? QSize(256, 256) : requestedSize;
    if (size) {
        *size = imageSize;
    }
    const int vehicleId = vehicleIdOf(id);
    Vehicle *vehicle = vehicleId > 0 ? MultiVehicleManager::instance()->getVehicleById(uint(vehicleId)) : nullptr;
    Actuators *actuators = vehicle ? vehicle->actuators() : nullptr;
    if (!actuators) {
        qCDebug(VehicleGeometryImageLog) << "No actuator model for image" << id;
        // A transparent picture of the right size is returned because QML treats a null pixmap as
        // a loading error.
        QPixmap empty(imageSize);
        empty.fill(Qt::transparent);
        return empty;
    }
    return QPixmap::fromImage(actuators->geometryImage()->draw(imageSize));
}

void VehicleGeometryImageProvider::registerWith(QQmlEngine *engine)
{
    // The engine takes ownership of the provider; the lookup keeps a second call from replacing
    // the one already registered.
    if (engine && !engine->imageProvider(providerId())) {
        engine->addImageProvider(providerId(), new VehicleGeometryImageProvider());
    }
}

} // namespace GeometryImage
