/*
 * Classifies one status text by fixed phrases and extracts the number, sensor name or side it
 * carries. Parsing keeps no state between texts, so following the course of a calibration is left
 * to the caller. The tests run from the progress marker through the prefix to the individual
 * phrases, and the first match returns.
 */
#include "PX4SensorsCalibrationText.h"

#include <QtCore/QStringList>

namespace PX4SensorsCalibrationText {

namespace {

// Reads the first word only, so "down side done, rotate to a different side" gives Down. The words
// name the side facing down, hence "front" is NoseDown and "up" is UpsideDown; an unknown word
// gives None while the message keeps its kind.
Side sideFromWord(const QString &body)
{
    const QString word = body.section(QLatin1Char(' '), 0, 0);
    if (word == QLatin1String("down")) {
        return Side::Down;
    }
    if (word == QLatin1String("up")) {
        return Side::UpsideDown;
    }
    if (word == QLatin1String("left")) {
        return Side::Left;
    }
    if (word == QLatin1String("right")) {
        return Side::Right;
    }
    if (word == QLatin1String("front")) {
        return Side::NoseDown;
    }
    if (word == QLatin1String("back")) {
        return Side::TailDown;
    }
    return Side::None;
}

} // namespace

Message parse(const QString &rawText)
{
    Message message;
    message.text = rawText;
    // Has to precede the matching, since an escaped "progress &lt;45&gt;" would not contain the
    // marker searched for below.
    message.text.replace(QLatin1String("&lt;"), QLatin1String("<")).replace(QLatin1String("&gt;"), QLatin1String(">"));
    const QString &text = message.text;

    // Tested before the prefix, so a marker counts with or without "[cal] ".
    if (text.contains(QLatin1String("progress <"))) {
        // Takes what follows the last "<" up to the next ">": "progress <45>" gives "45".
        const QString number = text.section(QLatin1Char('<'), -1).section(QLatin1Char('>'), 0, 0);
        bool ok = false;
        const int percent = number.toInt(&ok, 10);
        message.kind = ok ? Kind::Progress : Kind::UnreadableProgress;
        // A vehicle may overshoot or send garbage; the progress is a fraction of the whole run.
        message.percent = ok ? qBound(0, percent, 100) : 0;
        return message;
    }

    const QLatin1String prefix("[cal] ");
    if (!text.startsWith(prefix)) {
        return message;
    }
    const QString body = text.mid(prefix.size());
    message.detail = body;

    const QLatin1String started("calibration started: ");
    if (body.startsWith(started)) {
        // Exactly two pieces are accepted: "2 mag" gives version 2 and sensor "mag", while "2"
        // alone or "1 mag" is unsupported. Splitting an empty string still yields one empty piece,
        // so constFirst() has something to read.
        const QStringList pieces = body.mid(started.size()).split(QLatin1Char(' '));
        bool ok = false;
        const int version = pieces.constFirst().toInt(&ok, 10);
        if (pieces.size() != 2 || !ok || version != supportedVersion) {
            message.kind = Kind::UnsupportedStart;
            return message;
        }
        message.kind = Kind::Started;
        message.detail = pieces.at(1);
        return message;
    }
    if (body.endsWith(QLatin1String("orientation detected"))) {
        message.kind = Kind::OrientationDetected;
        message.side = sideFromWord(body);
        return message;
    }
    if (body.endsWith(QLatin1String("side done, rotate to a different side"))) {
        message.kind = Kind::SideDone;
        message.side = sideFromWord(body);
        return message;
    }
    if (body.endsWith(QLatin1String("side already completed"))) {
        message.kind = Kind::SideAlreadyCompleted;
        return message;
    }
    if (body.startsWith(QLatin1String("calibration done:"))) {
        message.kind = Kind::Done;
    } else if (body.startsWith(QLatin1String("calibration cancelled"))) {
        message.kind = Kind::Cancelled;
    } else if (body.startsWith(QLatin1String("calibration failed"))) {
        message.kind = Kind::Failed;
    } else {
        // Prefixed but unrecognised texts stay distinct from Plain, and their detail is already
        // set.
        message.kind = Kind::Other;
    }
    return message;
}

} // namespace PX4SensorsCalibrationText
