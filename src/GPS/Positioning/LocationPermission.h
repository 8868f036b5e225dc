#pragma once

#include <QtCore/QPointer>

#include <functional>

class QObject;

/// Asks the platform whether the station may use its precise location. This Qt has no
/// permission API of its own; Linux has no location permission (geoclue decides access when the
/// source starts), so the default provider answers Granted. A platform with a permission system,
/// or a test, supplies its own provider.
class LocationPermissionProvider
{
public:
    enum class Status { Undetermined, Granted, Denied };

    virtual ~LocationPermissionProvider() = default;

    virtual Status status() const = 0;
    /// Asks the user; the answer arrives later through the callback, on the GUI thread, unless
    /// the context object is gone by then.
    virtual void request(QObject *context, std::function<void(Status)> answer) = 0;
};

/// The provider of a platform without a location permission: always Granted.
class GrantedLocationPermission final : public LocationPermissionProvider
{
public:
    Status status() const override { return Status::Granted; }
    void request(QObject *context, std::function<void(Status)> answer) override;
};
