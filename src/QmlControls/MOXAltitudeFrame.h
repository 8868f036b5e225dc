#pragma once

#include <QtCore/QObject>

/// The frame a planned altitude is given in. Mission items, rally points and survey patterns
/// store it, and plan files carry the numbers: the values never change. QML reads the same
/// values off the Aerivon singleton (Aerivon.AltitudeFrameRelative, ...), whose enum is built
/// from this one.
namespace MOXAltitudeFrame {
Q_NAMESPACE

enum AltitudeFrame {
    AltitudeFrameMixed = 0,
    AltitudeFrameRelative = 1,
    AltitudeFrameAbsolute = 2,
    AltitudeFrameCalcAboveTerrain = 3,
    AltitudeFrameTerrain = 4,
    AltitudeFrameNone = 5,
};
Q_ENUM_NS(AltitudeFrame)

} // namespace MOXAltitudeFrame
