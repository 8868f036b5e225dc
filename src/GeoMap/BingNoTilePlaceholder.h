#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

class MapProvider;

// The image a Bing tile service returns where it has no imagery, shipped as the resource
// ":/res/BingNoTileBytes.dat". An empty resource switches the check off.
namespace BingNoTilePlaceholder {

// The bytes of a placeholder file; empty, with a warning, when it cannot be opened.
QByteArray readFile(const QString &fileName);

// The placeholder bytes, read from the resource once per process (empty when it cannot be read).
QByteArray bytes();

// Whether the body is the placeholder of a Bing provider.
bool matches(const QByteArray &body, const MapProvider *provider);

// Test support: replaces the resource's bytes (an empty array switches the check off).
void setBytesForTests(const QByteArray &bytes);

} // namespace BingNoTilePlaceholder
