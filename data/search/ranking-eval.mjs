// How often the search puts first the term a reader means, on glossaries
// made from real dictionaries that nobody on the team wrote: EDICT (Debian
// package edict, /usr/share/edict/edict, EUC-JP) and the Jargon File (Debian
// package jargon, /usr/share/info/jargon.info.gz). The queries and the terms
// they mean are in ranking-queries.tsv.
//
// Usage: node data/search/ranking-eval.mjs QUILLMERE-CLI [WORKDIR]
// Builds WORKDIR/edict.csv and WORKDIR/jargon.csv (default: a fresh
// directory under the system's temporary one), imports them with
// `quillmere-cli import`, runs `quillmere-cli find --json` for every query and
// prints, per query, where the wanted term came, then how many came first and
// how many in the first three. Nothing of the dictionaries is kept in the tree.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";

const [cli, given] = process.argv.slice(2);
if (!cli) {
  console.error("usage: node ranking-eval.mjs QUILLMERE-CLI [WORKDIR]");
  process.exit(2);
}
const work = given ?? fs.mkdtempSync(path.join(os.tmpdir(), "quillmere-ranking-"));
fs.mkdirSync(work, { recursive: true });
const here = path.dirname(new URL(import.meta.url).pathname);

// The characters a glossary can hold (Shift_JIS, CP932), so that a row the
// import would refuse is left out beforehand.
const cp932 = new Set();
{
  const decoder = new TextDecoder("shift_jis");
  for (let b = 0x20; b < 0x7f; b++) cp932.add(String.fromCharCode(b));
  for (let b = 0xa1; b <= 0xdf; b++) cp932.add(decoder.decode(Uint8Array.of(b)));
  for (let lead = 0x81; lead <= 0xfc; lead++) {
    for (let trail = 0x40; trail <= 0xfc; trail++) {
      const c = decoder.decode(Uint8Array.of(lead, trail));
      if (c.length === 1 && c !== "\ufffd") cp932.add(c);
    }
  }
  for (const c of "\u301c\u2212\u2016\u00a2\u00a3\u00ac\u2014") cp932.add(c);
}
const holdable = (text) => Array.from(text).every((c) => cp932.has(c) || c === "\n");

function csvField(text) {
  return /[",\n\r]/.test(text) ? `"${text.replace(/"/g, '""')}"` : text;
}
function writeCsv(file, rows) {
  const lines = ["name,reading,explanation,related"];
  for (const r of rows)
    lines.push([r.name, r.reading, r.explanation, r.related.join("\n")].map(csvField).join(","));
  fs.writeFileSync(file, lines.join("\n") + "\n");
}

// EDICT: "HEAD [READING] /gloss/gloss/.../" a line; a head of kana has no
// reading of its own. The glosses, their part-of-speech and sense tags left
// out, become the explanation, separated by "; ".
function edictRows() {
  const text = new TextDecoder("euc-jp").decode(fs.readFileSync("/usr/share/edict/edict"));
  const rows = [];
  for (const line of text.split("\n").slice(1)) {
    const m = /^(\S+) (?:\[(\S+)\] )?\/(.*)\/$/.exec(line);
    if (!m) continue;
    const [, head, reading, body] = m;
    const glosses = body
      .split("/")
      .filter((g) => g !== "(P)" && !/^EntL/.test(g))
      .map((g) => g.replace(/^(\([^)]*\)\s*)+/, "").trim())
      .filter((g) => g.length);
    const row = { name: head, reading: reading ?? head, explanation: glosses.join("; "), related: [] };
    if (holdable(row.name) && holdable(row.reading) && holdable(row.explanation)) rows.push(row);
  }
  return rows;
}

// The Jargon File's info pages: an entry begins ":name: pronunciation /pos./"
// and refers to others in braces; those that are entries become its related
// terms. Names are Latin: the reading stays empty.
function jargonRows() {
  const info = zlib.gunzipSync(fs.readFileSync("/usr/share/info/jargon.info.gz")).toString("latin1");
  const entries = [];
  for (const node of info.split("\x1f")) {
    const m = /\n\n:([^:\n]+):([\s\S]*)$/.exec(node);
    if (!m || !/^File: jargon\.info, Node:/m.test(node)) continue;
    const body = m[2].replace(/\s+/g, " ").replace(/^[:\s]+/, "").trim();
    entries.push({ name: m[1].trim(), body });
  }
  const names = new Set(entries.map((e) => e.name));
  const rows = [];
  for (const e of entries) {
    const refs = [...e.body.matchAll(/\{([^}]+)\}/g)].map((r) => r[1].replace(/\s+/g, " "));
    const related = [...new Set(refs)].filter((r) => names.has(r) && r !== e.name);
    const row = { name: e.name, reading: "", explanation: e.body.replace(/[{}]/g, ""), related };
    if (holdable(row.name) && holdable(row.explanation) && related.every(holdable)) rows.push(row);
  }
  return rows;
}

// Imports a CSV; a row the import still refuses (it names its row) is left
// out and the import tried again.
function importGlossary(name, rows) {
  const csv = path.join(work, `${name}.csv`);
  const qmd = path.join(work, `${name}.qmd`);
  for (let round = 0; round < 5; round++) {
    writeCsv(csv, rows);
    try {
      execFileSync(cli, ["import", csv, qmd], { stdio: ["ignore", "ignore", "pipe"] });
      return { qmd, terms: rows.length };
    } catch (e) {
      const refused = new Set(
        [...String(e.stderr).matchAll(/表の (\d+) 行目/g)].map((m) => Number(m[1]) - 2),
      );
      if (!refused.size) throw e;
      rows = rows.filter((_, i) => !refused.has(i));
    }
  }
  throw new Error(`${name}: the import refuses rows again and again`);
}

const glossaries = {
  edict: importGlossary("edict", edictRows()),
  jargon: importGlossary("jargon", jargonRows()),
};

const queries = fs
  .readFileSync(path.join(here, "ranking-queries.tsv"), "utf8")
  .split("\n")
  .filter((l) => l && !l.startsWith("#"))
  .map((l) => {
    const [glossary, query, wanted, reading] = l.split("\t");
    return { glossary, query, wanted, reading: reading ?? "" };
  });

let first = 0;
let top3 = 0;
for (const q of queries) {
  const out = execFileSync(cli, ["find", glossaries[q.glossary].qmd, q.query, "--json"], {
    encoding: "utf8",
    maxBuffer: 1 << 28,
  });
  const hits = out.split("\n").filter(Boolean).map((l) => JSON.parse(l));
  // The wanted term by its name, and by its reading where the name has
  // several; "|" between names (or readings) that are the same word.
  const names = q.wanted.split("|");
  const readings = q.reading ? q.reading.split("|") : null;
  const at = hits.findIndex(
    (h) => names.includes(h.name) && (!readings || readings.includes(h.reading)),
  );
  if (at === 0) first++;
  if (at >= 0 && at < 3) top3++;
  const place = at < 0 ? "-" : String(at + 1);
  const shown = hits.slice(0, 3).map((h) => h.name).join(" / ");
  console.log(`${q.glossary}\t${q.query}\t${q.wanted}\t${place} of ${hits.length}\t${shown}`);
}
for (const [name, g] of Object.entries(glossaries)) console.log(`${name}: ${g.terms} terms`);
console.log(`wanted term first: ${first} of ${queries.length}; in the first three: ${top3}`);
