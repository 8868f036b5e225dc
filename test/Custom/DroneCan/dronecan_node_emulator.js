'use strict';
// DroneCAN (UAVCAN v0) modules on one CAN bus, for the station's DroneCAN session tests. Written
// from the published DroneCAN specification: CAN identifier layout, tail byte, multi-frame
// transfers with the CRC-16-CCITT-FALSE transfer CRC seeded with the data type signature, and the
// DSDL layouts of uavcan.protocol.NodeStatus, GetNodeInfo, RestartNode, param.GetSet and
// param.ExecuteOpcode.
//
// The bus is a UDP socket on loopback: each datagram is one classic CAN frame as
// [identifier uint32 LE with bit 31 = extended frame][length uint8][8 data bytes].
// Usage: node dronecan_node_emulator.js <busPort>
//   stdin: JSON lines of commands ({"cmd":"set","node":125,"name":"...","value":...} and the like:
//          silence, mode, impersonate, crowd, behave, duplicate, fill, addString, replaceOnRestart)
//   stdout: JSON lines: {"port":N} first, then {"request":...} per served request (with the
//           number of frames and the time from its first to its last frame) and {"violation":...}
//           when requests to a node come closer than 80 ms or a transfer is broken.

const dgram = require('dgram');
const readline = require('readline');

const busPort = Number(process.argv[2]);

// ---- CRC-16-CCITT-FALSE: poly 0x1021, init 0xFFFF ----
function crcAdd(crc, bytes) {
    for (const b of bytes) {
        crc ^= b << 8;
        for (let i = 0; i < 8; i++) {
            crc = (crc & 0x8000) ? ((crc << 1) ^ 0x1021) & 0xFFFF : (crc << 1) & 0xFFFF;
        }
    }
    return crc;
}
function transferCrc(signature, payload) {
    const sig = [];
    for (let i = 0n; i < 8n; i++) sig.push(Number((signature >> (8n * i)) & 0xFFn));
    return crcAdd(crcAdd(0xFFFF, sig), payload);
}
if (crcAdd(0xFFFF, Buffer.from('123456789')) !== 0x29B1) throw new Error('CRC self-check failed');

const TYPES = {
    NodeStatus: { id: 341, sig: 0x0F0868D0C1A7C6F1n },
    GetNodeInfo: { id: 1, sig: 0xEE468A8121C46A9En },
    RestartNode: { id: 5, sig: 0x569E05394A3017F0n },
    ExecuteOpcode: { id: 10, sig: 0x3B131AC5EB69D2CDn },
    GetSet: { id: 11, sig: 0xA7B622F939D1A4D5n },
};
const SERVICE_BY_ID = Object.fromEntries(Object.entries(TYPES).filter(([n]) => n !== 'NodeStatus').map(([n, t]) => [t.id, n]));

// ---- frames ----
const sock = dgram.createSocket('udp4');
let stationAddress = null;
const events = [];
function emit(obj) { process.stdout.write(JSON.stringify(obj) + '\n'); }

function sendTransfer(canId, transferId, signature, payload) {
    let stream = Buffer.from(payload);
    if (payload.length > 7) {
        const crc = transferCrc(signature, payload);
        stream = Buffer.concat([Buffer.from([crc & 0xFF, crc >> 8]), stream]);
    }
    let offset = 0, toggle = 0;
    do {
        const chunk = Math.min(7, stream.length - offset);
        const tail = (offset === 0 ? 0x80 : 0) | (offset + chunk >= stream.length ? 0x40 : 0) | (toggle << 5) | (transferId & 0x1F);
        const data = Buffer.alloc(8);
        stream.copy(data, 0, offset, offset + chunk);
        data[chunk] = tail;
        const dgramBuf = Buffer.alloc(13);
        dgramBuf.writeUInt32LE(((canId | 0x80000000) >>> 0), 0);
        dgramBuf[4] = chunk + 1;
        data.copy(dgramBuf, 5);
        if (stationAddress) sock.send(dgramBuf, stationAddress.port, stationAddress.address);
        offset += chunk;
        toggle ^= 1;
    } while (offset < stream.length);
}

