// The modern site as readers see it, on a wide screen and on a phone: every
// page well formed and free of accessibility violations (axe-core), the
// navigation, a related link to another page, the search box, no sideways
// scrolling on the phone, no console errors; old page#id addresses
// reaching the same term after a term was added; and names, readings,
// spellings and related names of markup shown as text.
// SITE_DIR: the folder make_site wrote; CHROMIUM: the browser to drive.
import assert from 'node:assert/strict';
import { readdirSync } from 'node:fs';
import { createRequire } from 'node:module';
import { after, before, describe, test } from 'node:test';
import { pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';

const require = createRequire(import.meta.url);
const axePath = require.resolve('axe-core/axe.min.js');
const siteDir = process.env.SITE_DIR;
const executablePath = process.env.CHROMIUM;
assert.ok(siteDir && executablePath, 'SITE_DIR and CHROMIUM must be set');

const url = (site, page) => pathToFileURL(`${siteDir}/${site}/${page}`).href;

let browser;
before(async () => {
  browser = await chromium.launch({
    executablePath,
    headless: true,
    args: ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
  });
});
after(async () => { await browser?.close(); });

// A page that records every console error and uncaught exception.
async function openPage(viewport) {
  const page = await browser.newPage({ viewport });
  const errors = [];
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push(e.message));
  return { page, errors };
}

async function axeViolations(page) {
  await page.addScriptTag({ path: axePath });
  const result = await page.evaluate(() => window.axe.run(document, { preload: false }));
  return result.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
}

const noSidewaysScroll = (page) =>
  page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth);

// The term an address leads to: the entry at the fragment, and its heading's name.
async function targetName(page) {
  return page.evaluate(() => {
    const id = decodeURIComponent(location.hash.slice(1));
    const el = document.getElementById(id);
    if (!el) return null;
    const h = el.querySelector('h2').cloneNode(true);
    h.querySelectorAll('rt, rp, .spell').forEach((n) => n.remove());
    return h.textContent.trim();
  });
}

