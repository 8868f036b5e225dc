// Reads NMEA sentences, one a line, from stdin and prints what nmea-simple (an independent
// NMEA implementation) decodes from each, as one JSON object a line.
const nmea = require("nmea-simple");
const lines = require("fs").readFileSync(0, "utf8").split("\n").filter((l) => l.length > 0);
for (const line of lines) {
    try {
        const p = nmea.parseNmeaSentence(line);
        console.log(JSON.stringify({ok: p.chxOk, lat: p.latitude, lon: p.longitude, fix: p.fixType, sats: p.satellitesInView,
                                    hdop: p.horizontalDilution, alt: p.altitudeMeters, sep: p.geoidalSeperation,
                                    time: p.time ? p.time.toISOString().substring(11, 19) : ""}));
    } catch (e) {
        console.log(JSON.stringify({ok: false, error: String(e)}));
    }
}
