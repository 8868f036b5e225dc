// Test peer: reads a ULog file with @foxglove/ulog (an independent reader) and prints, as one JSON
// object, what the station's reader must agree with: field names (named the way the log viewer
// names them), sample counts per numeric field, parameters, logged strings and dropouts.
"use strict";
const { ULog } = require("@foxglove/ulog");
const { FileReader } = require("@foxglove/ulog/dist/node");

function flatten(value, name, out, listedOnly) {
  if (typeof value === "string") {
    listedOnly.add(name);
  } else if (Array.isArray(value)) {
    value.forEach((element, i) => flatten(element, `${name}[${i}]`, out, listedOnly));
  } else if (value !== null && typeof value === "object") {
    for (const [key, inner] of Object.entries(value)) {
      flatten(inner, `${name}.${key}`, out, listedOnly);
    }
  } else {
    out.set(name, (out.get(name) ?? 0) + 1);
  }
}

async function main() {
  const ulog = new ULog(new FileReader(process.argv[2]));
  await ulog.open();
  const counts = new Map();
  const listedOnly = new Set();
  const logs = [];
  const dropouts = [];
  let dataMessages = 0;
  const subscriptions = ulog.subscriptions;
  for await (const message of ulog.readMessages()) {
    if (message.type === "D".charCodeAt(0)) {
      const sub = subscriptions.get(message.msgId);
      const prefix = sub.multiId === 0 ? sub.name : `${sub.name}[${sub.multiId}]`;
      for (const [key, value] of Object.entries(message.value)) {
        if (key !== "timestamp") {
          flatten(value, `${prefix}.${key}`, counts, listedOnly);
        }
      }
      ++dataMessages;
    } else if (message.type === "L".charCodeAt(0)) {
      logs.push({ level: message.logLevel, time: Number(message.timestamp) / 1e6, text: message.message });
    } else if (message.type === "O".charCodeAt(0)) {
      dropouts.push(message.duration);
    }
  }
  const parameters = {};
  for (const [name, entry] of ulog.header.parameters) {
    parameters[name] = { value: Number(entry.value), defaultTypes: entry.defaultTypes };
  }
  process.stdout.write(JSON.stringify({
    counts: Object.fromEntries(counts),
    listedOnly: [...listedOnly],
    logs,
    dropouts,
    parameters,
    dataMessages,
  }));
}

main().catch((error) => {
  process.stderr.write(String(error && error.stack ? error.stack : error) + "\n");
  process.exit(1);
});
