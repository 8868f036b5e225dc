// Writes a recorded receiver log of six 1 Hz epochs to stdout: GGA, GLL and VTG encoded by
// nmea-simple (an independent NMEA implementation), RMC, GSA, GSV, GST and ZDA built with its
// checksum helper, and every sentence read back by its parser. The last line is "#" and the
// JSON of what the log holds, for the test to compare with.
const nmea = require("nmea-simple");
const helpers = require("nmea-simple/dist/helpers");

const out = [];
const epochs = [];
const sentence = (body) => {
    const text = helpers.appendChecksumFooter("$" + body);
    const back = nmea.parseNmeaSentence(text);
    if (!back.chxOk && back.chxOk !== undefined) {
        throw new Error("checksum refused: " + text);
    }
    out.push(text);
};
const encoded = (packet, talker) => {
    const text = nmea.encodeNmeaPacket(packet, talker);
    if (!nmea.parseNmeaSentence(text)) {
        throw new Error("cannot read back " + text);
    }
    out.push(text);
};

for (let i = 0; i < 6; i++) {
    const time = new Date(Date.UTC(2026, 11, 16, 10, 0, i));
    const hhmmss = helpers.encodeTime(time);
    const latitude = -33.8688 + i * 0.00001;
    const longitude = 151.2093 - i * 0.00002;
    const altitude = 58.3 + i * 0.1;
    const satellites = 9;
    sentence(`GNZDA,${hhmmss},16,12,2026,00,00`);
    encoded({sentenceId: "GGA", time, latitude, longitude, fixType: "rtk", satellitesInView: satellites,
             horizontalDilution: 0.8, altitudeMeters: altitude, geoidalSeperation: 22.1}, "GN");
    sentence(`GNRMC,${hhmmss},A,${helpers.encodeLatitude(latitude)},${helpers.encodeLongitude(longitude)},001.5,045.0,161226,,,A`);
    encoded({sentenceId: "VTG", trackTrue: 45.0, trackMagnetic: 43.0, speedKnots: 1.5, speedKmph: 2.78, faaMode: "A"}, "GN");
    sentence("GNGSA,A,3,01,02,03,12,,,,,,,,,1.4,0.8,1.1,1");
    sentence("GNGSA,A,3,65,66,,,,,,,,,,,1.4,0.8,1.1,2");
    sentence("GNGSA,A,3,01,05,06,,,,,,,,,,1.4,0.8,1.1,3");
    sentence("GPGSV,2,1,06,01,40,100,45,02,20,200,38,03,20,200,38,12,20,200,38,1");
    sentence("GPGSV,2,2,06,14,10,100,30,33,10,100,30,1");
    sentence("GLGSV,1,1,03,65,10,100,30,66,10,100,30,67,10,100,30,1");
    sentence("GAGSV,1,1,03,01,40,100,45,05,20,200,38,06,20,200,38,7");
    sentence(`GNGST,${hhmmss},1.0,0.5,0.4,10.0,0.30,0.40,0.60`);
    encoded({sentenceId: "GLL", latitude, longitude, time, status: "valid", faaMode: "A"}, "GN");
    epochs.push({time: hhmmss, latitude, longitude, altitude, separation: 22.1, satellites, hdop: 0.8});
}
for (const line of out) {
    console.log(line);
}
console.log("#" + JSON.stringify({epochs, inView: {1: 5, 2: 3, 3: 3, 6: 1}, used: {1: 4, 2: 2, 3: 3}}));