// ---- the modules ----
function int64(v) { const b = Buffer.alloc(8); b.writeBigInt64LE(BigInt(v)); return b; }
function float32(v) { const b = Buffer.alloc(4); b.writeFloatLE(v); return b; }
// uavcan.protocol.param.Value / NumericValue: tag then member.
function encodeValue(p) {
    switch (p.kind) {
    case 'int': return Buffer.concat([Buffer.from([1]), int64(p.value)]);
    case 'real': return Buffer.concat([Buffer.from([2]), float32(p.value)]);
    case 'bool': return Buffer.from([3, p.value ? 1 : 0]);
    case 'string': return Buffer.concat([Buffer.from([4, p.value.length]), p.value]);
    default: return Buffer.from([0]);
    }
}
function encodeNumeric(kind, v) {
    if (v === undefined) return Buffer.from([0]);
    return kind === 'int' ? Buffer.concat([Buffer.from([1]), int64(v)]) : Buffer.concat([Buffer.from([2]), float32(v)]);
}
function decodeValue(buf, pos) {
    const tag = buf[pos] & 0x07;
    pos += 1;
    switch (tag) {
    case 1: return [{ kind: 'int', value: Number(buf.readBigInt64LE(pos)) }, pos + 8];
    case 2: return [{ kind: 'real', value: buf.readFloatLE(pos) }, pos + 4];
    case 3: return [{ kind: 'bool', value: buf[pos] }, pos + 1];
    case 4: { const n = buf[pos]; return [{ kind: 'string', value: Buffer.from(buf.subarray(pos + 1, pos + 1 + n)) }, pos + 1 + n]; }
    default: return [{ kind: 'empty' }, pos];
    }
}

function makeModule(nodeId, uniqueIdByte) {
    return {
        nodeId,
        uniqueId: Buffer.alloc(16, uniqueIdByte),
        name: Buffer.from('com.drovi.test.node' + nodeId),
        bootAt: Date.now() - 60000,
        mode: 0,
        params: [
            { name: 'ESC_RATE', kind: 'int', value: 50, def: 50, min: 0, max: 400, clampAbove: 300 },
            { name: 'GAIN', kind: 'real', value: 0.5, def: 0.5, min: 0, max: 2 },
            { name: 'KEY', kind: 'string', value: Buffer.from([0x00, 0xff]), def: Buffer.from([]) },
        ],
        saved: 0,
        answers: true,        // false: hears requests but never responds
        transferIdOffset: 0,  // added to the transfer id of every response
        saveOk: true,         // the ok bit of ExecuteOpcode responses
        restartOk: true,      // the ok bit of RestartNode responses to a correct magic number
    };
}
const modules = new Map([[125, makeModule(125, 0xA5)], [126, makeModule(126, 0xB6)], [127, makeModule(127, 0xC7)]]);
let statusTransferIds = new Map();

function nodeStatus(m) {
    const uptime = Math.floor((Date.now() - m.bootAt) / 1000);
    const b = Buffer.alloc(7);
    b.writeUInt32LE(uptime >>> 0, 0);
    b[4] = (0 << 6) | (m.mode << 3) | 0; // health OK, mode, sub-mode
    b.writeUInt16LE(0, 5);
    return b;
}
setInterval(() => {
    for (const m of modules.values()) {
        const tid = statusTransferIds.get(m.nodeId) || 0;
        statusTransferIds.set(m.nodeId, (tid + 1) & 0x1F);
        const canId = (16 << 24) | (TYPES.NodeStatus.id << 8) | m.nodeId;
        sendTransfer(canId, tid, TYPES.NodeStatus.sig, nodeStatus(m));
    }
}, 300);

