#pragma once

#include <QtCore/QString>

#include <functional>

/// How providers read their access tokens and the custom address: by the name of the
/// application setting ("mapboxToken", "customURL", ...), afresh on every call. The settings
/// layer installs the reader at start-up; without one every value is empty, so providers that
/// need a token build no address.
namespace MapProviderSettings {

using Reader = std::function<QString(const QString &settingName)>;

void setReader(Reader reader);
QString value(const QString &settingName);

} // namespace MapProviderSettings
