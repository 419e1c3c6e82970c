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
    this.keys = this.fold.searchIndex(data.keys, data.related || '');
    this.ids = data.ids;
    this.byId = null;
  }
  // The readings' romanisation is made a slice at a time while the page is
  // idle after the index has loaded; a query for it that comes first makes
  // the rest at once.
  Index.prototype.makeUnitsWhenIdle = function () {
    var keys = this.keys;
    var idle = window.requestIdleCallback || function (fn) { return setTimeout(fn, 1); };
    idle(function step() {
      keys.makeUnits(keys.unitsMade + 2000);
      if (keys.unitsMade < keys.size) idle(step);
    });
  };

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

  // Best first, as the program's search ranks what the index holds (the
  // folding's script does it: QuillmereFold(...).searchIndex).
  Index.prototype.search = function (query) {
    return this.keys.search(query, LIMIT);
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
