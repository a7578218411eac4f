// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the taulukot authors
// The page in real browsers, as a person uses it: keys in, the screen read back as a screen
// reader reads it (tests/web/screen.mjs), and screenshots.
//   node tests/web/check-page.mjs PAGE_DIR SCREENSHOT_DIR [BROWSER]...
// PAGE_DIR is the page as the build made it (build/wasi/page); each case serves it on
// 127.0.0.1 for itself alone, to a browser of its own. The cases of every browser:
//   the exact report, said to be waiting only once a screen reader can read it; one Enter read
//     and waiting again; the second ending with exit status 0; Copy giving the program's bytes;
//     run again: a letter then Enter, a letter rubbed out with Backspace and two Enters, Ctrl-D;
//   the keyboard: Tab out of the terminal and back, Shift+Tab, an arrow key: one Enter still waits;
//   Copy in a browser with no navigator.clipboard: the program's bytes, as the copy event has them;
//   said in words: taulukot.mjs, taulukot.wasm missing or cut short; xterm.mjs, wasi-host.mjs,
//     line-discipline.mjs, terminal.mjs missing; no WebAssembly; no JavaScript;
//   what is not the page's own left to the network: the server asked for it, and nothing kept;
//   offline after one visit: no file fetched twice, then the server stopped, the report again,
//     and no kept page for a file that is not the page's; a new build in its place on the next visit.
// Before any browser: the page's scripts that are not modules parse as ES5, as a browser that
// runs no modules must parse them to say so.
// And in Chromium, what its DevTools protocol emulates (tests/web/chromium-cases.mjs): phones.
// Screenshots: SCREENSHOT_DIR/BROWSER-CASE.png.
import { parse } from 'acorn';
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { pageOrExit, serve } from './serve.mjs';
import { browserNames, open } from './browsers.mjs';
import { chromiumCases } from './chromium-cases.mjs';
import { REPORT, REPORT_BYTES, TIMEOUT, Failure, check, expectShown, inTerminal, screen, waitingFor, saying, ended } from './screen.mjs';

// The browsers, each opened by browsers.mjs: { name, version, goto, evaluate, ... }.
const [pageDir, screenshots, ...asked] = process.argv.slice(2);
if (!pageDir || !screenshots || asked.some((name) => !browserNames.includes(name))) {
  console.error(`usage: node tests/web/check-page.mjs PAGE_DIR SCREENSHOT_DIR [${browserNames.join('|')}]...`);
  process.exit(2);
}

// Put into the page ahead of its own scripts: the rows for screen readers at the moment the
// status first says that the program waits, and what the page gives the clipboard.
const WATCH = `
window.testSeen = {};
new MutationObserver(() => {
  const status = document.getElementById('status');
  if (testSeen.rowsWhenWaiting || !/waiting/.test(status?.textContent)) return;
  testSeen.rowsWhenWaiting = Array.from(document.querySelectorAll('.xterm-accessibility-tree > div'),
    (row) => row.textContent.replace(/\\u00a0/g, ' '));
}).observe(document.documentElement, { childList: true, subtree: true, characterData: true });
if (navigator.clipboard) navigator.clipboard.writeText = async (text) => { testSeen.copied = text; };
document.addEventListener('copy', (event) => {
  const field = event.target;
  testSeen.copied = field instanceof HTMLTextAreaElement ? field.value.slice(field.selectionStart, field.selectionEnd)
    : String(document.getSelection());
});`;

