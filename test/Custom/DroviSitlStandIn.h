#pragma once

// The stand-in simulator of the simulation tests and the contents of its other components.

#include <QtCore/QByteArray>
#include <QtCore/QString>

namespace DroviSitlStandIn {

// The stand-in simulator: reads the runner's arguments as the real simulator would. Each stand-in
// notes its process id in the case's folder ("$DROVI_TEST_STAND_INS") and carries that folder's
// path on its command line, so that a case can tell whether any of its stand-ins still runs;
// "linger" there is a copy of sleep.
inline const QByteArray kStandIn = R"(#!/bin/sh
port=""; sysid=""
while [ $# -gt 0 ]; do
    case "$1" in
        --serial0) port=${2#tcp:}; port=${port%:wait}; shift ;;
        --sysid) sysid=$2; shift ;;
    esac
    shift
done
vehicle="$MOX_TEST_BINARY_DIR/test/common/scripted_vehicle"
marks="$DROVI_TEST_STAND_INS"
echo $$ > "$marks/$sysid.pid"
# More than 64 KiB of binary output with near misses of the announcement, and no line end.
garbage() {
    i=0
    while [ $i -lt 80 ]; do
        head -c 1000 /dev/zero | tr '\000' '\377'
        printf '\000\001\033[2J\200SERIAL0 on TCP port \000SERIAL0 on TCP port x'
        i=$((i + 1))
    done
}
connect() { exec "$vehicle" --tcp "$port" --sysid "$sysid" --flavour ardupilot --type quad --announce "$marks" 2>/dev/null; }
case "$DROVI_TEST_SIMULATOR" in
    exit3) echo "stand-in: giving up"; exit 3 ;;
    silent) exec "$marks/linger" 300 ;;
    wrongport) echo "SERIAL0 on TCP port 1${port}"; echo "SERIAL0 on TCP port 1"; exec "$marks/linger" 300 ;;
    portdigit) echo "SERIAL0 on TCP port ${port}7"; exec "$marks/linger" 300 ;;
    portdigitthenport) echo "SERIAL0 on TCP port ${port}7"; connect ;;
    garbage) garbage; exec "$marks/linger" 300 ;;
    garbagethenport) garbage; connect ;;
    split)
        "$vehicle" --tcp "$port" --sysid "$sysid" --flavour ardupilot --type quad "$marks" 2>/dev/null &
        sleep 1; printf 'SERIAL0 on TCP '; sleep 0.3; printf 'port %s\n' "$port"; wait ;;
    *) connect ;;
esac
)";

inline QByteArray componentContent(const QString &name)
{
    if (name == QLatin1String("ArduCopter") || name == QLatin1String("ArduPlane")) {
        return kStandIn;
    }
    return QStringLiteral("stand-in component %1\n").arg(name).toUtf8().repeated(50);
}

} // namespace DroviSitlStandIn
