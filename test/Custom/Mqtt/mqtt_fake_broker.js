// A scripted MQTT broker for the transport's acceptance rules: it answers CONNECT, SUBSCRIBE and
// PINGREQ as the named scenario says, sometimes with packets no real broker would send.
// The client id of each connection names its scenario, so one broker serves every case.
// It prints {"published": topic, "bytes": N} for every PUBLISH and {"disconnect": client id} for
// every DISCONNECT that arrives.
// Usage: node mqtt_fake_broker.js  -> prints {"port": N} once it listens on 127.0.0.1.
'use strict';
const net = require('net');
const mqttPacket = require('mqtt-packet');

function connack(returnCode, sessionPresent = false) {
    return mqttPacket.generate({ cmd: 'connack', returnCode, sessionPresent });
}
function suback(messageId, granted) {
    return Buffer.from([0x90, 0x03, messageId >> 8, messageId & 0xff, granted]);
}
function lengthBytes(length) {
    const out = [];
    do {
        let digit = length % 128;
        length = Math.floor(length / 128);
        if (length > 0) digit |= 0x80;
        out.push(digit);
    } while (length > 0);
    return Buffer.from(out);
}
// A PUBLISH built by hand so that flags, topic bytes and sizes can break the rules.
function publish(header, topicBytes, message, packetId) {
    const topic = Buffer.isBuffer(topicBytes) ? topicBytes : Buffer.from(topicBytes, 'utf8');
    const parts = [Buffer.from([topic.length >> 8, topic.length & 0xff]), topic];
    if (packetId !== undefined) parts.push(Buffer.from([packetId >> 8, packetId & 0xff]));
    parts.push(Buffer.isBuffer(message) ? message : Buffer.from(message));
    const body = Buffer.concat(parts);
    return Buffer.concat([Buffer.from([header]), lengthBytes(body.length), body]);
}
const topic = 'drovi/up';

// Each scenario: what to send on CONNECT, on SUBSCRIBE (given its packet id) and whether PINGREQ
// is answered.
const scenarios = {
    'normal': {},
    'connack-refused-5': { onConnect: (s) => { s.write(connack(5)); setTimeout(() => s.write(Buffer.from([0xd0, 0x00])), 100); } },
    'connack-session-present': { onConnect: (s) => s.write(connack(0, true)) },
    'suback-failure': { onSubscribe: (s, id) => s.write(suback(id, 0x80)) },
    'suback-qos1': { onSubscribe: (s, id) => s.write(suback(id, 0x01)) },
    'suback-wrong-id': { onSubscribe: (s, id) => s.write(suback((id + 1) & 0xffff, 0x00)) },
    'suback-before-subscribe': { onConnect: (s) => { s.write(connack(0)); setTimeout(() => s.write(suback(1, 0x00)), 100); } },
    'suback-twice': { onSubscribe: (s, id) => s.write(Buffer.concat([suback(id, 0x00), suback(id, 0x00)])) },
    'pingresp-payload': { onConnect: (s) => s.write(Buffer.concat([connack(0), Buffer.from([0xd0, 0x01, 0x00])])) },
    'publish-before-subscribe': { onConnect: (s) => s.write(Buffer.concat([connack(0), publish(0x30, topic, 'early')])) },
    'publish-qos1': { afterSuback: () => publish(0x32, topic, 'q1', 7) },
    'publish-dup': { afterSuback: () => publish(0x38, topic, 'dup') },
    'publish-plus-topic': { afterSuback: () => publish(0x30, 'drovi/+', 'wild') },
    'publish-hash-topic': { afterSuback: () => publish(0x30, 'drovi/#', 'wild') },
    'publish-empty-topic': { afterSuback: () => publish(0x30, '', 'empty') },
    'publish-bad-utf8-topic': { afterSuback: () => publish(0x30, Buffer.from([0x64, 0xc3, 0x28]), 'bad') },
    'publish-nul-topic': { afterSuback: () => publish(0x30, Buffer.from([0x64, 0x00]), 'nul') },
    'publish-retained': { afterSuback: () => publish(0x31, topic, 'kept') },
    'publish-other-topic': { afterSuback: () => publish(0x30, 'drovi/other', 'other') },
    'publish-65536': { afterSuback: () => publish(0x30, topic, Buffer.alloc(65536, 0x41)) },
    'publish-65537': { afterSuback: () => publish(0x30, topic, Buffer.alloc(65537, 0x41)) },
    'length-131073': { afterSuback: () => publish(0x30, 'a'.repeat(65535), Buffer.alloc(65536, 0x42)) },
    'length-131074': { afterSuback: () => Buffer.concat([Buffer.from([0x30]), lengthBytes(131074)]) },
    'length-five-bytes': { afterSuback: () => Buffer.from([0x30, 0x80, 0x80, 0x80, 0x80, 0x01]) },
    'half-packet': { afterSuback: () => Buffer.from([0x30, 0x0a, 0x00, 0x08, 0x64]) },
    'burst-200': {
        afterSuback: () => {
            const packets = [];
            for (let i = 0; i < 200; ++i) packets.push(publish(0x30, topic, 'm' + i));
            return Buffer.concat(packets);
        },
    },
    'unanswered-ping': { answerPing: false },
    'second-connack': { afterSuback: () => connack(0) },
};

const server = net.createServer((socket) => {
    const parser = mqttPacket.parser({ protocolVersion: 4 });
    let scenario = scenarios.normal;
    let clientId = '';
    parser.on('packet', (packet) => {
        if (packet.cmd === 'connect') {
            clientId = packet.clientId;
            scenario = scenarios[packet.clientId];
            if (!scenario) {
                console.error('unknown scenario ' + packet.clientId);
                socket.destroy();
                return;
            }
            if (scenario.onConnect) scenario.onConnect(socket);
            else socket.write(connack(0));
        } else if (packet.cmd === 'subscribe') {
            if (scenario.onSubscribe) scenario.onSubscribe(socket, packet.messageId);
            else socket.write(suback(packet.messageId, 0x00));
            if (scenario.afterSuback) socket.write(scenario.afterSuback());
        } else if (packet.cmd === 'pingreq') {
            if (scenario.answerPing !== false) socket.write(mqttPacket.generate({ cmd: 'pingresp' }));
        } else if (packet.cmd === 'publish') {
            console.log(JSON.stringify({ published: packet.topic, bytes: packet.payload.length }));
        } else if (packet.cmd === 'disconnect') {
            console.log(JSON.stringify({ disconnect: clientId }));
        }
    });
    parser.on('error', (error) => console.error('parse error: ' + error.message));
    socket.on('data', (data) => parser.parse(data));
    socket.on('error', () => {});
});
server.listen(0, '127.0.0.1', () => console.log(JSON.stringify({ port: server.address().port })));
process.stdin.on('end', () => process.exit(0));
process.stdin.resume();
