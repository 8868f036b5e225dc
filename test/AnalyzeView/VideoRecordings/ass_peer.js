// Test peer: reads an ASS subtitle file with ass-compiler (an independent reader) and prints, as
// one JSON object, what the station's subtitle reader must agree with: the coordinate space, the
// Default style's font size, and every event with its times in milliseconds, its alignment, its
// anchor point (the \pos position, else the style's margin point of its alignment) and its text.
"use strict";
const fs = require("fs");
const { compile } = require("ass-compiler");

const script = compile(fs.readFileSync(process.argv[2], "utf8"), {});
const width = Number(script.info.PlayResX);
const height = Number(script.info.PlayResY);
const style = script.styles.Default ? script.styles.Default.style : null;

const cues = [];
for (const dialogue of script.dialogues) {
  if (dialogue.start === null || dialogue.end === null || !(dialogue.start < dialogue.end)) {
    continue;
  }
  const text = dialogue.slices
    .map((slice) => slice.fragments.map((fragment) => fragment.text).join(""))
    .join("")
    .replace(/\\[Nn]/g, "\n")
    .replace(/\\h/g, "\u00a0");
  const alignment = dialogue.alignment;
  let x;
  let y;
  if (dialogue.pos) {
    x = dialogue.pos.x;
    y = dialogue.pos.y;
  } else {
    const column = (alignment - 1) % 3;
    const row = Math.floor((alignment - 1) / 3);
    x = column === 0 ? dialogue.margin.left : column === 1 ? width * 0.5 : width - dialogue.margin.right;
    y = row === 0 ? height - dialogue.margin.vertical : row === 1 ? height * 0.5 : dialogue.margin.vertical;
  }
  cues.push({
    startMs: Math.round(dialogue.start * 1000),
    endMs: Math.round(dialogue.end * 1000),
    alignment,
    x,
    y,
    text,
  });
}

process.stdout.write(JSON.stringify({ playResX: width, playResY: height, fontSize: style ? style.Fontsize : null, cues }));
