// The program's search folding in the browser: the same rules as
// model/searchfold.h and model/romaji.h, driven by the table the program
// exports (SearchFoldTableJson), so the published site finds what the
// program finds. Plain script, no modules: it works from file:// as well.
//
//   const f = QuillmereFold(table);
//   f.fold(text)                  folded text (the index holds names folded so)
//   f.fold(text, true)            the same with word-end long vowels kept
//   f.isRomajiQuery(folded)       whether romanisation applies to a query
//   f.romajiUnits(foldedKept)     the units of a reading folded with kept ー
//   f.matchRomaji(units, q, atStart)
// eslint-disable-next-line no-unused-vars
function QuillmereFold(table) {
  "use strict";
  const map = table.map;
  const pairs = table.pairs;
  const kana = table.kana;
  const longVowel = table.longVowel;
  const r = table.romaji;
  const vowels = "aiueo";
  const maxRomaji = 63;

  function isKana(c) {
    const cp = c.codePointAt(0);
    for (const [lo, hi] of kana) if (cp >= lo && cp <= hi) return true;
    return false;
  }

  function fold(text, keepLongVowels) {
    const cps = Array.from(text);
    const out = [];
    let run = -1;
    let afterKana = false;
    for (let i = 0; i < cps.length; ) {
      let c;
      const two = i + 1 < cps.length ? cps[i] + cps[i + 1] : null;
      if (two !== null && Object.prototype.hasOwnProperty.call(pairs, two)) {
        c = pairs[two];
        i += 2;
      } else {
        c = Object.prototype.hasOwnProperty.call(map, cps[i]) ? map[cps[i]] : cps[i];
        i += 1;
      }
      if (c === longVowel) {
        if (run < 0 && afterKana) run = out.length;
      } else {
        const k = isKana(c);
        if (run >= 0 && !k && !keepLongVowels) out.length = run;
        run = -1;
        afterKana = k;
      }
      out.push(c);
    }
    if (run >= 0 && !keepLongVowels) out.length = run;
    return out.join("");
  }

  function isRomajiQuery(q) {
    return q.length > 0 && q.length <= maxRomaji && /^[a-z'-]*$/.test(q) && /[a-z]/.test(q);
  }

  function vowelOf(spellings) {
    if (!spellings.length || !spellings[0].length) return "";
    const last = spellings[0][spellings[0].length - 1];
    return vowels.includes(last) ? last : "";
  }

  const unitOf = new Map();
  for (const [k, spellings] of Object.entries(r.syllables))
    unitOf.set(k, { spellings, vowel: vowelOf(spellings), sokuon: false });
  const sokuon = { spellings: r.sokuonAlone, vowel: "", sokuon: true };
  const barrier = { spellings: [], vowel: "", sokuon: false };
  const hatsuon = { spellings: r.hatsuonSpellings, vowel: "", sokuon: false };
  const hatsuonLabial = {
    spellings: r.hatsuonSpellings.concat(r.hatsuonBeforeLabial),
    vowel: "",
    sokuon: false,
  };
  const elided = new Map(); // previous vowel + kana → unit
  for (const [v, k, spellings] of r.elision)
    elided.set(v + k, { spellings, vowel: v, sokuon: false });

  function longVowelUnit(v) {
    const spellings = r.longVowelSpellings.flatMap((s) => (s === "<vowel>" ? (v ? [v] : []) : [s]));
    return { spellings, vowel: v, sokuon: false };
  }

  function romajiUnits(folded) {
    const cps = Array.from(folded);
    const units = [];
    let vowel = "";
    for (let i = 0; i < cps.length; ) {
      let u = null;
      let length = 1;
      const c = cps[i];
      if (i + 1 < cps.length && unitOf.has(c + cps[i + 1])) {
        u = unitOf.get(c + cps[i + 1]);
        length = 2;
      } else if (c === r.sokuon) u = sokuon;
      else if (c === r.hatsuon) u = hatsuon;
      else if (c === longVowel) u = longVowelUnit(vowel);
      else if (elided.has(vowel + c)) u = elided.get(vowel + c);
      else if (unitOf.has(c)) u = unitOf.get(c);
      else if (c.length === 1 && r.ascii.includes(c))
        u = { spellings: [c], vowel: vowels.includes(c) ? c : "", sokuon: false };
      else u = barrier;
      const last = units.length - 1;
      if (last >= 0 && units[last] === hatsuon && u.spellings.length && u.spellings[0].length &&
          r.labials.includes(u.spellings[0][0]))
        units[last] = hatsuonLabial;
      units.push(u);
      vowel = u.vowel;
      i += length;
    }
    return units;
  }

  // The positions of the query reachable at each unit boundary, as in the
  // program: a spelling moves a position on; a query that ends inside a
  // spelling is a match; っ with the next unit moves two boundaries on.
  function matchRomaji(units, q, atStart) {
    if (!q.length || q.length > maxRomaji || !units.length) return false;
    const isConsonant = (ch) => ch >= "a" && ch <= "z" && !vowels.includes(ch);
    let cur = new Set([0]);
    let next1 = new Set();
    for (let i = 0; i < units.length; i++) {
      if (!atStart) cur.add(0);
      if (cur.has(q.length)) return true;
      const reach1 = next1;
      const reach2 = new Set();
      const advance = (pos, s, reach) => {
        const rest = q.slice(pos);
        if (rest.length >= s.length) {
          if (!rest.startsWith(s)) return false;
          reach.add(pos + s.length);
          return pos + s.length === q.length;
        }
        return s.startsWith(rest);
      };
      const doubled = (pos, c, s) => {
        if (pos >= q.length || q[pos] !== c) return false;
        return pos + 1 === q.length || advance(pos + 1, s, reach2);
      };
      for (const pos of cur) {
        for (const s of units[i].spellings) if (advance(pos, s, reach1)) return true;
        if (units[i].sokuon && i + 1 < units.length) {
          for (const s of units[i + 1].spellings) {
            if (!s.length || !isConsonant(s[0])) continue;
            if (doubled(pos, s[0], s) || (s.startsWith("ch") && doubled(pos, "t", s))) return true;
          }
        }
      }
      cur = reach1;
      next1 = reach2;
      if (atStart && cur.size === 0 && next1.size === 0) return false;
    }
    return cur.has(q.length);
  }

  return { fold, isRomajiQuery, romajiUnits, matchRomaji };
}

if (typeof module !== "undefined") module.exports = { QuillmereFold };
