// Independent MAVLink peer for the cross-check test, built on the npm package node-mavlink.
//
//   node mavlink_peer.js definitions
//       JSON array of every message node-mavlink knows: id, name, CRC_EXTRA, length, fields.
//   node mavlink_peer.js encode <seed> <keyHex> <framesPerMessage>
//       JSON lines, one frame each, with random field values; every third frame is signed.
//   node mavlink_peer.js decode <keyHex> <file>
//       Reads JSON lines {frame, msgid, signed, fields} written by the station, splits and
//       parses the frames with node-mavlink, checks checksums, signatures and every field.
//       Prints one JSON summary line.

'use strict';

const fs = require('fs');
const mavlink = require('node-mavlink');

function registry() {
    const classes = new Map();
    for (const dialect of ['minimal', 'standard', 'common', 'ardupilotmega', 'uavionix', 'icarous', 'asluav',
                           'development', 'ualberta', 'storm32']) {
        const reg = mavlink[dialect] && mavlink[dialect].REGISTRY;
        if (!reg) {
            continue;
        }
        for (const id of Object.keys(reg)) {
            if (!classes.has(Number(id))) {
                classes.set(Number(id), reg[id]);
            }
        }
    }
    return [...classes.entries()].sort((a, b) => a[0] - b[0]).map(entry => entry[1]);
}

function mulberry32(seed) {
    let a = seed >>> 0;
    return function () {
        a = (a + 0x6D2B79F5) >>> 0;
        let t = a;
        t = Math.imul(t ^ (t >>> 15), t | 1);
        t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
        return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
    };
}

function randomScalar(rand, type) {
    const int = (lo, hi) => lo + Math.floor(rand() * (hi - lo + 1));
    switch (type) {
    case 'int8_t': return int(-128, 127);
    case 'uint8_t':
    case 'uint8_t_mavlink_version': return int(0, 255);
    case 'char': return int(32, 126);
    case 'int16_t': return int(-32768, 32767);
    case 'uint16_t': return int(0, 65535);
    case 'int32_t': return int(-2147483648, 2147483647);
    case 'uint32_t': return int(0, 4294967295);
    case 'int64_t': return BigInt.asIntN(64, (BigInt(int(0, 4294967295)) << 32n) | BigInt(int(0, 4294967295)));
    case 'uint64_t': return (BigInt(int(0, 4294967295)) << 32n) | BigInt(int(0, 4294967295));
    case 'float': return Math.fround((rand() - 0.5) * 2 * Math.pow(10, int(-3, 6)));
    case 'double': return (rand() - 0.5) * 2 * Math.pow(10, int(-3, 12));
    default: throw new Error('unknown type ' + type);
    }
}

function randomValue(rand, field) {
    if (field.type === 'char[]') {
        const length = Math.floor(rand() * (field.length + 1));
        let text = '';
        for (let i = 0; i < length; i++) {
            text += String.fromCharCode(32 + Math.floor(rand() * 95));
        }
        return text;
    }
    if (field.type.endsWith('[]')) {
        const base = field.type.slice(0, -2);
        return Array.from({length: field.length}, () => randomScalar(rand, base));
    }
    return randomScalar(rand, field.type);
}

function jsonValue(value) {
    if (typeof value === 'bigint') {
        return value.toString();
    }
    if (Array.isArray(value)) {
        return value.map(jsonValue);
    }
    return value;
}

function definitions() {
    const out = registry().map(clazz => ({
        id: clazz.MSG_ID,
        name: clazz.MSG_NAME,
        crc: clazz.MAGIC_NUMBER,
        length: clazz.PAYLOAD_LENGTH,
        fields: clazz.FIELDS.map(f => ({name: f.source, type: f.type, length: f.length || 0, offset: f.offset,
                                         extension: f.extension})),
    }));
    process.stdout.write(JSON.stringify(out) + '\n');
}

