// The operator console. Every text a device wrote (names, countries, e-mail addresses, ids) goes
// into the page through textContent or as an attribute value, never as markup; the token lives in
// this tab's sessionStorage and goes out only as the Authorization header of calls to this server.
'use strict';

const TOKEN_KEY = 'twinpix.operatorToken';
const CONFIG_KEYS = ['Prize1', 'Prize2', 'Prize3', 'Prize410', 'UPDATE', 'UPDATEINT'];
const PRIZE_KEYS = ['Prize1', 'Prize2', 'Prize3', 'Prize410'];
const METRICS_EVERY_MS = 5000;

const $ = (id) => document.getElementById(id);

// ------------------------------------------------------------------ building the page

// An element with attributes and children; a child that is not a node becomes a text node.
function el(tag, attrs, ...children) {
  const e = document.createElement(tag);
  for (const [k, v] of Object.entries(attrs || {})) {
    if (v === null || v === undefined || v === false) continue;
    if (k === 'class') e.className = v;
    else if (k === 'text') e.textContent = v;
    else if (k.startsWith('on')) e.addEventListener(k.slice(2), v);
    else e.setAttribute(k, v === true ? '' : String(v));
  }
  for (const c of children) {
    if (c === null || c === undefined || c === false) continue;
    e.append(c instanceof Node ? c : document.createTextNode(String(c)));
  }
  return e;
}

function fill(container, nodes) {
  container.replaceChildren(...nodes);
}

function tag(kind, text) {
  return el('span', { class: 'tag ' + kind, text });
}

function setStatus(text, kind) {
  const s = $('status');
  s.textContent = text || '';
  s.className = 'status' + (kind ? ' ' + kind : '');
}

const numberFormat = new Intl.NumberFormat('en-US');
function count(n) {
  return typeof n === 'number' && isFinite(n) ? numberFormat.format(n) : '–';
}

function utcTime(ms) {
  if (typeof ms !== 'number') return '–';
  return new Date(ms).toISOString().replace('T', ' ').slice(0, 19);
}

// ------------------------------------------------------------------ calls to the server

class ApiError extends Error {
  constructor(status, kind, message) {
    super(message);
    this.status = status;
    this.kind = kind;
  }
}

function token() {
  return sessionStorage.getItem(TOKEN_KEY) || '';
}

async function call(method, path, body, as = 'json') {
  const headers = { Authorization: 'Bearer ' + token() };
  const options = { method, headers, cache: 'no-store', credentials: 'omit', redirect: 'error' };
  if (body !== undefined) {
    headers['Content-Type'] = 'application/json';
    options.body = JSON.stringify(body);
  }
  const r = await fetch(path, options);
  if (!r.ok) {
    let kind = '', message = 'HTTP ' + r.status;
    try {
      const e = await r.json();
      kind = e.kind || '';
      message = e.error || message;
    } catch (_) { /* not JSON */ }
    if (r.status === 401 || (r.status === 403 && kind === 'forbidden' && path.startsWith('/console/api/'))) {
      logOut('The token was not accepted. Log in again.');
    }
    throw new ApiError(r.status, kind, message);
  }
  if (as === 'text') return r.text();
  if (as === 'blob') return r.blob();
  return r.json();
}

function pathKey(key) {
  return encodeURIComponent(key);
}

// A photo only ever comes from the server's own picture route, typed by the server; the page
// makes a blob address of it. Device records hold no address the page would load.
const photoUrls = new Set();
function forgetPhotos() {
  for (const u of photoUrls) URL.revokeObjectURL(u);
  photoUrls.clear();
}

function photo(device, has, large) {
  const box = el('span', { class: 'photo' + (large ? ' large' : ''), title: has ? '' : 'no photo' });
  if (!has) return box;
  call('GET', '/console/api/photo/' + pathKey(device), undefined, 'blob').then((blob) => {
    if (!/^image\/(png|jpeg)$/.test(blob.type)) return;
    const url = URL.createObjectURL(blob);
    photoUrls.add(url);
    box.replaceChildren(el('img', { src: url, alt: '' }));
  }).catch(() => { /* the placeholder stays */ });
  return box;
}

