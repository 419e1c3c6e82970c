// Reads the published fixture site the way a reader would: opens each
// frameset page from a file: address and follows the links between frames.
// SITE_DIR: the folder make_site wrote; CHROMIUM: the browser to drive.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';

const siteDir = process.env.SITE_DIR;
const executablePath = process.env.CHROMIUM;
assert.ok(siteDir && executablePath, 'SITE_DIR and CHROMIUM must be set');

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

async function openSite(name) {
  const page = await browser.newPage({ viewport: { width: 1200, height: 800 } });
  await page.goto(pathToFileURL(`${siteDir}/${name}/glossary.html`).href, { waitUntil: 'load' });
  const frame = (n) => {
    const f = page.frame({ name: n });
    assert.ok(f, `frame ${n} is missing`);
    return f;
  };
  return { page, header: frame('_header'), list: frame('_list'), body: frame('_body') };
}

// The element carrying the anchor is at the top of its frame, and the frame is scrolled.
async function expectAtTop(frame, anchor) {
  await frame.waitForFunction((name) => {
    const el = document.getElementsByName(name)[0];
    return el && window.scrollY > 0 && Math.abs(el.getBoundingClientRect().top) <= 3;
  }, anchor, { timeout: 5000 });
}

const visibleText = (frame) => frame.evaluate(() => document.body.innerText);

for (const [site, anchors] of [
  ['default', { index: 'SAGYOU_LABEL0', jisho: 'SAGYOU_LABEL1' }],
  ['spell', { index: 'Index', jisho: 'SAGYOU_LABEL0' }],
]) {
  describe(`site with ${site} anchors`, () => {
    let s;
    before(async () => { s = await openSite(site); });
    after(async () => { await s.page.close(); });

    test('the three frames load their pages as Shift_JIS', async () => {
      assert.match(s.header.url(), /glossary_header\.html$/);
      assert.match(s.list.url(), /glossary_list\.html$/);
      assert.match(s.body.url(), /glossary_body\.html$/);
      for (const f of [s.page.mainFrame(), s.header, s.list, s.body])
        assert.equal(await f.evaluate(() => document.characterSet), 'Shift_JIS');
    });

    test('title and captions read as Japanese', async () => {
      assert.equal(await s.page.title(), 'テスト用語集');
      const header = await visibleText(s.header);
      for (const text of ['テスト用語集', '最終更新日：2000年01月02日(日)', '編集者：山田太郎',
                          'ホームへ', '試験用の用語集です。', '数', 'Ａ', 'Ｚ', 'あ', 'さ', 'わ'])
        assert.ok(header.includes(text), `header shows ${text}`);
      assert.equal(await s.header.getByRole('link', { name: '山田太郎' }).getAttribute('href'),
                   'MAILTO:yamada@example.jp');
      const list = await visibleText(s.list);
      for (const text of ['[数]', '[Ａ]', '[さ]', '[わ]', '用語集', '索引', '辞書', 'アクセス'])
        assert.ok(list.includes(text), `list shows ${text}`);
      const body = await visibleText(s.body);
      for (const text of ['(Glossary：ようごしゅう)', '言葉を集めて説明したもの。', '未登録の語'])
        assert.ok(body.includes(text), `body shows ${text}`);
    });

    test('an index link scrolls the list frame to its heading', async () => {
      await s.header.getByRole('link', { name: 'さ', exact: true }).click();
      await expectAtTop(s.list, 'SAGYOU_LABEL');
      await s.header.getByRole('link', { name: 'Ｂ', exact: true }).click();
      await expectAtTop(s.list, 'B_LABEL');
    });

    test('a name in the list shows its entry at the top of the body frame', async () => {
      await s.list.getByRole('link', { name: '索引', exact: true }).click();
      await expectAtTop(s.body, anchors.index);
      assert.equal(await s.body.evaluate((n) => document.getElementsByName(n)[0].textContent,
                                         anchors.index), '索引');
    });

    test('a related link jumps to the related entry', async () => {
      const entry = s.body.locator('blockquote').filter({ hasText: '言葉を集めて説明したもの。' });
      await entry.getByRole('link', { name: '辞書', exact: true }).click();
      await expectAtTop(s.body, anchors.jisho);
      assert.equal(await s.body.evaluate((n) => document.getElementsByName(n)[0].textContent,
                                         anchors.jisho), '辞書');
      // An unregistered name stands as plain text.
      assert.equal(await entry.getByRole('link', { name: '未登録の語' }).count(), 0);
    });

    test('a list heading shows the same section of the body frame', async () => {
      await s.list.getByRole('link', { name: '[わ]', exact: true }).click();
      await expectAtTop(s.body, 'WAGYOU_LABEL');
    });
  });
}
