// Independent MAVLink peer for the link tests, built on the npm package node-mavlink.
//
//   node comms_peer.js udp-vehicle <stationPort> <milliseconds>
//       A vehicle (system 1, component 1, ArduPilot quad, armed) sending HEARTBEAT and
//       ATTITUDE every 50 ms to 127.0.0.1:<stationPort> from an ephemeral port.
//   node comms_peer.js tcp-vehicle <milliseconds>
//       The same vehicle as a TCP server on 127.0.0.1 (ephemeral port) for the station.
//   node comms_peer.js udp-sink <milliseconds>
//       Listens on an ephemeral port (a station that receives forwarded traffic).
//   node comms_peer.js tlog <file>
//       Reads a telemetry log record by record (8-byte big-endian microseconds, one frame)
//       and decodes every frame. Prints one JSON summary line.
// The servers print {"port": N} first; every frame they receive is printed as one JSON line
// {"msgid", "sysid", "compid", "signed", "v2"}; each ends with {"done": true}.

'use strict';

const dgram = require('dgram');
const fs = require('fs');
const net = require('net');
const {PassThrough} = require('stream');
const mavlink = require('node-mavlink');

const Heartbeat = mavlink.minimal.REGISTRY[0];
const Attitude = mavlink.common.REGISTRY[30];

function print(object) {
    process.stdout.write(JSON.stringify(object) + '\n');
}

function frameReader(onPacket, onCrcError) {
    const input = new PassThrough();
    const splitter = new mavlink.MavLinkPacketSplitter({}, {onCrcError: onCrcError || (() => {})});
    const parser = new mavlink.MavLinkPacketParser();
    input.pipe(splitter).pipe(parser);
    parser.on('data', onPacket);
    return input;
}

function printPacket(packet) {
    print({msgid: packet.header.msgid, sysid: packet.header.sysid, compid: packet.header.compid,
           signed: !!packet.signature, v2: packet.header.magic === mavlink.MavLinkProtocolV2.START_BYTE});
}

function vehicleFrames() {
    const protocol = new mavlink.MavLinkProtocolV2(1, 1);
    let seq = 0;
    return function () {
        const heartbeat = new Heartbeat();
        heartbeat.type = 2;
        heartbeat.autopilot = 3;
        heartbeat.baseMode = 0x81;
        heartbeat.customMode = 0;
        heartbeat.systemStatus = 4;
        heartbeat.mavlinkVersion = 3;
        const attitude = new Attitude();
        attitude.timeBootMs = seq;
        attitude.roll = 0.25;
        attitude.pitch = -0.5;
        attitude.yaw = 1.0;
        attitude.rollspeed = 0;
        attitude.pitchspeed = 0;
        attitude.yawspeed = 0;
        const frames = [protocol.serialize(heartbeat, seq), protocol.serialize(attitude, (seq + 1) & 0xFF)];
        seq = (seq + 2) & 0xFF;
        return frames;
    };
}

function udpVehicle(stationPort, duration) {
    const socket = dgram.createSocket('udp4');
    const reader = frameReader(printPacket);
    socket.on('message', message => reader.write(message));
    socket.bind(0, '127.0.0.1', () => {
        print({port: socket.address().port});
        const next = vehicleFrames();
        const timer = setInterval(() => {
            for (const frame of next()) {
                socket.send(frame, stationPort, '127.0.0.1');
            }
        }, 50);
        setTimeout(() => {
            clearInterval(timer);
            setTimeout(() => { print({done: true}); socket.close(); }, 200);
        }, duration);
    });
}

function tcpVehicle(duration) {
    const server = net.createServer(connection => {
        const reader = frameReader(printPacket);
        connection.on('data', data => reader.write(data));
        connection.on('error', () => {});
        const next = vehicleFrames();
        const timer = setInterval(() => {
            for (const frame of next()) {
                connection.write(frame);
            }
        }, 50);
        connection.on('close', () => clearInterval(timer));
    });
    server.listen(0, '127.0.0.1', () => {
        print({port: server.address().port});
        setTimeout(() => { print({done: true}); process.exit(0); }, duration);
    });
}

function udpSink(duration) {
    const socket = dgram.createSocket('udp4');
    let crcErrors = 0;
    const reader = frameReader(printPacket, () => crcErrors++);
    socket.on('message', message => reader.write(message));
    socket.bind(0, '127.0.0.1', () => {
        print({port: socket.address().port});
        setTimeout(() => { print({done: true, crcErrors}); socket.close(); }, duration);
    });
}

function frameLength(buffer, offset) {
    const magic = buffer[offset];
    if (magic === 0xFE) {
        return 8 + buffer[offset + 1];
    }
    if (magic === 0xFD) {
        const signed = (buffer[offset + 2] & 0x01) !== 0;
        return 12 + buffer[offset + 1] + (signed ? 13 : 0);
    }
    return -1;
}

function tlog(file) {
    const data = fs.readFileSync(file);
    const records = [];
    let offset = 0;
    let malformed = 0;
    while (offset + 8 < data.length) {
        const timestamp = data.readBigUInt64BE(offset);
        const length = frameLength(data, offset + 8);
        if (length < 0 || offset + 8 + length > data.length) {
            malformed++;
            break;
        }
        records.push({timestamp, frame: data.subarray(offset + 8, offset + 8 + length)});
        offset += 8 + length;
    }
    const packets = [];
    let crcErrors = 0;
    const splitter = new mavlink.MavLinkPacketSplitter({}, {onCrcError: () => crcErrors++});
    const parser = new mavlink.MavLinkPacketParser();
    splitter.pipe(parser);
    parser.on('data', packet => packets.push(packet));
    parser.on('end', () => {
        let ordered = true;
        for (let i = 1; i < records.length; i++) {
            ordered = ordered && records[i].timestamp >= records[i - 1].timestamp;
        }
        print({records: records.length, packets: packets.length, crcErrors, malformed, ordered,
               trailing: data.length - offset,
               msgids: packets.map(p => p.header.msgid),
               signed: packets.filter(p => !!p.signature).length,
               firstTimestampUs: records.length ? records[0].timestamp.toString() : '0'});
    });
    for (const record of records) {
        splitter.write(record.frame);
    }
    splitter.end();
}

const [mode, ...args] = process.argv.slice(2);
if (mode === 'udp-vehicle') {
    udpVehicle(Number(args[0]), Number(args[1]));
} else if (mode === 'tcp-vehicle') {
    tcpVehicle(Number(args[0]));
} else if (mode === 'udp-sink') {
    udpSink(Number(args[0]));
} else if (mode === 'tlog') {
    tlog(args[0]);
} else {
    process.stderr.write('usage: comms_peer.js udp-vehicle <port> <ms> | tcp-vehicle <ms> | udp-sink <ms> | tlog <file>\n');
    process.exit(2);
}
