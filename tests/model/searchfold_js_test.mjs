// The browser's search folding and ranking (data/search/searchfold.js)
// against the program's, on the cases that searchfold_js_cases prints.
// Usage: node searchfold_js_test.mjs CASES_PROGRAM SCRIPT
import { execFileSync } from "node:child_process";
import { createRequire } from "node:module";
import assert from "node:assert/strict";
import path from "node:path";

const [casesProgram, script] = process.argv.slice(2);
const data = JSON.parse(execFileSync(casesProgram, { encoding: "utf8", maxBuffer: 1 << 26 }));
const { QuillmereFold } = createRequire(import.meta.url)(path.resolve(script));
const f = QuillmereFold(data.table);

let failures = 0;
const check = (got, want, what) => {
  if (got !== want && failures++ < 20) console.error(`${what}: got ${JSON.stringify(got)}, want ${JSON.stringify(want)}`);
};
for (const [input, folded, kept] of data.folds) {
  check(f.fold(input), folded, `fold ${JSON.stringify(input)}`);
  check(f.fold(input, true), kept, `fold kept ${JSON.stringify(input)}`);
}
let matches = 0;
for (const [kept, query, atStart, anywhere] of data.romaji) {
  const units = f.romajiUnits(kept);
  check(f.matchRomaji(units, query, true), atStart, `at start ${kept} ${query}`);
  check(f.matchRomaji(units, query, false), anywhere, `anywhere ${kept} ${query}`);
  matches += anywhere;
}
// The site's search, ranked as the program ranks what the index holds.
let searches = 0;
let found = 0;
for (const { keys, related, queries } of data.search) {
  const index = f.searchIndex(keys, related);
  for (const [query, limit, total, terms] of queries) {
    const got = index.search(query, limit);
    check(got.total, total, `total of ${query}`);
    check(got.terms.join(","), terms.join(","), `ranking of ${query} (limit ${limit})`);
    searches++;
    found += total;
  }
}
assert.equal(failures, 0, `${failures} differences`);
assert.ok(matches > 100, "too few romanised matches to compare");
assert.ok(found > 1000, "too few search results to compare");
console.log(`${data.folds.length} folds, ${data.romaji.length} romanised readings and ${searches} searches agree`);