// A button that asks once more before it acts: the first click arms it for a few seconds.
function confirming(button, label, action) {
  let armed = null;
  const plain = button.textContent;
  button.addEventListener('click', async () => {
    if (!armed) {
      button.textContent = label;
      button.classList.add('confirm');
      armed = setTimeout(() => {
        armed = null;
        button.textContent = plain;
        button.classList.remove('confirm');
      }, 5000);
      return;
    }
    clearTimeout(armed);
    armed = null;
    button.textContent = plain;
    button.classList.remove('confirm');
    await action();
  });
}

// ------------------------------------------------------------------ pages

const pages = {};
let metricsTimer = null;

async function showBoard() {
  const board = await call('GET', '/console/api/board?limit=100');
  forgetPhotos();
  $('board-week').textContent = 'week of Monday ' + board.week;
  const rows = board.players.map((p) => {
    const state = [];
    if (p.seed) state.push(tag('seed', 'seed entry'));
    if (p.revoked) state.push(tag('revoked', 'revoked'));
    else if (p.blocked) state.push(tag('blocked', 'blocked'));
    const tr = el('tr', { class: p.seed ? '' : 'link', 'data-key': p.key },
      el('td', { class: 'num', text: count(p.rank) }),
      el('td', {}, photo(p.key, p.photo, false)),
      el('td', { class: 'name', text: p.name || '(no name)' }),
      el('td', { class: 'wrap', text: p.country || '–' }),
      el('td', { class: 'num', text: count(p.score) }),
      el('td', {}, ...state));
    if (!p.seed) tr.addEventListener('click', () => { location.hash = '#device/' + pathKey(p.key); });
    return tr;
  });
  fill($('board-rows'), rows);
  $('board-empty').hidden = rows.length > 0;
}
pages.board = showBoard;

let currentDevice = null;

function resultOf(entry) {
  if (entry.unlock) return [tag('seed', 'unlock')];
  const out = [];
  if (entry.accepted) out.push(tag('ok', 'taken'));
  else {
    const t = tag('refused', 'refused: ' + (entry.reason || '?'));
    if (typeof entry.message === 'string') t.title = entry.message;
    out.push(t);
  }
  if (entry.voided) out.push(tag('voided', 'voided'));
  return out;
}

