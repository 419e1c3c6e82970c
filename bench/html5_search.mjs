// The modern site's search box in Chromium on a generated site: how long the
// index takes to load, and how long each keystroke takes until its results
// are in the page (and until the next frame is painted), for queries typed
// one character at a time. Usage: node bench/html5_search.mjs SITE_DIR
// (CHROMIUM: the browser, default /usr/bin/chromium). Exits 3 when a
// keystroke takes longer than the target.
import { createRequire } from 'node:module';
import { pathToFileURL } from 'node:url';

const require = createRequire(new URL('../tests/e2e/package.json', import.meta.url));
const { chromium } = require('playwright-core');

const TARGET_MS = 100;
const site = process.argv[2];
if (!site) {
  console.error('usage: node bench/html5_search.mjs SITE_DIR');
  process.exit(2);
}
const queries = ['か', 'かん', 'かんじ', 'ア', 'アク', 'アクセ', 'sakuin', 'kyouiku', 'tyo',
                 'glossary', '語', 'ｶﾞｲﾄﾞ', 'zzzz'];
const rounds = 5;

const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: ['--headless', '--disable-gpu', '--no-first-run'],
});
const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
await page.goto(pathToFileURL(`${site}/index.html`).href, { waitUntil: 'load' });

// Types a query one character at a time into the box and times each keystroke.
const timeQuery = (query) => page.evaluate(async (query) => {
  const input = document.getElementById('qm-q');
  const list = document.getElementById('qm-results');
  const times = [];
  const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));
  const chars = Array.from(query);
  for (let k = 1; k <= chars.length; k++) {
    input.value = '';
    list.textContent = '';
    await frame();
    const changed = new Promise((resolve) => {
      const seen = new MutationObserver(() => { seen.disconnect(); resolve(performance.now()); });
      seen.observe(list, { childList: true });
    });
    const start = performance.now();
    input.value = chars.slice(0, k).join('');
    input.dispatchEvent(new Event('input', { bubbles: true }));
    const inPage = await changed;
    await frame();
    times.push({ text: input.value, results: inPage - start, painted: performance.now() - start,
                 count: document.getElementById('qm-status').textContent });
  }
  return times;
}, query);

const loadStart = Date.now();
await page.focus('#qm-q');
await timeQuery('あ');
const loadMs = Date.now() - loadStart;

const all = [];
for (const query of queries) {
  const perKey = [];
  for (let r = 0; r < rounds; r++) (await timeQuery(query)).forEach((t, i) => (perKey[i] ??= []).push(t));
  for (const samples of perKey) {
    const sorted = samples.map((s) => s.painted).sort((a, b) => a - b);
    const results = samples.map((s) => s.results).sort((a, b) => a - b);
    all.push({ text: samples[0].text, count: samples[0].count,
               resultsMedian: results[rounds >> 1], paintedMedian: sorted[rounds >> 1],
               paintedMax: sorted[sorted.length - 1] });
  }
}
await browser.close();

console.log(`index loaded and first results painted after ${loadMs} ms (focus to first keystroke's results)`);
console.log('keystroke            results  median (in page / painted)  slowest painted');
for (const r of all)
  console.log(`${r.text.padEnd(12)} ${r.count.padEnd(16)} ${r.resultsMedian.toFixed(1).padStart(7)} ms / ${r.paintedMedian.toFixed(1).padStart(6)} ms   ${r.paintedMax.toFixed(1).padStart(6)} ms`);
const worst = Math.max(...all.map((r) => r.paintedMedian));
console.log(`slowest keystroke (median, painted): ${worst.toFixed(1)} ms (target <= ${TARGET_MS} ms): ${worst <= TARGET_MS ? 'met' : 'MISSED'}`);
process.exit(worst <= TARGET_MS ? 0 : 3);
