// An independent reader of PX4 ULog files, to check the values the log viewer shows: reads the
// log with @foxglove/ulog (test/npm) and prints, per time asked, one JSON line with the time and
// value of the sample of the field nearest to it (the earlier of two as near).
//
//   NODE_PATH=test/npm/node_modules node ulog_value_at.js LOG.ulg TOPIC.FIELD[INDEX] SECONDS [...]
//
// TOPIC may carry a multi id ("sensor_gps[1]"); FIELD may be an array element ("gyro_rad[0]").
"use strict";
const { ULog } = require("@foxglove/ulog");
const { FileReader } = require("@foxglove/ulog/dist/node");

async function main() {
  const [path, field, ...asked] = process.argv.slice(2);
  const dot = field.indexOf(".");
  let topic = field.substring(0, dot);
  let multi = 0;
  const multiMatch = /^(.*)\[(\d+)\]$/.exec(topic);
  if (multiMatch) {
    topic = multiMatch[1];
    multi = Number(multiMatch[2]);
  }
  const path_ = field.substring(dot + 1).split(".");
  const ulog = new ULog(new FileReader(path));
  await ulog.open();
  const ids = new Set();
  for (const [id, sub] of ulog.subscriptions) {
    if (sub.name === topic && sub.multiId === multi) {
      ids.add(id);
    }
  }
  if (ids.size === 0) {
    throw new Error(`no subscription ${topic}[${multi}]`);
  }
  const valueOf = (message) => {
    let value = message.value;
    for (const part of path_) {
      const element = /^(.*)\[(\d+)\]$/.exec(part);
      value = element ? value[element[1]][Number(element[2])] : value[part];
    }
    return Number(value);
  };
  for (const text of asked) {
    const seconds = Number(text);
    const us = BigInt(Math.round(seconds * 1e6));
    // The samples within two seconds either side are enough for any topic logged at 1 Hz or more.
    let best = null;
    let count = 0;
    for await (const message of ulog.readMessages({ startTime: us - 2000000n, endTime: us + 2000000n, msgIds: ids, includeLogs: false })) {
      const time = Number(message.value.timestamp) / 1e6;
      const distance = Math.abs(time - seconds);
      ++count;
      if (best === null || distance < best.distance) {
        best = { distance, time, value: valueOf(message) };
      }
    }
    console.log(JSON.stringify({ field, asked: seconds, time: best ? best.time : null, value: best ? best.value : null, samples: count }));
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