async function showDevice(key) {
  const d = await call('GET', '/console/api/device/' + pathKey(key));
  currentDevice = d;
  forgetPhotos();
  const rec = d.record && typeof d.record === 'object' ? d.record : {};
  const text = (v) => (typeof v === 'string' && v !== '' ? v : '–');
  $('device-key').textContent = d.device;
  $('device-photo').replaceWith(Object.assign(photo(d.device, d.photo, true), { id: 'device-photo' }));
  $('device-name').textContent = text(rec.Name);
  $('device-country').textContent = text(rec.Country);
  $('device-score').textContent = typeof rec.Score === 'number' ? count(rec.Score) : '–';
  $('device-email').textContent = [rec.Email, rec.BackUpEmail].filter((v) => typeof v === 'string' && v.trim()).join(', ') || '–';
  const state = [];
  if (!d.registered) state.push(tag('seed', 'not registered'));
  if (d.revoked) state.push(tag('revoked', 'revoked'));
  else if (d.blocked) state.push(tag('blocked', 'blocked'));
  else if (d.registered) state.push(tag('ok', 'active'));
  fill($('device-state'), state);
  $('block').disabled = d.blocked || d.revoked;
  $('unblock').disabled = !d.blocked || d.revoked;
  $('revoke').disabled = d.revoked;

  const weeks = Object.entries(d.wins.weeks || {}).sort((a, b) => (a[0] < b[0] ? 1 : -1));
  if (!weeks.some(([w]) => w === d.thisWeek)) weeks.unshift([d.thisWeek, {}]);
  fill($('week-rows'), weeks.map(([week, w]) => {
    // A voided week stays voided: it offers nothing more.
    let button = null;
    if (!w.voided) {
      button = el('button', { type: 'button', class: 'danger', 'data-week': week, text: 'Void week' });
      confirming(button, 'Confirm void', () => voidWeek(d.device, week));
    }
    return el('tr', {},
      el('td', { class: 'nowrap' }, week, week === d.thisWeek ? el('span', { class: 'muted', text: ' (this week)' }) : null),
      el('td', { class: 'num', text: count(typeof w.score === 'number' ? w.score : 0) }),
      el('td', { class: 'num', text: count(typeof w.refused === 'number' ? w.refused : 0) }),
      el('td', {}, w.voided ? tag('voided', 'voided') : '–'),
      el('td', {}, button));
  }));
  $('weeks-empty').hidden = true;

  const log = (d.wins.log || []).slice().reverse();  // newest first
  fill($('log-rows'), log.map((e) => el('tr', {},
    el('td', { class: 'nowrap', text: utcTime(e.at) }),
    el('td', { class: 'nowrap', text: e.week || '–' }),
    el('td', { class: 'wrap', text: (e.category || '?') + ' ' + (typeof e.level === 'number' ? e.level + 1 : '?') }),
    el('td', { class: 'num', text: e.unlock ? '' : count(e.seconds) }),
    el('td', { class: 'num', text: e.unlock ? '' : count(e.wrong) }),
    el('td', {}, ...resultOf(e)))));
  $('log-empty').hidden = log.length > 0;
}

async function voidWeek(device, week) {
  try {
    const r = await call('POST', '/wins/' + pathKey(device) + '/void', { week });
    setStatus('Voided the week of ' + r.week + ': ' + r.voided + (r.voided === 1 ? ' win' : ' wins') + ' no longer count.', 'good');
    await showDevice(device);
  } catch (e) {
    setStatus('Voiding failed: ' + e.message, 'bad');
  }
}

async function deviceAction(what) {
  const d = currentDevice;
  if (!d) return;
  try {
    if (what === 'block') await call('PUT', '/db/Blocked/' + pathKey(d.device) + '.json', true);
    if (what === 'unblock') await call('DELETE', '/db/Blocked/' + pathKey(d.device) + '.json');
    if (what === 'revoke') await call('DELETE', '/devices/' + pathKey(d.device));
    setStatus({ block: 'Blocked', unblock: 'Unblocked', revoke: 'Revoked' }[what] + ' the device.', 'good');
    await showDevice(d.device);
  } catch (e) {
    setStatus('That failed: ' + e.message, 'bad');
  }
}

async function showWinners() {
  const all = await call('GET', '/console/api/winners');
  const blocks = all.weeks.map((w) => {
    const rows = w.winners.map((x, place) => {
      const mark = el('button', { type: 'button', class: x.paid ? '' : 'quiet', 'data-key': x.key, text: x.paid ? 'Paid' : 'Not paid' });
      mark.addEventListener('click', () => setPaid(w.week, x.key, !x.paid));
      return el('tr', {},
        el('td', { class: 'num', text: String(place + 1) }),
        el('td', { class: 'name', text: x.name || '(no name)' }),
        el('td', { class: 'num', text: count(x.score) }),
        el('td', { class: 'email', text: x.seed ? '(seed entry)' : x.email.trim() || '–' }),
        el('td', { class: 'email', text: x.backUpEmail.trim() || '–' }),
        el('td', { class: 'nowrap' }, mark, x.paid ? el('span', { class: 'muted', text: ' on ' + utcTime(x.paidAt).slice(0, 16) + ' UTC' }) : null));
    });
    return el('div', { class: 'winner-week' },
      // Archived at a Monday's reset: the week before that Monday.
      el('h3', {}, (w.week === all.thisWeek ? 'Last week' : 'The week before ' + w.week) + ' ',
        el('span', { class: 'muted', text: '(archived ' + w.week + ')' })),
      el('table', { class: 'grid' },
        el('thead', {}, el('tr', {},
          el('th', { class: 'num', text: 'Place' }), el('th', { text: 'Name' }), el('th', { class: 'num', text: 'Score' }),
          el('th', { text: 'E-mail' }), el('th', { text: 'Backup e-mail' }), el('th', { text: 'Paid' }))),
        el('tbody', {}, ...rows)));
  });
  fill($('winner-weeks'), blocks);
  $('winners-empty').hidden = blocks.length > 0;
}
pages.winners = showWinners;