async function runs(session, server) {
  await session.goto(server.url);
  await expectShown(session, 'the report, all fifteen lines, and the program waiting', screen([]), waitingFor(1));
  const whenWaiting = await session.evaluate(() => window.testSeen.rowsWhenWaiting);
  check('the report readable when the status says "waiting"', screen([])({ rows: whenWaiting }), whenWaiting);
  const lang = await session.evaluate(() => document.querySelector('.xterm-accessibility-tree').closest('[lang]').lang);
  check('the report marked Finnish', lang === 'fi', lang);
  await session.screenshot(path.join(screenshots, `${session.name}-report.png`));
  await session.press('Enter');
  await expectShown(session, 'after one Enter: the line read, waiting again', screen(['']), waitingFor(2), saying(/one more/));
  await session.click('#copy');
  await session.press('Enter'); // the Copy button has the focus: it copies again, and reads nothing
  const copied = await session.evaluate(() => window.testSeen.copied);
  check('Copy: the bytes that the program wrote', copied === REPORT_BYTES, copied);
  await session.click('.xterm');
  await session.press('Enter');
  await expectShown(session, 'after the second Enter: exit status 0', screen(['', '']), ended(0));
  await session.screenshot(path.join(screenshots, `${session.name}-ended.png`));
  const again = [
    ['a letter then Enter', ['a'], (s) => s.type('a').then(() => s.press('Enter'))],
    ['a letter, Backspace, Enter twice', ['', ''], async (s) => {
      for (const key of ['b', 'Backspace', 'Enter', 'Enter']) await (key.length === 1 ? s.type(key) : s.press(key));
    }],
    ['Ctrl-D', [''], (s) => s.press('Control+D')],
  ];
  for (const [what, below, keys] of again) {
    await session.press('Enter'); // the Run again button has the focus
    await expectShown(session, `run again, for ${what}: the report, waiting`, screen([]), waitingFor(1));
    await keys(session);
    await expectShown(session, `after ${what}: exit status 0`, screen(below), ended(0));
  }
}

async function keyboard(session, server) {
  await session.goto(server.url);
  await expectShown(session, 'the report, waiting', screen([]), waitingFor(1));
  const moves = [['Tab', false], ['Shift+Tab', true], ['Shift+Tab', false]];
  for (const [key, inside] of moves) {
    await session.press(key);
    const focus = await session.evaluate(inTerminal);
    check(`after ${key}: the focus ${inside ? 'in' : 'out of'} the terminal`, focus === inside, focus);
    const outline = await session.evaluate(() => getComputedStyle(document.getElementById('terminal-box')).outlineStyle);
    check(`after ${key}: the focus in the terminal shown, or not`, (outline === 'solid') === inside, outline);
  }
  // Back round the page: where the focus goes from its first element differs between browsers
  // (headless Firefox leaves the document unfocused once the focus has left it).
  let back = 0;
  while (back++ < 12 && !await session.evaluate(inTerminal)) await session.press('Shift+Tab');
  check('Shift+Tab round the page: the focus back in the terminal', await session.evaluate(inTerminal), back);
  for (const key of ['ArrowLeft', 'Enter']) await session.press(key);
  await expectShown(session, 'after Tab, Shift+Tab, an arrow and one Enter: nothing typed, waiting', screen(['']), waitingFor(2));
  await session.press('Enter');
  await expectShown(session, 'after the second Enter: exit status 0', screen(['', '']), ended(0));
}

// What fails, and what the page must say of it, in words, in place of the terminal.
const FAILURES = [
  ['xterm.mjs missing', { damage: ['xterm.mjs', 'missing'] }, /xterm\.mjs, could not be loaded/],
  ...['wasi-host.mjs', 'line-discipline.mjs', 'terminal.mjs'].map((name) => [`${name} missing`,
    { damage: [name, 'missing'] }, /taulukot\.mjs, or one that it imports, could not be loaded/]),
  ['taulukot.mjs missing', { damage: ['taulukot.mjs', 'missing'] }, /taulukot\.mjs, or one that it imports, could not be loaded/],
  ['taulukot.mjs cut short', { damage: ['taulukot.mjs', 'cut'] }, /taulukot\.mjs, arrived (cut short, or did not run|damaged)/],
  ['taulukot.mjs without its last line', { damage: ['taulukot.mjs', 'last line'] }, /taulukot\.mjs, arrived cut short, or did not run/],
  ['taulukot.wasm missing', { damage: ['taulukot.wasm', 'missing'] }, /taulukot\.wasm, could not be loaded: the server answered 404/],
  ['taulukot.wasm cut short', { damage: ['taulukot.wasm', 'cut'] }, /taulukot\.wasm, arrived damaged or cut short/],
  ['no WebAssembly', { before: 'delete window.WebAssembly;' }, /runs no WebAssembly/],
  ['no JavaScript', { javaScript: false }, /JavaScript, which is turned off/],
];
const saidInWords = (said) => async (session, server) => {
  await session.goto(server.url);
  const shown = await expectShown(session, 'the failure said in words, with what to do instead',
    (s) => said.test(s.text) && /download/.test(s.text));
  check('no terminal and no "Loading" left on the page', !shown.terminalShown && !/Loading/.test(shown.text), shown);
  // The advice as the build wrote it: a link to the repository's releases, or plain words.
  const advice = await session.evaluate(() => Array.from(document.querySelectorAll('a'), (link) => link.href));
  check('no link to github.com itself; the downloads, where linked, a repository\'s releases',
    !advice.includes('https://github.com/') && (advice.some((href) => /^https:\/\/github\.com\/[^/]+\/[^/]+\/releases$/.test(href))
      || /from the repository that the page came from/.test(shown.text)), advice);
};

