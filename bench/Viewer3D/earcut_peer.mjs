// Times npm earcut on the polygons of a JSON file for bench_PolygonTriangulator.
// Usage: node earcut_peer.mjs <node_modules dir> <polygons.json>
// The file holds a list of polygons, each a list of rings of [x, y] points (outline first).
// For each line "<polygon number>" read on standard input, triangulates that polygon once and
// prints {"ms": <time of the earcut call>, "triangles": <count>, "area": <sum of the areas>}.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { pathToFileURL } from 'node:url';

const [modules, polygonsPath] = process.argv.slice(2);
const earcut = (await import(pathToFileURL(join(modules, 'earcut', 'src', 'earcut.js')).href)).default;

const polygons = JSON.parse(readFileSync(polygonsPath, 'utf8')).map((rings) => {
    const vertices = [];
    const holes = [];
    rings.forEach((ring, r) => {
        if (r > 0) {
            holes.push(vertices.length / 2);
        }
        for (const [x, y] of ring) {
            vertices.push(x, y);
        }
    });
    return { vertices: Float64Array.from(vertices), holes };
});

function areaOf(vertices, triangles) {
    let sum = 0;
    for (let t = 0; t < triangles.length; t += 3) {
        const [a, b, c] = [triangles[t] * 2, triangles[t + 1] * 2, triangles[t + 2] * 2];
        sum += Math.abs((vertices[b] - vertices[a]) * (vertices[c + 1] - vertices[a + 1])
            - (vertices[c] - vertices[a]) * (vertices[b + 1] - vertices[a + 1])) / 2;
    }
    return sum;
}

process.stdout.write(JSON.stringify({ ready: polygons.length }) + '\n');
for await (const line of createInterface({ input: process.stdin })) {
    const polygon = polygons[Number(line)];
    if (!polygon) {
        break;
    }
    const start = process.hrtime.bigint();
    const triangles = earcut(polygon.vertices, polygon.holes, 2);
    const ms = Number(process.hrtime.bigint() - start) / 1e6;
    process.stdout.write(JSON.stringify({ ms, triangles: triangles.length / 3, area: areaOf(polygon.vertices, triangles) }) + '\n');
}
