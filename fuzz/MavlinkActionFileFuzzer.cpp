// libFuzzer target: a custom actions file as the fly view and the joystick read it (plain or
// compressed JSON, the versioned header, then every action with its keys and numbers).

#include "FuzzSupport.h"
#include "MavlinkActionFile.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QList<MavlinkActionDefinition> actions;
    QString error;
    const bool ok = MavlinkActionFile::readActionsFromBytes(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)), actions, error);
    // Either every action is read and no error is left, or none is and the error says why.
    if (ok ? !error.isEmpty() : (!actions.isEmpty() || error.isEmpty())) {
        __builtin_trap();
    }
    return 0;
}