// Copy where the browser gives the page no navigator.clipboard, as over plain HTTP from elsewhere.
async function copyWithoutClipboard(session, server) {
  await session.goto(server.url);
  await expectShown(session, 'the report, waiting', screen([]), waitingFor(1));
  check('no navigator.clipboard', await session.evaluate(() => !navigator.clipboard), 'a clipboard');
  await session.click('#copy');
  const [copied, said] = await session.evaluate(() => [window.testSeen.copied, document.getElementById('copied').textContent]);
  check('the bytes that the program wrote, as the copy event found them', copied === REPORT_BYTES, copied);
  check('said to be copied', said === 'The report is copied.', said);
}

const underWorker = (session) => session.evaluate(async (timeout) => {
  const deadline = Date.now() + timeout;
  while (!navigator.serviceWorker.controller && Date.now() < deadline) await new Promise((later) => setTimeout(later, 50));
  return Boolean(navigator.serviceWorker.controller);
}, TIMEOUT);

// What is not the page's own goes to the network, as another folder beside the page would, and
// is not kept.
async function notOwn(session, server) {
  await session.goto(server.url);
  await expectShown(session, 'the report, waiting', screen([]), waitingFor(1));
  check('the service worker in charge of the page', await underWorker(session), false);
  const [status, kept] = await session.evaluate(async () => [await fetch('apt/InRelease').then((response) => response.status),
    Boolean(await caches.match('apt/InRelease'))]);
  const asked = server.requests.filter(([name]) => name === '/apt/InRelease');
  check('asked of the server, once, and its 404 given', status === 404 && asked.length === 1 && asked[0][1] === 404,
    { status, asked });
  check('not kept by the worker', !kept, kept);
}

async function offline(session, server) {
  await session.goto(server.url);
  await expectShown(session, 'the report, waiting', screen([]), waitingFor(1));
  const controlled = await underWorker(session);
  check('the service worker in charge of the page', controlled, controlled);
  // A session that keeps no HTTP cache (WebKit's under WebDriver, as a private window) fetches
  // again each file that the worker keeps, where a browser's cache answers it: there, what the
  // page itself fetched before it asked for its worker is counted, and the line says so.
  const worker = server.requests.findIndex(([name]) => name === '/sw.js');
  const counted = session.httpCache || worker < 0 ? server.requests : server.requests.slice(0, worker);
  if (counted !== server.requests) console.log(`${session.name}: ${session.httpCacheNote}: the worker's fetches not counted`);
  const twice = counted.filter(([name], i) => counted.findIndex(([other]) => other === name) !== i);
  check('a first visit: no file fetched twice, none missing', !twice.length && server.requests.every(([, status]) => status === 200), server.requests);
  await server.close();
  await session.goto(server.url);
  await expectShown(session, 'offline, the server stopped: the report, waiting', screen([]), waitingFor(1));
  // Not the page that the worker keeps, for a file that is not the page's.
  const other = await session.evaluate(() => fetch('apt/InRelease').then((response) => response.status, () => 'no answer'));
  check('offline, a file that is not the page\'s: not answered with the kept page', other === 'no answer', other);
  await session.screenshot(path.join(screenshots, `${session.name}-offline.png`));
}