function encode(seed, keyHex, perMessage) {
    const rand = mulberry32(seed);
    const key = Buffer.from(keyHex, 'hex');
    let timestamp = Date.now();
    let seq = 0;
    const lines = [];
    let n = 0;
    for (const clazz of registry()) {
        for (let i = 0; i < perMessage; i++, n++) {
            const message = new clazz();
            const fields = {};
            for (const field of clazz.FIELDS) {
                const value = randomValue(rand, field);
                message[field.name] = value;
                fields[field.source] = jsonValue(value);
            }
            const signed = n % 3 === 2;
            // Signed frames come from a few senders: a receiver keeps at most 64 signing streams.
            const sysid = signed ? 1 + (n % 16) : 1 + Math.floor(rand() * 254);
            const compid = signed ? 1 : Math.floor(rand() * 256);
            const protocol = new mavlink.MavLinkProtocolV2(sysid, compid,
                signed ? mavlink.MavLinkProtocolV2.IFLAG_SIGNED : 0, 0);
            let frame = protocol.serialize(message, seq);
            seq = (seq + 1) & 0xFF;
            if (signed) {
                frame = protocol.sign(frame, 7, key, timestamp++);
            }
            lines.push(JSON.stringify({msgid: clazz.MSG_ID, name: clazz.MSG_NAME, sysid, compid, signed,
                                       frame: frame.toString('hex'), fields}));
        }
    }
    process.stdout.write(lines.join('\n') + '\n');
}

function sameValue(actual, expected, type) {
    if (Array.isArray(expected)) {
        if (!Array.isArray(actual) || actual.length < expected.length) {
            return false;
        }
        const base = type.slice(0, -2);
        return expected.every((e, i) => sameValue(actual[i], e, base));
    }
    if (typeof actual === 'bigint') {
        return actual.toString() === String(expected);
    }
    if (type === 'char' && typeof actual === 'string') {
        return actual.charCodeAt(0) === expected || (actual === '\u0000' && expected === 0);
    }
    return actual === expected;
}

function decode(keyHex, file) {
    const key = Buffer.from(keyHex, 'hex');
    const entries = fs.readFileSync(file, 'utf8').split('\n').filter(l => l.length).map(l => JSON.parse(l));
    const classes = new Map(registry().map(c => [c.MSG_ID, c]));
    const failures = [];
    const packets = [];
    const splitter = new mavlink.MavLinkPacketSplitter({}, {
        onCrcError: buffer => failures.push('checksum error in ' + buffer.toString('hex')),
    });
    const parser = new mavlink.MavLinkPacketParser();
    splitter.pipe(parser);
    parser.on('data', packet => packets.push(packet));
    parser.on('end', () => {
        let checked = 0;
        let signedChecked = 0;
        if (packets.length !== entries.length) {
            failures.push(`node-mavlink split ${packets.length} packets out of ${entries.length} frames`);
        }
        for (let i = 0; i < Math.min(packets.length, entries.length); i++) {
            const packet = packets[i];
            const entry = entries[i];
            const clazz = classes.get(entry.msgid);
            if (packet.header.msgid !== entry.msgid || !clazz) {
                failures.push(`frame ${i}: message id ${packet.header.msgid}, expected ${entry.msgid}`);
                continue;
            }
            if (entry.signed) {
                if (!packet.signature || !packet.signature.matches(key)) {
                    failures.push(`frame ${i} (${clazz.MSG_NAME}): signature does not verify`);
                }
                signedChecked++;
            }
            const data = packet.protocol.data(packet.payload, clazz);
            for (const field of clazz.FIELDS) {
                if (!(field.source in entry.fields)) {
                    continue;
                }
                const expected = entry.fields[field.source];
                if (!sameValue(data[field.name], expected, field.type)) {
                    failures.push(`frame ${i} (${clazz.MSG_NAME}.${field.source}): node-mavlink read ` +
                                  `${JSON.stringify(jsonValue(data[field.name]))}, station wrote ${JSON.stringify(expected)}`);
                }
            }
            checked++;
        }
        process.stdout.write(JSON.stringify({checked, signedChecked, failures: failures.slice(0, 30),
                                             failureCount: failures.length}) + '\n');
    });
    for (const entry of entries) {
        splitter.write(Buffer.from(entry.frame, 'hex'));
    }
    splitter.end();
}

const [mode, ...args] = process.argv.slice(2);
if (mode === 'definitions') {
    definitions();
} else if (mode === 'encode') {
    encode(Number(args[0]), args[1], Number(args[2]));
} else if (mode === 'decode') {
    decode(args[0], args[1]);
} else {
    process.stderr.write('usage: mavlink_peer.js definitions | encode <seed> <keyHex> <n> | decode <keyHex> <file>\n');
    process.exit(2);
}
