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
//   f.matchRomajiSpan(units, q, span, spellLongVowels)
//                                 span "anywhere", "prefix" or "whole"; with
//                                 spellLongVowels a ー may not be left out
//   f.searchIndex(keys, related)  the site's search over its index's keys
//                                 and related counts (html/html5index.h):
//                                 .search(query, limit) → {total, terms},
//                                 best first, as the program ranks them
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
    return { spellings, vowel: v, sokuon: false, long: true };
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
  // spelling is a match (but for a whole match, which must end with the last
  // unit); っ with the next unit moves two boundaries on.
  function matchRomajiSpan(units, q, span, spellLongVowels) {
    if (!q.length || q.length > maxRomaji || !units.length) return false;
    const whole = span === "whole";
    const anywhere = span === "anywhere";
    const isConsonant = (ch) => ch >= "a" && ch <= "z" && !vowels.includes(ch);
    let cur = new Set([0]);
    let next1 = new Set();
    for (let i = 0; i < units.length; i++) {
      if (anywhere) cur.add(0);
      if (!whole && cur.has(q.length)) return true;
      const reach1 = next1;
      const reach2 = new Set();
      const advance = (pos, s, reach) => {
        const rest = q.slice(pos);
        if (rest.length >= s.length) {
          if (!rest.startsWith(s)) return false;
          reach.add(pos + s.length);
          return !whole && pos + s.length === q.length;
        }
        return !whole && s.startsWith(rest);
      };
      const doubled = (pos, c, s) => {
        if (pos >= q.length || q[pos] !== c) return false;
        return (!whole && pos + 1 === q.length) || advance(pos + 1, s, reach2);
      };
      const spellAll = spellLongVowels && units[i].long === true;
      for (const pos of cur) {
        for (const s of units[i].spellings)
          if ((!spellAll || s.length) && advance(pos, s, reach1)) return true;
        if (units[i].sokuon && i + 1 < units.length) {
          for (const s of units[i + 1].spellings) {
            if (!s.length || !isConsonant(s[0])) continue;
            if (doubled(pos, s[0], s) || (s.startsWith("ch") && doubled(pos, "t", s))) return true;
          }
        }
      }
      cur = reach1;
      next1 = reach2;
      if (!anywhere && cur.size === 0 && next1.size === 0) return false;
    }
    return cur.has(q.length);
  }

  function matchRomaji(units, q, atStart) {
    return matchRomajiSpan(units, q, atStart ? "prefix" : "anywhere", false);
  }

  // A bit for each character a match can begin with: the first letters of the
  // units' spellings, and t, which a doubled ch begins with (matcha).
  function letterBit(ch) {
    const c = ch.charCodeAt(0) - 97;
    return c >= 0 && c < 26 ? 1 << c : 1 << 26;
  }
  function openers(units) {
    let bits = 0;
    for (const u of units) {
      for (const s of u.spellings) if (s.length) bits |= letterBit(s);
      if (u.sokuon) bits |= letterBit("t");
    }
    return bits;
  }

  // The site's search: the ranks of the program's search that the index
  // holds (name equals, reading equals, name begins, reading begins, name
  // contains, reading contains, spelling), and within a rank a match that
  // needed no optional ー first, then the term more terms list as related,
  // then the site's order. Keys: per term a line, fields split by U+001F:
  // folded name, reading (empty: the name's), spelling, and the reading,
  // name and spelling folded with their ー kept (each only where it differs).
  function searchIndex(keysText, relatedText) {
    const lines = (text) => {
      const list = text.split("\n");
      list.pop();
      return list;
    };
    const keys = lines(keysText);
    const n = keys.length;
    const name = new Array(n);
    const reading = new Array(n);
    const spell = new Array(n);
    const keptReading = new Array(n);
    const keptName = new Array(n);
    const keptSpell = new Array(n);
    for (let i = 0; i < n; i++) {
      const f = keys[i].split("\x1f");
      name[i] = f[0];
      reading[i] = f[1] || f[0];
      spell[i] = f[2] || "";
      keptReading[i] = f[3] || reading[i];
      keptName[i] = f[4] || name[i];
      keptSpell[i] = f[5] || spell[i];
    }
    const nameOf = (i) => name[i];
    const related = new Int32Array(n);
    if (relatedText) {
      const counts = lines(relatedText);
      for (let i = 0; i < n && i < counts.length; i++) related[i] = counts[i] ? Number(counts[i]) : 0;
    }
    const index = {
      size: n,
      units: null,
      openers: null,
      unitsMade: 0,
      // The romanisation units of readings [unitsMade, upTo), made a slice
      // at a time while the page is idle; a query for them makes the rest.
      makeUnits(upTo) {
        if (!this.units) {
          this.units = new Array(n);
          this.openers = new Int32Array(n);
        }
        const last = Math.min(upTo, n);
        for (let i = this.unitsMade; i < last; i++) {
          this.units[i] = romajiUnits(keptReading[i]);
          this.openers[i] = openers(this.units[i]);
        }
        this.unitsMade = Math.max(this.unitsMade, last);
      },
      search(query, limit) {
        const q = fold(query.trim());
        if (!q) return { total: 0, terms: [] };
        const kq = fold(query.trim(), true);
        const romaji = isRomajiQuery(q);
        if (romaji) this.makeUnits(n);
        const units = romaji ? this.units : null;
        const opener = romaji ? letterBit(q) : 0;
        const ranks = [[], [], [], [], [], [], []];
        let total = 0;
        for (let i = 0; i < n; i++) {
          const nm = name[i];
          const rd = reading[i];
          // A romanisation that holds the query somewhere is asked about
          // first: most fail it cheaply, and only those can begin with it.
          const anywhere = units !== null && (this.openers[i] & opener) !== 0 &&
                           matchRomajiSpan(units[i], q, "anywhere", false);
          let rank = -1;
          if (nm === q) {
            rank = 0;
          } else {
            const begins = rd.startsWith(q) || (anywhere && matchRomajiSpan(units[i], q, "prefix", false));
            if (begins && (rd === q || (anywhere && matchRomajiSpan(units[i], q, "whole", false)))) rank = 1;
            else if (nm.startsWith(q)) rank = 2;
            else if (begins) rank = 3;
            else if (nm.indexOf(q) >= 0) rank = 4;
            else if (rd.indexOf(q) >= 0 || anywhere) rank = 5;
            else if (spell[i].indexOf(q) >= 0) rank = 6;
          }
          if (rank < 0) continue;
          total++;
          // Whether it needed a ー is asked only of a hit that may be kept.
          const list = ranks[rank];
          const base = 0x7fffffff - related[i];
          if (limit > 0 && (list.length < limit || base < list[list.length - 1].key))
            offer(list, limit, this.neededLongVowel(i, rank, q, kq, anywhere) ? base + 0x80000000 : base, i);
        }
        const terms = [];
        for (let r = 0; r < ranks.length && terms.length < limit; r++)
          for (let k = 0; k < ranks[r].length && terms.length < limit; k++) terms.push(ranks[r][k].term);
        return { total, terms };
      },
      // Whether the match at rank needed an optional ー: whether it fails
      // with every ー kept and spelt.
      neededLongVowel(i, rank, q, kq, anywhere) {
        if (kq === q) { // then only a ー of the field's own can have been left out
          const name = rank === 0 || rank === 2 || rank === 4;
          const read = rank === 1 || rank === 3 || rank === 5;
          // The romanisation may leave out a ー that the folding keeps.
          const unchanged = name ? keptName[i] === nameOf(i)
                          : read ? keptReading[i] === reading[i] &&
                                   !(anywhere && keptReading[i].includes(longVowel))
                          : keptSpell[i] === spell[i];
          if (unchanged) return false;
        }
        const spelt = (span) => anywhere && matchRomajiSpan(this.units[i], q, span, true);
        switch (rank) {
          case 0: return keptName[i] !== kq;
          case 1: return keptReading[i] !== kq && !spelt("whole");
          case 2: return !keptName[i].startsWith(kq);
          case 3: return !keptReading[i].startsWith(kq) && !spelt("prefix");
          case 4: return keptName[i].indexOf(kq) < 0;
          case 5: return keptReading[i].indexOf(kq) < 0 && !spelt("anywhere");
          default: return keptSpell[i].indexOf(kq) < 0;
        }
      },
    };
    return index;
  }

  // Keeps in list, sorted, the best `limit` hits of a rank, smaller keys
  // first (a ー needed, then fewer terms listing it); hits come in the site's
  // order, so one that ties with the last kept is worse.
  function offer(list, limit, key, term) {
    if (list.length >= limit && key >= list[list.length - 1].key) return;
    let lo = 0;
    let hi = list.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (list[mid].key <= key) lo = mid + 1;
      else hi = mid;
    }
    list.splice(lo, 0, { key, term });
    if (list.length > limit) list.pop();
  }

  return { fold, isRomajiQuery, romajiUnits, matchRomaji, matchRomajiSpan, searchIndex };
}

if (typeof module !== "undefined") module.exports = { QuillmereFold };