// The same page built again with other contents: another id in its files' names, and a line
// that says so.
function nextBuild(folder) {
  const next = mkdtempSync(path.join(tmpdir(), 'taulukot-next-'));
  const id = readFileSync(path.join(folder, 'sw.js'), 'utf8').match(/const BUILD = '([0-9a-f]+)'/)[1];
  for (const name of readdirSync(folder)) {
    let text = readFileSync(path.join(folder, name));
    if (/\.(html|mjs|js)$/.test(name)) {
      text = text.toString('utf8').replaceAll(id, `next${id}`).replace('This is', 'This is the next build of');
    }
    writeFileSync(path.join(next, name), text);
  }
  return { next, id };
}

// The names of the caches that the page's worker keeps, once the worker of build `id` is in
// charge of the page (until then a visit is not the worker's, and the HTTP cache answers it).
const controlledBy = (session, id) => session.evaluate(async (build, timeout) => {
  const deadline = Date.now() + timeout;
  const kept = async () => (await caches.keys()).filter((name) => name.startsWith('taulukot-'));
  const done = async () => navigator.serviceWorker.controller?.state === 'activated' && (await kept()).join() === `taulukot-${build}`;
  while (Date.now() < deadline && !await done()) await new Promise((later) => setTimeout(later, 50));
  return kept();
}, id, TIMEOUT);

async function newBuild(session, server) {
  const { next, id } = nextBuild(pageDir);
  try {
    await session.goto(server.url);
    await expectShown(session, 'the first build: the report, waiting', screen([]), waitingFor(1));
    check('the first build kept', (await controlledBy(session, id)).join() === `taulukot-${id}`, id);
    server.serveFrom(next);
    await session.goto(server.url);
    await expectShown(session, 'the next build, on the next visit: its page, the report, waiting',
      screen([]), waitingFor(1), (shown) => /the next build of/.test(shown.text));
    const kept = await controlledBy(session, `next${id}`);
    check("the next build's files kept, and none of the first's", kept.join() === `taulukot-next${id}`, kept);
  } finally {
    rmSync(next, { recursive: true });
  }
}

const CASES = [
  ['the report, the waiting, Copy, run again', {}, runs],
  ['the keyboard alone', {}, keyboard],
  ['Copy with no navigator.clipboard', { before: 'delete Navigator.prototype.clipboard;' }, copyWithoutClipboard],
  ['a file that is not the page\'s', {}, notOwn],
  ...FAILURES.map(([what, setting, said]) => [what, setting, saidInWords(said)]),
  ['offline after one visit', {}, offline],
  ['a new build, on the next visit', {}, newBuild],
];

async function checkCase(name, [what, setting, run]) {
  const server = await serve(pageDir, { before: WATCH + (setting.before || '') });
  if (setting.damage) server.damage(...setting.damage);
  const session = await open(name, { viewport: setting.viewport, javaScript: setting.javaScript ?? true });
  try {
    await run(session, server);
    return session.version;
  } catch (error) {
    if (error instanceof Failure) error.message = `${what}: ${error.message}`;
    throw error;
  } finally {
    await session.close();
    await server.close();
  }
}

pageOrExit(pageDir);
// The scripts of index.html that are not modules, parsed as a browser of ES5 parses them.
const html = readFileSync(path.join(pageDir, 'index.html'), 'utf8');
for (const [, attributes, script] of html.matchAll(/<script([^>]*)>([^]*?)<\/script>/g)) {
  if (/type="module"/.test(attributes)) continue;
  try {
    parse(script, { ecmaVersion: 5 });
  } catch (error) {
    console.error(`index.html: a script that is not a module does not parse as ES5 (${error.message}):\n${script}`);
    process.exit(1);
  }
}
mkdirSync(screenshots, { recursive: true });
let failed = 0;
for (const name of asked.length ? asked : browserNames) {
  const cases = CASES.concat(name === 'chromium' ? chromiumCases(screenshots) : []);
  let version;
  try {
    for (const one of cases) version = await checkCase(name, one);
    console.log(`${name}: ok, ${version}: ${cases.length} cases, ${REPORT.length} lines`);
  } catch (error) {
    failed++;
    console.error(`${name}: ${error instanceof Failure ? error.message : error.stack}`);
  }
}
process.exit(failed ? 1 : 0);