async function setPaid(week, key, paid) {
  try {
    await call('PUT', '/console/api/paid', { week, key, paid });
    setStatus(paid ? 'Marked paid.' : 'Marked not paid.', 'good');
    await showWinners();
  } catch (e) {
    setStatus('The mark was not saved: ' + e.message, 'bad');
  }
}

let loadedConfig = {};
async function showConfig() {
  loadedConfig = await call('GET', '/config');
  for (const k of CONFIG_KEYS) $(k).value = loadedConfig[k] === undefined ? '' : String(loadedConfig[k]);
  $('config-result').textContent = '';
}
pages.config = showConfig;

// The form's values as the game reads them, or a message naming the first wrong one.
function configFromForm() {
  const out = {};
  for (const k of PRIZE_KEYS) {
    const v = $(k).value.trim();
    if (!/^\d{1,10}$/.test(v) || Number(v) > 2147483647) return { problem: $(k).labels[0].textContent + ': a whole number of dollars' };
    out[k] = Number(v);
  }
  const version = $('UPDATE').value.trim();
  if (!/^\d+(\.\d+){0,3}$/.test(version)) return { problem: 'Announced version: numbers and dots, like 0.2.0' };
  out.UPDATE = version;
  const below = Number($('UPDATEINT').value);
  if ($('UPDATEINT').value.trim() === '' || !isFinite(below) || below < 0) return { problem: 'Ask to update below: a number' };
  out.UPDATEINT = below;
  return { values: out };
}

async function saveConfig(ev) {
  ev.preventDefault();
  const { values, problem } = configFromForm();
  const result = $('config-result');
  if (problem) {
    result.textContent = problem;
    result.className = 'error';
    return;
  }
  try {
    // Keys the console does not edit are kept as they are.
    const current = await call('GET', '/config');
    loadedConfig = await call('PUT', '/config', Object.assign({}, current, values));
    result.textContent = 'Saved at ' + utcTime(Date.now()).slice(11) + ' UTC';
    result.className = 'good';
  } catch (e) {
    result.textContent = 'Not saved: ' + e.message;
    result.className = 'error';
  }
}

// ---- metrics: Prometheus text, read here

function parseMetrics(text) {
  const samples = [];
  for (const line of text.split('\n')) {
    if (!line || line.startsWith('#')) continue;
    const m = /^([a-zA-Z_:][a-zA-Z0-9_:]*)(\{(.*)\})?\s+(\S+)$/.exec(line);
    if (!m) continue;
    const labels = {};
    for (const l of (m[3] || '').matchAll(/([a-zA-Z_][a-zA-Z0-9_]*)="((?:[^"\\]|\\.)*)"/g)) labels[l[1]] = l[2];
    samples.push({ name: m[1], labels, value: Number(m[4]) });
  }
  return samples;
}

// The q-quantile of a histogram's cumulative buckets [[le, count]], as the bound of the bucket it
// falls in: the buckets tell no more than that.
function quantileBound(q, buckets) {
  buckets = buckets.slice().sort((a, b) => a[0] - b[0]);
  const total = buckets.length ? buckets[buckets.length - 1][1] : 0;
  if (!total) return null;
  let below = 0;
  for (const [le, c] of buckets) {
    if (c >= q * total) return { le, below };
    below = le;
  }
  return { le: Infinity, below };
}