function respond(m, serviceId, destination, transferId, payload) {
    if (!m.answers) return;
    transferId = (transferId + m.transferIdOffset) & 0x1F;
    const canId = (24 << 24) | (serviceId << 16) | (0 << 15) | (destination << 8) | 0x80 | m.nodeId;
    const sig = TYPES[SERVICE_BY_ID[serviceId]].sig;
    sendTransfer(canId, transferId, sig, payload);
}

function serve(m, serviceId, source, transferId, payload, frames, spanUs) {
    const service = SERVICE_BY_ID[serviceId];
    const record = { request: service, node: m.nodeId, from: source, bytes: payload.length, frames, spanUs, at: Date.now() };
    if (service === 'GetNodeInfo') {
        const status = nodeStatus(m);
        const sw = Buffer.alloc(15);
        const hw = Buffer.from([1, 0]);
        const out = Buffer.concat([status, sw, hw, m.uniqueId, Buffer.from([0]), m.name]);
        respond(m, serviceId, source, transferId, out);
    } else if (service === 'GetSet') {
        const index = payload[0] | ((payload[1] >> 3) << 8);
        const [value, pos] = decodeValue(Buffer.concat([Buffer.from([payload[1] & 0x07]), payload.subarray(2)]), 0);
        const name = payload.subarray(pos + 1).toString('latin1');
        record.index = index; record.name = name; record.write = value.kind !== 'empty';
        const p = name.length ? m.params.find((x) => x.name === name) : m.params[index];
        if (p && value.kind === p.kind) {
            let v = value.value;
            if (p.clampAbove !== undefined && v > p.clampAbove) v = p.clampAbove; // the module's own limit
            p.value = v;
            record.stored = p.kind === 'string' ? p.value.toString('hex') : p.value;
        }
        let out;
        if (!p) {
            out = Buffer.from([0, 0, 0, 0]);
        } else {
            const def = p.kind === 'string' ? { kind: 'string', value: p.def } : { kind: p.kind, value: p.def };
            out = Buffer.concat([encodeValue(p), encodeValue(def),
                p.kind === 'string' ? Buffer.from([0]) : encodeNumeric(p.kind, p.max),
                p.kind === 'string' ? Buffer.from([0]) : encodeNumeric(p.kind, p.min),
                Buffer.from(p.name, 'latin1')]);
        }
        respond(m, serviceId, source, transferId, out);
    } else if (service === 'ExecuteOpcode') {
        m.saved += 1;
        const out = Buffer.alloc(7);
        out[6] = m.saveOk ? 0x80 : 0;
        respond(m, serviceId, source, transferId, out);
    } else if (service === 'RestartNode') {
        const magic = Buffer.from([0x1E, 0x1B, 0x55, 0xCE, 0xAC]);
        const magicOk = payload.length === 5 && payload.equals(magic);
        const ok = magicOk && m.restartOk;
        record.magicOk = magicOk;
        respond(m, serviceId, source, transferId, Buffer.from([ok ? 0x80 : 0]));
        if (ok) setTimeout(() => {
            m.bootAt = Date.now();
            if (m.uniqueIdAfterRestart) m.uniqueId = m.uniqueIdAfterRestart; // another module came up
        }, 200);
    }
    emit(record);
}

