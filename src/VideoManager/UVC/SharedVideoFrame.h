#pragma once

#include <QtMultimedia/QVideoFrame>

/// A frame whose metadata (rotation, mirror, times) can change without touching `source`.
/// QVideoFrame shares its metadata between copies and this Qt offers no public way to wrap the
/// same pixel buffer in a second frame, so the pixels of a mappable frame are copied once into a
/// frame of the same format. An invalid or unmappable source comes back as a plain copy.
QVideoFrame shareVideoFrame(const QVideoFrame &source);
