// Both sides of the MAVLink mission download, built on the npm package node-mavlink (an
// implementation independent of the station), for the plan transfer benchmark.
//
//   node mission_peer.js vehicle <stationPort> <items>
//       The autopilot side: system 1, component 1 (ArduPilot quad) on an ephemeral UDP port of
//       127.0.0.1, a HEARTBEAT every second to 127.0.0.1:<stationPort>. MISSION_REQUEST_LIST is
//       answered with MISSION_COUNT, MISSION_REQUEST_INT and MISSION_REQUEST with MISSION_ITEM_INT
//       (waypoints), each to the asking address. Prints {"port": N} once it listens.
//   node mission_peer.js client <vehiclePort> <rounds>
//       The library's own client: downloads the vehicle's mission <rounds> times (request list,
//       then each item in turn, then MISSION_ACK) and prints {"items": n, "ms": [...]}.
// Frames are read with the library's splitter and parser, one datagram at a time.

'use strict';

const dgram = require('dgram');
const {PassThrough} = require('stream');
const mavlink = require('node-mavlink');

const REGISTRY = {...mavlink.minimal.REGISTRY, ...mavlink.common.REGISTRY};
const Heartbeat = REGISTRY[0];
const MissionRequest = REGISTRY[40];
const MissionRequestList = REGISTRY[43];
const MissionCount = REGISTRY[44];
const MissionAck = REGISTRY[47];
const MissionRequestInt = REGISTRY[51];
const MissionItemInt = REGISTRY[73];

function print(object) {
    process.stdout.write(JSON.stringify(object) + '\n');
}

/// Decoded messages of the datagrams written to it, with the sender's address of each.
function messageReader(onMessage) {
    const input = new PassThrough({objectMode: false});
    const splitter = new mavlink.MavLinkPacketSplitter();
    const parser = new mavlink.MavLinkPacketParser();
    input.pipe(splitter).pipe(parser);
    const senders = [];
    parser.on('data', packet => {
        const clazz = REGISTRY[packet.header.msgid];
        const sender = senders.shift();
        if (clazz) {
            onMessage(packet.header, packet.protocol.data(packet.payload, clazz), sender);
        }
    });
    return (datagram, sender) => {
        senders.push(sender);
        input.write(datagram);
    };
}

function vehicle(stationPort, itemCount) {
    const protocol = new mavlink.MavLinkProtocolV2(1, 1);
    let seq = 0;
    const socket = dgram.createSocket('udp4');
    const send = (message, port, address) => {
        socket.send(protocol.serialize(message, seq), port, address);
        seq = (seq + 1) & 0xFF;
    };
    const read = messageReader((header, data, sender) => {
        if (data instanceof MissionRequestList) {
            const count = new MissionCount();
            count.targetSystem = header.sysid;
            count.targetComponent = header.compid;
            count.count = data.missionType === 0 ? itemCount : 0;
            count.missionType = data.missionType;
            send(count, sender.port, sender.address);
        } else if (data instanceof MissionRequestInt || data instanceof MissionRequest) {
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
        }
    });
    socket.on('message', (datagram, rinfo) => read(datagram, rinfo));
    socket.bind(0, '127.0.0.1', () => {
        print({port: socket.address().port});
        const heartbeat = () => {
            const message = new Heartbeat();
            message.type = 2;
            message.autopilot = 3;
            message.baseMode = 0x01;
            message.customMode = 0;
            message.systemStatus = 3;
            message.mavlinkVersion = 3;
            send(message, stationPort, '127.0.0.1');
        };
        heartbeat();
        setInterval(heartbeat, 1000);
    });
}

function client(vehiclePort, rounds) {
    const protocol = new mavlink.MavLinkProtocolV2(254, 190);
    let seq = 0;
    const socket = dgram.createSocket('udp4');
    const send = message => {
        socket.send(protocol.serialize(message, seq), vehiclePort, '127.0.0.1');
        seq = (seq + 1) & 0xFF;
    };
    const times = [];
    let count = 0;
    let started = 0n;
    const requestItem = index => {
        const request = new MissionRequestInt();
        request.targetSystem = 1;
        request.targetComponent = 1;
        request.seq = index;
        request.missionType = 0;
        send(request);
    };
    const startRound = () => {
        started = process.hrtime.bigint();
        const request = new MissionRequestList();
        request.targetSystem = 1;
        request.targetComponent = 1;
        request.missionType = 0;
        send(request);
    };
    const read = messageReader((header, data) => {
        if (data instanceof MissionCount) {
            count = data.count;
            requestItem(0);
        } else if (data instanceof MissionItemInt) {
            if (data.seq + 1 < count) {
                requestItem(data.seq + 1);
                return;
            }
            const ack = new MissionAck();
            ack.targetSystem = 1;
            ack.targetComponent = 1;
            ack.type = 0;
            ack.missionType = 0;
            send(ack);
            times.push(Number(process.hrtime.bigint() - started) / 1e6);
            if (times.length < rounds) {
                startRound();
            } else {
                print({items: count, ms: times});
                socket.close();
            }
        }
    });
    socket.on('message', (datagram, rinfo) => read(datagram, rinfo));
    socket.bind(0, '127.0.0.1', startRound);
}

const [mode, ...args] = process.argv.slice(2);
if (mode === 'vehicle') {
    vehicle(Number(args[0]), Number(args[1]));
} else if (mode === 'client') {
    client(Number(args[0]), Number(args[1]));
} else {
    process.stderr.write('usage: mission_peer.js vehicle <stationPort> <items> | client <vehiclePort> <rounds>\n');
    process.exit(2);
}
