// Writes telemetry logs with the independent MAVLink implementation node-mavlink, for the
// replay tests and benchmarks.
//
//   node tlog_peer.js write <file> <records> <intervalUs> [little|big] [truncate] [start=<us>]
//       Records cycle HEARTBEAT (system 1, ArduPilot quadrotor), ATTITUDE and SYS_STATUS;
//       timestamps start one hour ago (or at the given µs since the epoch) and step by
//       intervalUs. "little" stores them little-endian; "truncate" cuts the last record in half.
//       Prints one JSON line per whole record: {"msgid":..,"seq":..,"ts":..,"at":..} (at: the
//       record's byte offset).

'use strict';

const fs = require('fs');
const mavlink = require('node-mavlink');

function message(n) {
    switch (n % 3) {
    case 0: {
        const m = new mavlink.minimal.Heartbeat();
        m.type = 2;            // quadrotor
        m.autopilot = 3;       // ArduPilot
        m.baseMode = 1;
        m.customMode = 0;
        m.systemStatus = 4;
        m.mavlinkVersion = 3;
        return m;
    }
    case 1: {
        const m = new mavlink.common.Attitude();
        m.timeBootMs = n;
        m.roll = 0.1;
        m.pitch = 0.2;
        m.yaw = 0.3;
        return m;
    }
    default: {
        const m = new mavlink.common.SysStatus();
        m.voltageBattery = 12000 + (n % 100);
        m.batteryRemaining = 80;
        return m;
    }
    }
}

function write(file, records, intervalUs, endian, truncate, startUs) {
    const protocol = new mavlink.MavLinkProtocolV2(1, 1);
    const start = startUs !== undefined ? BigInt(startUs) : BigInt(Date.now() - 3600 * 1000) * 1000n;
    let at = 0;
    const chunks = [];
    const lines = [];
    for (let n = 0; n < records; n++) {
        const seq = n & 0xFF;
        const frame = protocol.serialize(message(n), seq);
        const ts = start + BigInt(n) * BigInt(intervalUs);
        const stamp = Buffer.alloc(8);
        if (endian === 'little') {
            stamp.writeBigUInt64LE(ts);
        } else {
            stamp.writeBigUInt64BE(ts);
        }
        chunks.push(stamp, frame);
        if (!(truncate && n === records - 1)) {
            lines.push(JSON.stringify({msgid: [0, 30, 1][n % 3], seq, ts: ts.toString(), at}));
        }
        at += stamp.length + frame.length;
    }
    let data = Buffer.concat(chunks);
    if (truncate) {
        const last = chunks[chunks.length - 1];
        data = data.subarray(0, data.length - Math.ceil(last.length / 2));
    }
    fs.writeFileSync(file, data);
    process.stdout.write(lines.join('\n') + '\n');
}

const [command, ...args] = process.argv.slice(2);
if (command === 'write') {
    const options = args.slice(3);
    const start = options.find((option) => option.startsWith('start='));
    write(args[0], Number(args[1]), Number(args[2]), options.includes('little') ? 'little' : 'big', options.includes('truncate'),
          start !== undefined ? start.slice('start='.length) : undefined);
} else {
    process.stderr.write('usage: tlog_peer.js write <file> <records> <intervalUs> [little|big] [truncate]\n');
    process.exit(2);
}
