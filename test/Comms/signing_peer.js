// Signs and checks MAVLink 2 frames with the independent implementation node-mavlink.
//
//   node signing_peer.js sign <keyHex> <linkId> <count>
//       Prints one hex frame per line: HEARTBEATs of system 1 (component 1), signed with the
//       key, link id and a timestamp from the signing clock.
//   node signing_peer.js verify <keyHex> <file>
//       Reads hex frames (one per line), splits and parses them with node-mavlink and checks
//       each signature against the key. Prints {"frames":n,"signed":n,"verified":n}.

'use strict';

const fs = require('fs');
const mavlink = require('node-mavlink');

function sign(keyHex, linkId, count) {
    const key = Buffer.from(keyHex, 'hex');
    const protocol = new mavlink.MavLinkProtocolV2(1, 1, mavlink.MavLinkProtocolV2.IFLAG_SIGNED, 0);
    // Milliseconds since the epoch; node-mavlink turns them into the 10 µs signing clock.
    let timestamp = Date.now();
    const lines = [];
    for (let i = 0; i < count; i++) {
        const message = new mavlink.minimal.Heartbeat();
        message.type = 2;
        message.autopilot = 3;
        message.baseMode = 1;
        message.customMode = 0;
        message.systemStatus = 4;
        message.mavlinkVersion = 3;
        let frame = protocol.serialize(message, i & 0xFF);
        frame = protocol.sign(frame, linkId, key, timestamp++);
        lines.push(frame.toString('hex'));
    }
    process.stdout.write(lines.join('\n') + '\n');
}

function verify(keyHex, file) {
    const key = Buffer.from(keyHex, 'hex');
    const frames = fs.readFileSync(file, 'utf8').split('\n').filter(l => l.length).map(l => Buffer.from(l, 'hex'));
    const packets = [];
    const splitter = new mavlink.MavLinkPacketSplitter({}, {});
    const parser = new mavlink.MavLinkPacketParser();
    splitter.pipe(parser);
    parser.on('data', packet => packets.push(packet));
    parser.on('end', () => {
        let signedCount = 0;
        let verified = 0;
        for (const packet of packets) {
            if (packet.signature) {
                signedCount++;
                if (packet.signature.matches(key)) {
                    verified++;
                }
            }
        }
        process.stdout.write(JSON.stringify({frames: packets.length, signed: signedCount, verified}) + '\n');
    });
    for (const frame of frames) {
        splitter.write(frame);
    }
    splitter.end();
}

const [command, ...args] = process.argv.slice(2);
if (command === 'sign') {
    sign(args[0], Number(args[1]), Number(args[2]));
} else if (command === 'verify') {
    verify(args[0], args[1]);
} else {
    process.stderr.write('usage: signing_peer.js sign <keyHex> <linkId> <count> | verify <keyHex> <file>\n');
    process.exit(2);
}
