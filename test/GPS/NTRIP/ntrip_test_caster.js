// A small NTRIP caster for the tests, on loopback only.
//   node ntrip_test_caster.js [--tls CERT KEY] [--raw] [--stream FILE]
// Prints "LISTENING <port>" once it accepts connections, and in HTTP mode "REQUEST <method>
// <path>" for every request it answers. HTTP mode (NTRIP 2 over HTTP/1.1,
// optionally TLS) answers by mountpoint:
//   /CHUNKED    200, the stream file in three chunks, then the end of the chunked body
//   /AUTH       200 "ok" for user:pw, else 401 with a page
//   /FORBIDDEN  403 with a page          /BUSY  503, Retry-After 600, an HTML page
//   /SLOW404    404 and the start of a page, then silence
//   /INTERIM    100 and 102 interim answers, then 200 "ok"
//   /STREAM     200 and the stream file, connection kept open
// Raw mode (NTRIP 1 over plain TCP) answers by mountpoint:
//   /ICY        "ICY 200 OK" and the stream file, kept open; bytes sent up are printed as
//               "UPSTREAM <hex>"
//   /PACED      as /ICY, the stream in 2048-byte pieces 20 ms apart (a live caster's pace)
//   /SILENT     "ICY 200 OK" and nothing more     /TEXT  "ICY 200 OK" and text lines only
//   /NOANSWER   nothing at all
//   /DRIP       an HTTP status line, then one header byte every 50 ms; prints "DRIPPING"
'use strict';
const fs = require('fs');
const http = require('http');
const https = require('https');
const net = require('net');

const args = process.argv.slice(2);
let tls = null;
let raw = false;
let stream = Buffer.alloc(0);
for (let i = 0; i < args.length; ++i) {
  if (args[i] === '--tls') { tls = { cert: fs.readFileSync(args[i + 1]), key: fs.readFileSync(args[i + 2]) }; i += 2; }
  else if (args[i] === '--raw') { raw = true; }
  else if (args[i] === '--stream') { stream = fs.readFileSync(args[i + 1]); i += 1; }
}

const busyPage = '<html><head><title>Busy</title></head><body><h1>Caster busy</h1>\n<p>Too many   users, try later.</p></body></html>';

function handle(req, res) {
  const path = req.url;
  process.stdout.write('REQUEST ' + req.method + ' ' + path + '\n');
  if (path === '/CHUNKED') {
    res.writeHead(200, { 'Content-Type': 'gnss/data' });
    const third = Math.ceil(stream.length / 3);
    res.write(stream.subarray(0, third));
    setTimeout(() => { res.write(stream.subarray(third, 2 * third)); }, 20);
    setTimeout(() => { res.end(stream.subarray(2 * third)); }, 40);
  } else if (path === '/AUTH') {
    const expected = 'Basic ' + Buffer.from('user:pw').toString('base64');
    if (req.headers.authorization === expected) {
      res.writeHead(200, { 'Content-Type': 'text/plain' });
      res.end('ok');
    } else {
      res.writeHead(401, { 'WWW-Authenticate': 'Basic realm="caster"', 'Content-Type': 'text/html' });
      res.end('<html><body>Wrong password</body></html>');
    }
  } else if (path === '/FORBIDDEN') {
    res.writeHead(403, 'Forbidden', { 'Content-Type': 'text/html' });
    res.end('<p>Mountpoint closed</p>');
  } else if (path === '/BUSY') {
    res.writeHead(503, 'Service Unavailable', { 'Retry-After': '600', 'Content-Type': 'text/html' });
    res.end(busyPage);
  } else if (path === '/SLOW404') {
    res.writeHead(404, 'Not Found', { 'Content-Type': 'text/html' });
    res.write('<p>Mount <b>missing</b>');
  } else if (path === '/INTERIM') {
    res.writeContinue();
    res.writeProcessing();
    setTimeout(() => { res.writeHead(200, { 'Content-Type': 'text/plain' }); res.end('ok'); }, 20);
  } else if (path === '/STREAM') {
    res.writeHead(200, { 'Content-Type': 'gnss/data' });
    res.write(stream);
  } else {
    res.writeHead(404, 'Not Found');
    res.end();
  }
}

function handleRaw(socket) {
  let head = Buffer.alloc(0);
  let answered = false;
  socket.on('data', (data) => {
    if (answered) {
      process.stdout.write('UPSTREAM ' + data.toString('hex') + '\n');
      return;
    }
    head = Buffer.concat([head, data]);
    const end = head.indexOf('\r\n\r\n');
    if (end < 0) { return; }
    answered = true;
    const path = head.toString('latin1').split(' ')[1];
    const rest = head.subarray(end + 4);
    if (rest.length > 0) { process.stdout.write('UPSTREAM ' + rest.toString('hex') + '\n'); }
    if (path === '/ICY') { socket.write('ICY 200 OK\r\n'); socket.write(stream); }
    else if (path === '/PACED') {
      socket.write('ICY 200 OK\r\n');
      let at = 0;
      const timer = setInterval(() => {
        if (at >= stream.length || socket.destroyed) { clearInterval(timer); return; }
        socket.write(stream.subarray(at, at + 2048));
        at += 2048;
      }, 20);
    }
    else if (path === '/SILENT') { socket.write('ICY 200 OK\r\n'); }
    else if (path === '/TEXT') { socket.write('ICY 200 OK\r\nnot a correction\r\nstill not one\r\n'); }
    else if (path === '/DRIP') {
      socket.write('HTTP/1.1 200 OK\r\nX-Slow: ');
      const timer = setInterval(() => { socket.write('a'); }, 50);
      socket.on('close', () => clearInterval(timer));
      process.stdout.write('DRIPPING\n');
    }
  });
  socket.on('error', () => {});
}

const server = raw ? net.createServer(handleRaw) : (tls ? https.createServer(tls, handle) : http.createServer(handle));
server.on('clientError', (err, socket) => { socket.destroy(); });
server.listen(0, '127.0.0.1', () => {
  process.stdout.write('LISTENING ' + server.address().port + '\n');
});
process.stdin.on('end', () => process.exit(0));
process.stdin.resume();
