// The aircraft side of an MQTT relay, as a 4G gateway does it: it connects to the aircraft's TCP
// port and to the broker (npm mqtt), publishes everything the aircraft sends to the up topic and
// writes everything from the down topic to the aircraft.
// Usage: node mqtt_gateway.js BROKER_PORT AIRCRAFT_PORT UP_TOPIC DOWN_TOPIC [CA_FILE USER PASSWORD]
// (with a CA file the broker is reached over TLS, verified against it, with the user's password).
// Prints {"ready": true} once subscribed and {"down": N} for every message of N bytes.
'use strict';
const fs = require('fs');
const net = require('net');
const mqtt = require('mqtt');

const [brokerPort, aircraftPort, upTopic, downTopic, caFile, username, password] = process.argv.slice(2);
const options = { host: '127.0.0.1', port: Number(brokerPort), protocolVersion: 4, clean: true, reconnectPeriod: 0 };
if (caFile) {
    Object.assign(options, { protocol: 'mqtts', ca: fs.readFileSync(caFile), rejectUnauthorized: true, username, password });
}
const client = mqtt.connect(options);
const aircraft = net.connect({ host: '127.0.0.1', port: Number(aircraftPort) });

client.on('connect', () => {
    client.subscribe(downTopic, { qos: 0 }, (error) => {
        if (error) {
            console.error('subscribe failed: ' + error.message);
            process.exit(1);
        }
        aircraft.on('data', (data) => client.publish(upTopic, data, { qos: 0 }));
        console.log(JSON.stringify({ ready: true }));
    });
});
client.on('message', (topic, payload) => {
    console.log(JSON.stringify({ down: payload.length }));
    aircraft.write(payload);
});
client.on('error', (error) => console.error('mqtt: ' + error.message));
aircraft.on('error', (error) => console.error('aircraft: ' + error.message));
process.stdin.on('end', () => process.exit(0));
process.stdin.resume();