function bound(b) {
  if (!b) return '–';
  return b.le === Infinity ? '> ' + ms(b.below) : '≤ ' + ms(b.le);
}

function ms(seconds) {
  if (!isFinite(seconds)) return '–';
  const v = seconds * 1000;
  if (v >= 1000) return (v / 1000).toFixed(v < 10000 ? 1 : 0) + ' s';
  return (v < 1 ? v.toFixed(2) : v < 10 ? v.toFixed(1) : v.toFixed(0)) + ' ms';
}

function summarise(samples) {
  const s = { total: 0, s5xx: 0, errors: {}, errorTotal: 0, open: 0, routes: {} };
  const route = (name) => (s.routes[name] = s.routes[name] || { buckets: [], sum: 0, count: 0 });
  for (const x of samples) {
    if (x.name === 'twinpix_requests_total') {
      s.total += x.value;
      if (Number(x.labels.status) >= 500) s.s5xx += x.value;
    } else if (x.name === 'twinpix_errors_total') {
      s.errors[x.labels.kind] = (s.errors[x.labels.kind] || 0) + x.value;
      s.errorTotal += x.value;
    } else if (x.name === 'twinpix_open_connections') {
      s.open = x.value;
    } else if (x.name === 'twinpix_request_duration_seconds_bucket') {
      route(x.labels.route).buckets.push([x.labels.le === '+Inf' ? Infinity : Number(x.labels.le), x.value]);
    } else if (x.name === 'twinpix_request_duration_seconds_sum') {
      route(x.labels.route).sum = x.value;
    } else if (x.name === 'twinpix_request_duration_seconds_count') {
      route(x.labels.route).count = x.value;
    }
  }
  return s;
}

let lastMetrics = null;  // {at, total}

async function sampleMetrics() {
  const text = await call('GET', '/metrics', undefined, 'text');
  const at = performance.now();
  const s = summarise(parseMetrics(text));
  let rate = null;
  if (lastMetrics && at > lastMetrics.at) rate = Math.max(0, (s.total - lastMetrics.total) / ((at - lastMetrics.at) / 1000));
  lastMetrics = { at, total: s.total };
  return { s, rate };
}

function drawMetrics({ s, rate }) {
  $('m-rate').textContent = rate === null ? 'measuring…' : rate.toFixed(rate < 10 ? 2 : 1);
  $('m-total').textContent = count(s.total);
  $('m-errors').textContent = count(s.errorTotal);
  $('m-5xx').textContent = count(s.s5xx);
  $('m-open').textContent = count(s.open);
  $('metrics-when').textContent = 'this instance, read ' + utcTime(Date.now()).slice(11) + ' UTC';
  const all = { buckets: new Map(), sum: 0, count: 0 };
  const rows = Object.entries(s.routes).sort((a, b) => b[1].count - a[1].count).map(([name, r]) => {
    for (const [le, c] of r.buckets) all.buckets.set(le, (all.buckets.get(le) || 0) + c);
    all.sum += r.sum;
    all.count += r.count;
    return latencyRow(name, r.buckets, r.sum, r.count);
  });
  if (rows.length > 1) rows.push(latencyRow('all routes', [...all.buckets.entries()], all.sum, all.count, true));
  fill($('latency-rows'), rows);
  const kinds = Object.entries(s.errors).sort((a, b) => b[1] - a[1]);
  fill($('error-rows'), kinds.map(([k, n]) => el('tr', {}, el('td', { text: k }), el('td', { class: 'num', text: count(n) }))));
  $('errors-empty').hidden = kinds.length > 0;
}