// ---- reception: reassembly by (type, source, destination, kind) ----
const partial = new Map();
let lastRequestAt = new Map();
sock.on('message', (buf, rinfo) => {
    stationAddress = rinfo; // the bridge announces itself with any datagram
    if (buf.length !== 13) return;
    const now = process.hrtime.bigint();
    const id = buf.readUInt32LE(0);
    if (!(id & 0x80000000)) return;
    const canId = id & 0x1FFFFFFF;
    const len = buf[4];
    const data = buf.subarray(5, 5 + len);
    if (!(canId & 0x80)) return; // the station sends services only
    const serviceId = (canId >> 16) & 0xFF;
    const isRequest = (canId >> 15) & 1;
    const dest = (canId >> 8) & 0x7F;
    const src = canId & 0x7F;
    const m = modules.get(dest);
    if (!isRequest || !m) return;
    const tail = data[len - 1];
    const sot = tail & 0x80, eot = tail & 0x40, toggle = (tail >> 5) & 1, tid = tail & 0x1F;
    const key = `${serviceId}/${src}/${dest}`;
    let payload, frames = 1, spanUs = 0;
    if (sot && eot) {
        payload = Buffer.from(data.subarray(0, len - 1));
    } else if (sot) {
        partial.set(key, { tid, toggle: 1, crc: data[0] | (data[1] << 8), bytes: [Buffer.from(data.subarray(2, len - 1))], startedAt: now, frames: 1 });
        return;
    } else {
        const st = partial.get(key);
        if (!st || st.tid !== tid || st.toggle !== toggle) { emit({ violation: 'bad frame sequence' }); return; }
        st.bytes.push(Buffer.from(data.subarray(0, len - 1)));
        st.toggle ^= 1;
        st.frames += 1;
        if (!eot) return;
        partial.delete(key);
        payload = Buffer.concat(st.bytes);
        const sig = TYPES[SERVICE_BY_ID[serviceId]].sig;
        if (transferCrc(sig, payload) !== st.crc) { emit({ violation: 'transfer CRC' }); return; }
        frames = st.frames;
        spanUs = Number((now - st.startedAt) / 1000n);
    }
    const last = lastRequestAt.get(dest);
    const at = Date.now();
    if (last !== undefined && at - last < 78) emit({ violation: 'requests closer than 80 ms', gapMs: at - last });
    lastRequestAt.set(dest, at);
    if (SERVICE_BY_ID[serviceId]) serve(m, serviceId, src, tid, payload, frames, spanUs);
});

readline.createInterface({ input: process.stdin }).on('line', (line) => {
    const c = JSON.parse(line);
    const m = modules.get(c.node);
    if (c.cmd === 'set' && m) {
        const p = m.params.find((x) => x.name === c.name);
        if (p) p.value = c.value;
    } else if (c.cmd === 'addString' && m) {
        // A string parameter after the others (names up to 92 bytes, values up to 128 bytes).
        m.params.push({ name: c.name, kind: 'string', value: Buffer.from(c.value, 'latin1'), def: Buffer.from([]) });
    } else if (c.cmd === 'replaceOnRestart' && m) {
        m.uniqueIdAfterRestart = Buffer.alloc(16, c.uniqueIdByte); // another module behind the same node id
    } else if (c.cmd === 'fill' && m) {
        // Integer parameters up to the given count, for long lists.
        for (let i = m.params.length; i < c.count; i++) {
            m.params.push({ name: 'P' + String(i).padStart(3, '0'), kind: 'int', value: i, def: 0, min: 0, max: 1000 });
        }
    } else if (c.cmd === 'silence' && m) {
        modules.delete(c.node);
    } else if (c.cmd === 'mode' && m) {
        m.mode = c.mode & 0x07; // 7: offline
    } else if (c.cmd === 'impersonate' && !m) {
        modules.set(c.node, makeModule(c.node, c.node)); // another module appears under this id
    } else if (c.cmd === 'crowd') {
        // Modules under every id the bus does not use yet, so that no id is left free.
        for (let id = 1; id <= 127; id++) if (!modules.has(id)) modules.set(id, makeModule(id, id));
    } else if (c.cmd === 'behave' && m) {
        // Switches of a module's answers: answers, transferIdOffset, saveOk, restartOk.
        for (const key of ['answers', 'transferIdOffset', 'saveOk', 'restartOk']) {
            if (c[key] !== undefined) m[key] = c[key];
        }
    } else if (c.cmd === 'duplicate' && m) {
        m.params.push({ ...m.params[0] }); // the next index repeats the first name
    }
    emit({ ack: c.cmd });
});

sock.bind(busPort || 0, '127.0.0.1', () => emit({ port: sock.address().port }));
