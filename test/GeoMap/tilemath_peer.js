// Independent Web Mercator tile math for the GeoMap tests: reads one "lon lat zoom" line per
// point from stdin and prints, per point, the tile (tilebelt) and the projected metres and tile
// bounds (sphericalmercator) as one JSON array.
const tilebelt = require('@mapbox/tilebelt');
const { SphericalMercator } = require('@mapbox/sphericalmercator');

const merc = new SphericalMercator({ size: 256, antimeridian: false });
const input = require('fs').readFileSync(0, 'utf8').trim().split('\n');
const out = input.map((line) => {
    const [lon, lat, zoom] = line.split(' ').map(Number);
    const tile = tilebelt.pointToTile(lon, lat, zoom);
    const metres = merc.forward([lon, lat]);
    const bbox = tilebelt.tileToBBOX(tile);
    const west = merc.forward([bbox[0], bbox[1]]);
    const east = merc.forward([bbox[2], bbox[3]]);
    const back = merc.inverse(metres);
    return { tile, metres, bounds: [west[0], west[1], east[0], east[1]], back };
});
process.stdout.write(JSON.stringify(out));