function latencyRow(name, buckets, sum, n, bold) {
  return el('tr', { class: bold ? 'total' : '' },
    el('td', {}, bold ? el('strong', { text: name }) : name),
    el('td', { class: 'num', text: count(n) }),
    el('td', { class: 'num', text: n ? ms(sum / n) : '–' }),
    el('td', { class: 'num', text: bound(quantileBound(0.5, buckets)) }),
    el('td', { class: 'num', text: bound(quantileBound(0.95, buckets)) }),
    el('td', { class: 'num', text: bound(quantileBound(0.99, buckets)) }));
}

async function showMetrics() {
  lastMetrics = null;
  drawMetrics(await sampleMetrics());
  // A rate needs two readings: the second comes soon, then one every few seconds.
  const next = async (wait) => {
    metricsTimer = setTimeout(async () => {
      if (currentPage !== 'metrics') return;
      try {
        drawMetrics(await sampleMetrics());
      } catch (e) {
        setStatus('Metrics: ' + e.message, 'bad');
      }
      next(METRICS_EVERY_MS);
    }, wait);
  };
  next(1000);
}
pages.metrics = showMetrics;

// ------------------------------------------------------------------ navigation and login

let currentPage = null;

async function route() {
  if (!token()) return;
  clearTimeout(metricsTimer);
  const hash = location.hash.slice(1) || 'board';
  let name = hash, arg = null;
  if (hash.startsWith('device/')) {
    name = 'device';
    try {
      arg = decodeURIComponent(hash.slice(7));
    } catch (_) {
      arg = null;
    }
  }
  if (name !== 'device' && !pages[name]) name = 'board';
  currentPage = name;
  for (const s of document.querySelectorAll('.page')) s.hidden = s.id !== 'page-' + name;
  for (const a of document.querySelectorAll('.top nav a')) a.classList.toggle('current', a.dataset.page === name);
  setStatus('Loading…');
  try {
    if (name === 'device') {
      if (!arg) throw new Error('no device named');
      await showDevice(arg);
    } else {
      await pages[name]();
    }
    if (currentPage === name) setStatus('');
  } catch (e) {
    if (token()) setStatus('Could not load this page: ' + e.message, 'bad');
  }
}

function logOut(message) {
  sessionStorage.removeItem(TOKEN_KEY);
  clearTimeout(metricsTimer);
  forgetPhotos();
  currentDevice = null;
  $('app').hidden = true;
  $('login').hidden = false;
  $('login-error').textContent = message || '';
  $('token').value = '';
  $('token').focus();
}

async function logIn(ev) {
  ev.preventDefault();
  const t = $('token').value.trim();
  if (!t) {
    $('login-error').textContent = 'Paste the operator token.';
    return;
  }
  sessionStorage.setItem(TOKEN_KEY, t);
  try {
    await call('GET', '/console/api/board?limit=1');
  } catch (e) {
    if (e.status !== 401 && e.status !== 403) {
      sessionStorage.removeItem(TOKEN_KEY);
      $('login-error').textContent = 'The server did not answer: ' + e.message;
    }
    return;
  }
  $('token').value = '';
  $('login-error').textContent = '';
  enter();
}

function enter() {
  $('login').hidden = true;
  $('app').hidden = false;
  route();
}

function start() {
  $('login-form').addEventListener('submit', logIn);
  $('logout').addEventListener('click', () => logOut(''));
  $('board-refresh').addEventListener('click', () => route());
  $('config-form').addEventListener('submit', saveConfig);
  $('open-device').addEventListener('submit', (ev) => {
    ev.preventDefault();
    const id = $('device-id').value.trim();
    if (id) location.hash = '#device/' + pathKey(id);
  });
  $('block').addEventListener('click', () => deviceAction('block'));
  $('unblock').addEventListener('click', () => deviceAction('unblock'));
  confirming($('revoke'), 'Confirm revoke', () => deviceAction('revoke'));
  window.addEventListener('hashchange', route);
  if (token()) enter();
  else logOut('');
}

document.addEventListener('DOMContentLoaded', start);