for (const [label, viewport] of [['wide screen', { width: 1280, height: 800 }],
                                 ['phone', { width: 390, height: 844 }]]) {
  describe(`modern site on a ${label}`, () => {
    let s;
    before(async () => { s = await openPage(viewport); });
    after(async () => {
      assert.deepEqual(s.errors, [], 'no console errors');
      await s.page.close();
    });

    test('every page is UTF-8 HTML5 in Japanese with landmarks', async () => {
      const pages = readdirSync(`${siteDir}/html5`).filter((f) => f.endsWith('.html'));
      assert.ok(pages.includes('index.html') && pages.includes('agyou.html') && pages.includes('a.html'));
      for (const name of pages) {
        await s.page.goto(url('html5', name));
        const facts = await s.page.evaluate(() => ({
          doctype: document.doctype?.name,
          lang: document.documentElement.lang,
          charset: document.characterSet,
          viewport: document.querySelector('meta[name=viewport]')?.content,
          skip: document.querySelector('a.skip')?.getAttribute('href'),
          landmarks: ['header', 'nav', 'main', 'footer'].every((t) => document.querySelector(t)),
          search: document.querySelector('input[type=search]') !== null,
        }));
        assert.deepEqual(facts, {
          doctype: 'html', lang: 'ja', charset: 'UTF-8',
          viewport: 'width=device-width, initial-scale=1', skip: '#qm-main', landmarks: true,
          search: true,
        }, name);
        assert.ok(await noSidewaysScroll(s.page), `${name} scrolls sideways`);
      }
    });

    test('axe finds no violation on the index page and a category page', async () => {
      for (const name of ['index.html', 'ya.html', 'wa.html']) {
        await s.page.goto(url('html5', name));
        assert.deepEqual(await axeViolations(s.page), [], name);
      }
    });

    test('a reader who asks for a dark scheme gets one, and axe finds it readable', async () => {
      const background = () => s.page.evaluate(() => getComputedStyle(document.body).backgroundColor);
      await s.page.goto(url('html5', 'ya.html'));
      const light = await background();
      await s.page.emulateMedia({ colorScheme: 'dark' });
      try {
        for (const name of ['index.html', 'ya.html']) {
          await s.page.goto(url('html5', name));
          assert.equal(await background(), 'rgb(24, 26, 31)', name);
          assert.deepEqual(await axeViolations(s.page), [], `${name} in the dark scheme`);
        }
      } finally {
        await s.page.emulateMedia({ colorScheme: null });
      }
      assert.notEqual(light, 'rgb(24, 26, 31)');
    });

    test('the index shows the glossary and leads to a category', async () => {
      await s.page.goto(url('html5', 'index.html'));
      const text = await s.page.evaluate(() => document.body.innerText);
      for (const t of ['テスト用語集', '編集者：山田太郎', '試験用の用語集です。', 'ホームへ',
                       '最終更新日：2000年01月02日(日)', '全49語'])
        assert.ok(text.includes(t), `index shows ${t}`);
      assert.equal(await s.page.getByRole('link', { name: '山田太郎' }).getAttribute('href'),
                   'mailto:yamada@example.jp');
      await s.page.locator('main').getByRole('link', { name: /^さ行/ }).click();
      await s.page.waitForURL(/\/sa\.html$/);
      assert.equal(await s.page.locator('h1').textContent(), 'さ行');
    });

    test('the navigation moves between categories', async () => {
      await s.page.goto(url('html5', 'sa.html'));
      await s.page.getByRole('navigation', { name: '索引' }).getByRole('link', { name: 'や行' }).click();
      await s.page.waitForURL(/\/ya\.html$/);
      assert.equal(await s.page.locator('h1').textContent(), 'や行');
      assert.equal(await s.page.locator('nav [aria-current=page]').getAttribute('href'), 'ya.html');
    });

    test('a related link reaches the term on another page', async () => {
      await s.page.goto(url('html5', 'ya.html'));
      const entry = s.page.locator('article', { hasText: '言葉を集めて説明したもの。' });
      assert.match(await entry.locator('rt').textContent(), /^ようごしゅう$/);
      assert.equal(await entry.locator('.spell').textContent(), 'Glossary');
      await entry.getByRole('link', { name: '索引', exact: true }).click();
      await s.page.waitForURL(/\/sa\.html#/);
      assert.equal(await targetName(s.page), '索引');
      assert.ok(await s.page.evaluate(() => {
        const r = document.querySelector(':target').getBoundingClientRect();
        return r.top >= 0 && r.top < window.innerHeight / 2;
      }), 'the entry is shown');
      assert.equal(await entry.getByRole('link', { name: '未登録の語' }).count(), 0);
    });

    test('the text of the page is at least 16 px', async () => {
      await s.page.goto(url('html5', 'ya.html'));
      const smallest = await s.page.evaluate(() => {
        let min = Infinity;
        const walk = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
        for (let n = walk.nextNode(); n; n = walk.nextNode()) {
          const el = n.parentElement;
          if (!n.textContent.trim() || el.closest('.vh, .search-status, [hidden]')) continue;
          min = Math.min(min, parseFloat(getComputedStyle(el).fontSize));
        }
        return min;
      });
      assert.ok(smallest >= 16, `smallest text ${smallest}px`);
    });

    test('the search follows each keystroke with the program\'s folding', async () => {
      await s.page.goto(url('html5', 'wa.html'));
      const box = s.page.getByRole('searchbox');
      const results = s.page.locator('#qm-results a .name');
      const cases = [
        ['さくいん', '索引'],     // a reading
        ['サクイン', '索引'],     // katakana for hiragana
        ['ｻｸｲﾝ', '索引'],       // half-width katakana
        ['GLOSSARY', '用語集'],   // the spelling, without regard to case
        ['ＡＰＰＬＥ', 'Apple'],  // full width
        ['あくせすー', 'アクセス'], // a long vowel at the end is optional
        ['sakuin', '索引'],      // the reading romanised
        ['yougosyuu', '用語集'], // Kunrei as well as Hepburn
        ['yogoshu', '用語集'],   // long vowels left out
      ];
      for (const [query, name] of cases) {
        await box.fill('');
        await box.pressSequentially(query);
        await s.page.waitForFunction((n) => [...document.querySelectorAll('#qm-results a .name')]
          .some((e) => e.textContent === n), name, { timeout: 5000 });
        assert.equal(await results.first().textContent(), name, query);
      }
      await box.fill('用');
      await s.page.waitForFunction(() => document.querySelector('#qm-results a .name')?.textContent === '用語集');
      await s.page.locator('#qm-results a').first().click();
      await s.page.waitForURL(/\/ya\.html#/);
      assert.equal(await targetName(s.page), '用語集');
      assert.ok(await noSidewaysScroll(s.page));
    });

    test('bytes CP932 cannot decode show as replacement characters', async () => {
      await s.page.goto(url('html5', 'ma.html'));
      const text = await s.page.locator('article').first().textContent();
      assert.ok(text.includes('壊れた\uFFFD\uFFFDバイトと纊（拡張の漢字）。'), text);
    });
  });
}

describe('anchors after a term was added', () => {
  test('every old page#id still reaches the same term', async () => {
    const { page, errors } = await openPage({ width: 1280, height: 800 });
    const pages = readdirSync(`${siteDir}/stable-before`).filter((f) => f.endsWith('.html') && f !== 'index.html' && f !== 'all.html');
    assert.ok(pages.includes('sa-2.html'), 'the さ row runs over two pages');
    const idsOf = async (site, name) => {
      await page.goto(url(site, name));
      return page.evaluate(() => [...document.querySelectorAll('article.term')].map((a) => {
        const h = a.querySelector('h2').cloneNode(true);
        h.querySelectorAll('rt, rp, .spell').forEach((n) => n.remove());
        return [a.id, h.textContent.trim()];
      }));
    };
    let moved = 0;
    for (const name of pages) {
      const before = await idsOf('stable-before', name);
      const now = new Map(await idsOf('stable', name));
      for (const [i, [id, term]] of before.entries()) {
        if (now.has(id)) {
          assert.equal(now.get(id), term, `${name}#${id} on its page`);
          if (i % 200 !== 0) continue; // on the same page: the address works; try some
        } else {
          moved++;
        }
        await page.goto(`${url('stable', name)}#${encodeURIComponent(id)}`);
        await page.waitForFunction((want) => {
          const el = document.getElementById(decodeURIComponent(location.hash.slice(1)));
          return el && el.querySelector('h2').textContent.includes(want);
        }, term, { timeout: 5000 });
        assert.equal(await targetName(page), term, `${name}#${id}`);
      }
    }
    assert.equal(moved, 1, 'the first page\'s last term moved to the next page');
    assert.deepEqual(errors, []);
    await page.close();
  });
});

describe('names, readings, spellings and related names are text', () => {
  // make_site's kHostile, as the page shows them.
  const names = ['<!--', '<plaintext>', '<script>window.pwned=1', '"\'><svg onload=window.pwned=2>',
                 '</script>', '&', '<BR>', '<TABLE>', '<img src=x onerror=window.pwned=3>'];

  test('every term is one article, as written, and no script of theirs runs', async () => {
    const { page, errors } = await openPage({ width: 1280, height: 800 });
    await page.goto(url('hostile', 'num.html'));
    await page.waitForTimeout(200); // an onerror of a broken image would have fired by now
    const facts = await page.evaluate(() => ({
      pwned: window.pwned,
      articles: [...document.querySelectorAll('main article.term')].map((a) => ({
        name: (() => {
          const h = a.querySelector('h2').cloneNode(true);
          h.querySelectorAll('rt, rp, .spell').forEach((n) => n.remove());
          return h.textContent.trim();
        })(),
        reading: a.querySelector('rt')?.textContent,
        spell: a.querySelector('.spell')?.textContent,
        related: a.querySelector('.related a')?.textContent,
        explanation: a.querySelector('.text').innerHTML,
      })),
      toc: [...document.querySelectorAll('.toc li')].map((li) => li.textContent),
      footer: document.querySelector('footer') !== null,
    }));
    assert.equal(facts.pwned, undefined, 'no script of a term ran');
    assert.ok(facts.footer, 'the page runs to its end');
    assert.deepEqual(facts.articles.map((a) => a.name).sort(), [...names].sort());
    assert.deepEqual(facts.toc.sort(), [...names].sort());
    const at = (name) => names.indexOf(name);
    for (const a of facts.articles) {
      const i = at(a.name);
      const of = (k) => names[(i + k) % names.length];
      assert.deepEqual([a.reading, a.spell, a.related, a.explanation],
                       [of(1), of(2), of(3), '<b>説明</b>'], a.name);
    }
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('the search finds each and lists it as text', async () => {
    const { page, errors } = await openPage({ width: 1280, height: 800 });
    await page.goto(url('hostile', 'index.html'));
    const box = page.getByRole('searchbox');
    for (const name of names) {
      await box.fill(name);
      await page.waitForFunction((n) => [...document.querySelectorAll('#qm-results a .name')]
        .some((e) => e.textContent === n), name, { timeout: 5000 });
    }
    await box.fill('<img');
    await page.locator('#qm-results a', { hasText: '<img' }).first().click();
    await page.waitForURL(/\/num\.html#/);
    assert.equal(await targetName(page), '<img src=x onerror=window.pwned=3>');
    assert.equal(await page.evaluate(() => window.pwned), undefined);
    assert.deepEqual(errors, []);
    await page.close();
  });
});

describe('the whole glossary on one page', () => {
  test('is linked from the index, links within itself, and prints as one document', async () => {
    const { page, errors } = await openPage({ width: 1280, height: 800 });
    await page.goto(url('stable', 'index.html'));
    await page.locator('a[href="all.html"]').click();
    await page.waitForURL(/\/all\.html$/);
    const facts = await page.evaluate(() => ({
      terms: document.querySelectorAll('article.term').length,
      outside: [...document.querySelectorAll('article.term a[href]')]
        .filter((a) => !a.getAttribute('href').startsWith('#')).length,
      broken: [...document.querySelectorAll('article.term a[href^="#"]')]
        .filter((a) => !document.getElementById(decodeURIComponent(a.hash.slice(1)))).length,
    }));
    const pages = readdirSync(`${siteDir}/stable`).filter((f) => /^[a-z]+(-\d+)?\.html$/.test(f) &&
      f !== 'index.html' && f !== 'all.html');
    let total = 0;
    for (const name of pages) {
      await page.goto(url('stable', name));
      total += await page.locator('article.term').count();
    }
    assert.equal(facts.terms, total, 'every term of the category pages');
    assert.equal(facts.outside, 0);
    assert.equal(facts.broken, 0);
    await page.goto(url('stable', 'all.html'));
    await page.emulateMedia({ media: 'print' });
    assert.equal(await page.locator('.search').isVisible(), false, 'no search box on paper');
    const pdf = await page.pdf({ format: 'A4' });
    assert.ok(pdf.subarray(0, 5).toString() === '%PDF-', 'prints');
    const sheets = (pdf.toString('latin1').match(/\/Type\s*\/Page\b/g) || []).length;
    assert.ok(sheets > 1, `${sheets} sheets`);
    assert.deepEqual(errors, []);
    await page.close();
  });
});
