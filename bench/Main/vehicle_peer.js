// An independent vehicle for the whole program's transfer benchmark, built on the npm package
// node-mavlink and written after the MAVLink protocol documents (heartbeat, command, parameter
// and mission protocols), not after the station's own scripted vehicle.
//
//   node vehicle_peer.js <stationPort> <parameters> <lost> <items>
//
// System 1, component 1, a generic quadrotor on an ephemeral UDP port of 127.0.0.1. It sends a
// HEARTBEAT every second and a telemetry mix (ATTITUDE, GLOBAL_POSITION_INT, VFR_HUD, SYS_STATUS)
// of about 100 messages a second to 127.0.0.1:<stationPort>, and answers whoever asks, at the
// asking address:
//   COMMAND_LONG             COMMAND_ACK; MAV_CMD_REQUEST_MESSAGE for AUTOPILOT_VERSION is
//                            accepted and answered (mission and parameter protocols as integers
//                            and floats, MAVLink 2, fence and rally), any other message refused
//   PARAM_REQUEST_LIST       <parameters> PARAM_VALUEs (REAL32), 25 a millisecond; every
//                            <lost>th of them is left out of the list once (0: none), so the
//                            station must read it again
//   PARAM_REQUEST_READ       that parameter's PARAM_VALUE, by index or by name
//   MISSION_REQUEST_LIST     MISSION_COUNT: <items> for the mission, none for fence and rally
//   MISSION_REQUEST_INT      MISSION_ITEM_INT (a home, then waypoints)
//   MISSION_ACK              the transfer's end
// Prints {"port": N} once it listens, then one line per transfer as it ends:
//   {"params": n, "reReads": r, "ms": t}  from the list request to the last left-out parameter
//                                         read again (or to the list's end when none was lost)
//   {"mission": n, "ms": t}               from the mission's list request to its acknowledgement

'use strict';

const dgram = require('dgram');
const {PassThrough} = require('stream');
const mavlink = require('node-mavlink');

const REGISTRY = {...mavlink.minimal.REGISTRY, ...mavlink.standard.REGISTRY, ...mavlink.common.REGISTRY};
const byName = name => Object.values(REGISTRY).find(clazz => clazz.MSG_NAME === name);
const Heartbeat = byName('HEARTBEAT');
const SysStatus = byName('SYS_STATUS');
const Attitude = byName('ATTITUDE');
const GlobalPositionInt = byName('GLOBAL_POSITION_INT');
const VfrHud = byName('VFR_HUD');
const CommandLong = byName('COMMAND_LONG');
const CommandAck = byName('COMMAND_ACK');
const AutopilotVersion = byName('AUTOPILOT_VERSION');
const ParamRequestRead = byName('PARAM_REQUEST_READ');
const ParamRequestList = byName('PARAM_REQUEST_LIST');
const ParamValue = byName('PARAM_VALUE');
const MissionRequestList = byName('MISSION_REQUEST_LIST');
const MissionRequestInt = byName('MISSION_REQUEST_INT');
const MissionCount = byName('MISSION_COUNT');
const MissionItemInt = byName('MISSION_ITEM_INT');
const MissionAck = byName('MISSION_ACK');

const MAV_CMD_REQUEST_MESSAGE = 512;
const MAV_RESULT_ACCEPTED = 0;
const MAV_RESULT_UNSUPPORTED = 3;
const MAV_PARAM_TYPE_REAL32 = 9;
// MISSION_INT, PARAM_FLOAT, COMMAND_INT, MAVLINK2, MISSION_FENCE, MISSION_RALLY
const CAPABILITIES = 4n | 2n | 8n | 8192n | 16384n | 32768n;

function print(object) {
    process.stdout.write(JSON.stringify(object) + '\n');
}

function now() {
    return Number(process.hrtime.bigint()) / 1e6;
}

