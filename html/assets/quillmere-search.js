/* Quillmere: the search box of this site, and the forwarding of addresses
   whose term has moved to another page. The index (quillmere-index.js) is
   loaded as a script the first time it is needed, so it works from file:
   as well as over HTTP. The folding is the program's: its algorithm stands
   above this (QuillmereFold), its table comes with the index, so a query
   here finds what the program's search finds. */
(function () {
  'use strict';

  var LIMIT = 50;
  var script = document.currentScript;
  var indexUrl = new URL('quillmere-index.js', script ? script.src : location.href).href;
  var loading = null;

  function load() {
    if (!loading) {
      loading = new Promise(function (resolve, reject) {
        window.quillmereIndex = function (data) {
          delete window.quillmereIndex;
          var index = new Index(data);
          index.makeUnitsWhenIdle();
          resolve(index);
        };
        var tag = document.createElement('script');
        tag.src = indexUrl;
        tag.onerror = function () { reject(new Error('quillmere-index.js')); };
        document.head.appendChild(tag);
      });
    }
    return loading;
  }

  function lines(text) {
    var list = text.split('\n');
    list.pop();
    return list;
  }

  // ---- The index ----

  function Index(data) {
    this.pages = data.pages;
    this.captions = data.captions;
    this.starts = data.starts;
    this.fold = QuillmereFold(data.fold);
    this.names = lines(data.names);
    var keys = lines(data.keys);
    var n = keys.length;
    this.keyName = new Array(n);
    this.keyReading = new Array(n);
    this.keySpell = new Array(n);
    this.keyKept = new Array(n);
    for (var i = 0; i < n; i++) {
      var f = keys[i].split('\x1f');
      this.keyName[i] = f[0];
      this.keyReading[i] = f[1] || f[0];
      this.keySpell[i] = f[2];
      this.keyKept[i] = f[3] || this.keyReading[i];
    }
    this.units = null;
    this.unitsMade = 0;
    this.ids = data.ids;
    this.byId = null;
  }
  // The romanisation units of every reading and, for each, the letters its
  // romanisation can begin a match with. Made a slice at a time while the
  // page is idle after the index has loaded; a query for them that comes
  // first makes the rest at once.
  Index.prototype.romajiUnits = function () {
    while (this.unitsMade < this.names.length) this.makeUnits(this.names.length);
    return this.units;
  };
  Index.prototype.makeUnits = function (upTo) {
    var n = this.names.length;
    if (!this.units) {
      this.units = new Array(n);
      this.openers = new Int32Array(n);
      this.unitsMade = 0;
    }
    for (var i = this.unitsMade; i < Math.min(upTo, n); i++) {
      var units = this.fold.romajiUnits(this.keyKept[i]);
      this.units[i] = units;
      this.openers[i] = openers(units);
    }
    this.unitsMade = Math.max(this.unitsMade, Math.min(upTo, n));
  };
  Index.prototype.makeUnitsWhenIdle = function () {
    var index = this;
    var idle = window.requestIdleCallback || function (fn) { return setTimeout(fn, 1); };
    idle(function step() {
      index.makeUnits(index.unitsMade + 2000);
      if (index.unitsMade < index.names.length) idle(step);
    });
  };

  // A bit for each character a match can begin with: the first letters of the
  // units' spellings, and t, which a doubled ch begins with (matcha).
  function letterBit(ch) {
    var c = ch.charCodeAt(0) - 97;
    return c >= 0 && c < 26 ? 1 << c : 1 << 26;
  }
  function openers(units) {
    var bits = 0;
    for (var u = 0; u < units.length; u++) {
      var spellings = units[u].spellings;
      for (var k = 0; k < spellings.length; k++)
        if (spellings[k].length) bits |= letterBit(spellings[k]);
      if (units[u].sokuon) bits |= letterBit('t');
    }
    return bits;
  }

  Index.prototype.pageOf = function (term) {
    var lo = 0, hi = this.starts.length - 1;
    while (lo < hi) {
      var mid = (lo + hi + 1) >> 1;
      if (this.starts[mid] <= term) lo = mid; else hi = mid - 1;
    }
    return lo;
  };
  Index.prototype.idOf = function (term) {
    var id = this.ids[term];
    return id !== undefined ? id : this.names[term].replace(/[\t\n\f\r \u3000]/g, '_');
  };
  Index.prototype.find = function (id) {
    if (!this.byId) {
      this.byId = new Map();
      for (var i = this.names.length - 1; i >= 0; i--) this.byId.set(this.idOf(i), i);
    }
    var term = this.byId.get(id);
    return term === undefined ? -1 : term;
  };
  Index.prototype.href = function (term, here) {
    var page = this.pages[this.pageOf(term)];
    return (page === here ? '' : page) + '#' + encodeURIComponent(this.idOf(term));
  };

  // Best first: the name is the query, begins with it, the reading (or its
  // romanisation) begins with it, the name holds it, the reading holds it,
  // the spelling holds it. Within a rank, glossary order.
  Index.prototype.search = function (query) {
    var q = this.fold.fold(query.trim());
    var ranks = [[], [], [], [], [], []];
    var total = 0;
    if (!q) return { total: 0, terms: [] };
    var fold = this.fold;
    var units = fold.isRomajiQuery(q) ? this.romajiUnits() : null;
    var opener = units ? letterBit(q) : 0;
    var n = this.names.length;
    for (var i = 0; i < n; i++) {
      var name = this.keyName[i];
      var reading = this.keyReading[i];
      var rank = -1;
      // A romanisation that holds the query somewhere is asked about first:
      // most readings fail it cheaply, and only those that pass can begin with it.
      var romaji = units !== null && (this.openers[i] & opener) !== 0 &&
                   fold.matchRomaji(units[i], q, false);
      if (name === q) rank = 0;
      else if (name.startsWith(q)) rank = 1;
      else if (reading.startsWith(q) || (romaji && fold.matchRomaji(units[i], q, true))) rank = 2;
      else if (name.indexOf(q) >= 0) rank = 3;
      else if (reading.indexOf(q) >= 0 || romaji) rank = 4;
      else if (this.keySpell[i].indexOf(q) >= 0) rank = 5;
      if (rank < 0) continue;
      total++;
      if (ranks[rank].length < LIMIT) ranks[rank].push(i);
    }
    var terms = [];
    for (var r = 0; r < ranks.length && terms.length < LIMIT; r++)
      for (var k = 0; k < ranks[r].length && terms.length < LIMIT; k++) terms.push(ranks[r][k]);
    return { total: total, terms: terms };
  };

  // ---- The page ----

  function here() {
    var parts = location.pathname.split('/');
    try { return decodeURIComponent(parts[parts.length - 1]); } catch (e) { return parts[parts.length - 1]; }
  }

  // An address whose id is not on this page: the term has moved as terms came before it.
  function forward() {
    var hash = location.hash.slice(1);
    if (!hash) return;
    var id;
    try { id = decodeURIComponent(hash); } catch (e) { id = hash; }
    if (document.getElementById(id)) return;
    load().then(function (index) {
      var term = index.find(id);
      if (term < 0) return;
      var target = index.pages[index.pageOf(term)];
      if (target !== here()) location.replace(target + '#' + encodeURIComponent(id));
    }, function () {});
  }

  function setUp() {
    forward();
    window.addEventListener('hashchange', forward);
    var input = document.getElementById('qm-q');
    var list = document.getElementById('qm-results');
    var status = document.getElementById('qm-status');
    if (!input || !list) return;
    var form = input.form;
    var shown = [];
    var pending = false;

    function hide() {
      list.hidden = true;
      list.textContent = '';
      shown = [];
    }

    function render(index, result) {
      list.textContent = '';
      shown = [];
      var page = here();
      for (var i = 0; i < result.terms.length; i++) {
        var term = result.terms[i];
        var li = document.createElement('li');
        var a = document.createElement('a');
        a.href = index.href(term, page);
        var name = document.createElement('span');
        name.className = 'name';
        name.textContent = index.names[term];
        a.appendChild(name);
        var caption = index.captions[index.pageOf(term)];
        if (caption) {
          var where = document.createElement('span');
          where.className = 'where';
          where.textContent = caption;
          a.appendChild(where);
        }
        li.appendChild(a);
        list.appendChild(li);
        shown.push(a);
      }
      if (result.total > result.terms.length) {
        var more = document.createElement('li');
        more.className = 'more';
        more.textContent = '他 ' + (result.total - result.terms.length).toLocaleString('ja-JP') + ' 件';
        list.appendChild(more);
      }
      if (result.total === 0) {
        var none = document.createElement('li');
        none.className = 'more';
        none.textContent = '見つかりません';
        list.appendChild(none);
      }
      list.hidden = false;
      if (status) status.textContent = result.total.toLocaleString('ja-JP') + ' 件見つかりました';
    }

    function update() {
      var query = input.value;
      if (!query.trim()) {
        hide();
        if (status) status.textContent = '';
        return;
      }
      if (pending) return;
      pending = true;
      load().then(function (index) {
        pending = false;
        if (!input.value.trim()) { hide(); return; }
        render(index, index.search(input.value));
      }, function () {
        pending = false;
        if (status) status.textContent = '検索の索引を読み込めません';
      });
    }

    input.addEventListener('focus', function () { load().catch(function () {}); });
    input.addEventListener('input', update);
    input.addEventListener('keydown', function (e) {
      if (e.key === 'ArrowDown' && shown.length) {
        e.preventDefault();
        shown[0].focus();
      } else if (e.key === 'Escape') {
        hide();
      }
    });
    list.addEventListener('keydown', function (e) {
      var at = shown.indexOf(document.activeElement);
      if (at < 0) return;
      if (e.key === 'ArrowDown' && at + 1 < shown.length) { e.preventDefault(); shown[at + 1].focus(); }
      else if (e.key === 'ArrowUp') { e.preventDefault(); (at > 0 ? shown[at - 1] : input).focus(); }
      else if (e.key === 'Escape') { e.preventDefault(); input.focus(); hide(); }
    });
    list.addEventListener('click', function (e) {
      if (e.target.closest('a')) hide();
    });
    if (form) {
      form.addEventListener('submit', function (e) {
        e.preventDefault();
        if (shown.length) shown[0].click();
        else update();
      });
    }
    document.addEventListener('click', function (e) {
      if (form && !form.contains(e.target)) list.hidden = true;
    });
    input.addEventListener('focus', function () {
      if (list.childNodes.length) list.hidden = false;
    });
    var asked = new URLSearchParams(location.search).get('q');
    if (asked) {
      input.value = asked;
      update();
    }
  }

  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', setUp);
  else setUp();
}());
