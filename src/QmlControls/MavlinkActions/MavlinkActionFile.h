#pragma once

// The custom actions file: a versioned JSON document ("fileType" "MavlinkActions", version 1)
// whose "actions" array lists the buttons, each with "label", "description", "mavCmd" and the
// optional "compId" (1 when missing) and "param1" to "param7" (0 when missing). Either every
// action of a file is read or none.

#include <QtCore/QByteArray>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>

#include <array>

/// What one action of a file says.
struct MavlinkActionDefinition {
    /// MAV_CMD_ENUM_END and MAV_COMPONENT_ENUM_END: the values of an action that names nothing.
    static constexpr int noCommand = 60073;
    static constexpr int noComponent = 251;

    QString label;
    QString description;
    int command = noCommand;
    int componentId = noComponent;
    std::array<float, 7> params{};
};

namespace MavlinkActionFile {

inline constexpr const char *fileType = "MavlinkActions";

/// Reads the actions of a file's root object whose header has been checked. On failure the list
/// is empty and the error is the message the user sees ("Custom actions file - incorrect
/// format: ...").
bool readActions(const QJsonObject &root, QList<MavlinkActionDefinition> &actions, QString &errorString);

/// Parses, checks the header and reads the actions of a whole file's bytes (compressed files
/// too). A document that does not parse names the line and column of the fault.
bool readActionsFromBytes(const QByteArray &bytes, QList<MavlinkActionDefinition> &actions, QString &errorString);

} // namespace MavlinkActionFile