/// Decoded messages of the datagrams written to it, with the sender's address.
function messageReader(onMessage) {
    const input = new PassThrough();
    const splitter = new mavlink.MavLinkPacketSplitter();
    const parser = new mavlink.MavLinkPacketParser();
    input.pipe(splitter).pipe(parser);
    // One station talks to the vehicle: its frames are answered at the address it last sent from.
    let sender = null;
    parser.on('data', packet => {
        const clazz = REGISTRY[packet.header.msgid];
        if (clazz) {
            onMessage(packet.header, packet.protocol.data(packet.payload, clazz), sender);
        }
    });
    return (datagram, from) => {
        sender = from;
        input.write(datagram);
    };
}

function parameterName(index) {
    return 'PEER_P' + String(index).padStart(4, '0');
}

function parameterValue(index) {
    return Math.fround(index * 0.5 + 1);
}

function vehicle(stationPort, parameterCount, lost, itemCount) {
    const protocol = new mavlink.MavLinkProtocolV2(1, 1);
    let seq = 0;
    const socket = dgram.createSocket('udp4');
    const send = (message, port, address) => {
        socket.send(protocol.serialize(message, seq), port || stationPort, address || '127.0.0.1');
        seq = (seq + 1) & 0xFF;
    };

    const parameterMessage = (index, target) => {
        const value = new ParamValue();
        value.paramId = parameterName(index);
        value.paramValue = parameterValue(index);
        value.paramType = MAV_PARAM_TYPE_REAL32;
        value.paramCount = parameterCount;
        value.paramIndex = index;
        send(value, target.port, target.address);
    };
    // Parameters left out of the list and not yet read again; the list's start time.
    let missing = new Set();
    let listStarted = 0;
    let reReads = 0;
    const sendList = target => {
        listStarted = now();
        reReads = 0;
        missing = new Set();
        let next = 0;
        const burst = () => {
            for (let n = 0; n < 25 && next < parameterCount; n++, next++) {
                if (lost > 0 && next % lost === lost - 1) {
                    missing.add(next);
                } else {
                    parameterMessage(next, target);
                }
            }
            if (next < parameterCount) {
                setTimeout(burst, 1);
            } else if (missing.size === 0) {
                print({params: parameterCount, reReads: 0, ms: now() - listStarted});
            }
        };
        burst();
    };

    let missionStarted = 0;
    const read = messageReader((header, data, sender) => {
        if (data instanceof CommandLong) {
            const ack = new CommandAck();
            ack.command = data.command;
            ack.targetSystem = header.sysid;
            ack.targetComponent = header.compid;
            const wanted = data.command === MAV_CMD_REQUEST_MESSAGE ? Math.round(data._param1) : -1;
            ack.result = (data.command !== MAV_CMD_REQUEST_MESSAGE || wanted === AutopilotVersion.MSG_ID)
                ? MAV_RESULT_ACCEPTED : MAV_RESULT_UNSUPPORTED;
            send(ack, sender.port, sender.address);
            if (wanted === AutopilotVersion.MSG_ID) {
                const version = new AutopilotVersion();
                version.capabilities = CAPABILITIES;
                version.uid = 0x5045455256454849n;
                version.flightSwVersion = (1 << 24) | (2 << 16) | (0 << 8) | 255;
                version.flightCustomVersion = [0, 0, 0, 0, 0, 0, 0, 0];
                version.middlewareCustomVersion = [0, 0, 0, 0, 0, 0, 0, 0];
                version.osCustomVersion = [0, 0, 0, 0, 0, 0, 0, 0];
                version.uid2 = new Array(18).fill(0);
                send(version, sender.port, sender.address);
            }
        } else if (data instanceof ParamRequestList) {
            sendList(sender);
        } else if (data instanceof ParamRequestRead) {
            let index = data.paramIndex;
            if (index < 0) {
                const name = String(data.paramId).replace(/\0.*$/, '');
                index = name.startsWith('PEER_P') ? Number(name.slice(6)) : -1;
            }
            if (index >= 0 && index < parameterCount) {
                parameterMessage(index, sender);
                if (missing.delete(index)) {
                    reReads++;
                    if (missing.size === 0) {
                        print({params: parameterCount, reReads, ms: now() - listStarted});
                    }
                }
            }
        } else if (data instanceof MissionRequestList) {
            const count = new MissionCount();
            count.targetSystem = header.sysid;
            count.targetComponent = header.compid;
            count.count = data.missionType === 0 ? itemCount : 0;
            count.missionType = data.missionType;
            count.opaqueId = 0;
            if (data.missionType === 0) {
                missionStarted = now();
            }
            send(count, sender.port, sender.address);
        } else if (data instanceof MissionRequestInt) {
            const item = new MissionItemInt();
            item.targetSystem = header.sysid;
            item.targetComponent = header.compid;
            item.seq = data.seq;
            item.frame = data.seq === 0 ? 0 : 3;  // home: global; waypoints: relative altitude
            item.command = 16;                      // NAV_WAYPOINT
            item.current = 0;
            item.autocontinue = 1;
            item.x = Math.round((47.3977 + data.seq * 1e-5) * 1e7);
            item.y = Math.round((8.5456 + data.seq * 1e-5) * 1e7);
            item.z = data.seq === 0 ? 488 : 30;
            item.missionType = data.missionType;
            send(item, sender.port, sender.address);
        } else if (data instanceof MissionAck) {
            if (data.missionType === 0 && missionStarted > 0) {
                print({mission: itemCount, ms: now() - missionStarted});
                missionStarted = 0;
            }
        }
    });
    socket.on('message', (datagram, rinfo) => read(datagram, rinfo));

    const started = now();
    const heartbeat = () => {
        const message = new Heartbeat();
        message.type = 2;             // quadrotor
        message.autopilot = 0;        // generic
        message.baseMode = 0x01;      // custom mode enabled, disarmed
        message.customMode = 0;
        message.systemStatus = 3;     // standby
        message.mavlinkVersion = 3;
        send(message);
    };
    // The telemetry mix, one message every 10 ms, the vehicle slowly circling.
    let tick = 0;
    const telemetry = () => {
        const t = (now() - started) / 1000;
        const bootMs = Math.round(t * 1000);
        switch (tick++ % 4) {
        case 0: {
            const attitude = new Attitude();
            attitude.timeBootMs = bootMs;
            attitude.roll = 0.05 * Math.sin(t);
            attitude.pitch = 0.03 * Math.cos(t);
            attitude.yaw = (t * 0.1) % (2 * Math.PI) - Math.PI;
            attitude.rollspeed = 0;
            attitude.pitchspeed = 0;
            attitude.yawspeed = 0.1;
            send(attitude);
            break;
        }
        case 1: {
            const position = new GlobalPositionInt();
            position.timeBootMs = bootMs;
            position.lat = Math.round((47.3977 + 0.0005 * Math.sin(t * 0.1)) * 1e7);
            position.lon = Math.round((8.5456 + 0.0005 * Math.cos(t * 0.1)) * 1e7);
            position.alt = 518000;
            position.relativeAlt = 30000;
            position.vx = 0;
            position.vy = 0;
            position.vz = 0;
            position.hdg = Math.round(((t * 5.7) % 360) * 100);
            send(position);
            break;
        }
        case 2: {
            const hud = new VfrHud();
            hud.airspeed = 5;
            hud.groundspeed = 5;
            hud.alt = 518;
            hud.climb = 0;
            hud.heading = Math.round((t * 5.7) % 360);
            hud.throttle = 40;
            send(hud);
            break;
        }
        default: {
            const status = new SysStatus();
            status.onboardControlSensorsPresent = 0x3F;
            status.onboardControlSensorsEnabled = 0x3F;
            status.onboardControlSensorsHealth = 0x3F;
            status.load = 300;
            status.voltageBattery = 12400;
            status.currentBattery = 800;
            status.batteryRemaining = 80;
            send(status);
            break;
        }
        }
    };
    socket.bind(0, '127.0.0.1', () => {
        print({port: socket.address().port});
        heartbeat();
        setInterval(heartbeat, 1000);
        setInterval(telemetry, 10);
    });
}

const args = process.argv.slice(2).map(Number);
if (args.length !== 4 || args.some(Number.isNaN)) {
    process.stderr.write('usage: vehicle_peer.js <stationPort> <parameters> <lost> <items>\n');
    process.exit(2);
}
vehicle(args[0], args[1], args[2], args[3]);
