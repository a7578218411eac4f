// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the taulukot authors
// Runs taulukot.wasm, the program as a WASI module (wasi-host.mjs), in an xterm.js terminal
// (terminal.mjs) through a line discipline (line-discipline.mjs): the page's keys, status, Copy
// button, failures and service worker.
import { Failed, compile, instantiate } from './wasi-host.mjs?v=@PAGE_ID@';
import { LineDiscipline } from './line-discipline.mjs?v=@PAGE_ID@';
import { BUILD, element, onceReadable, openTerminal } from './terminal.mjs?v=@PAGE_ID@';

const MODULE_SIZE = @MODULE_SIZE@; // bytes, to show the download's progress

// Fetched and compiled from the start, while xterm.js loads (the page preloads both). The
// response is kept where the service worker keeps the page's files, under this build's name,
// so that the worker need not fetch it again: a browser without an HTTP cache for the worker
// (WebKit's ephemeral sessions, as under WebDriver) would.
const MODULE = `taulukot.wasm?v=${BUILD}`;
let keeping = Promise.resolve();
const compiling = compile(MODULE, MODULE_SIZE,
  (done) => { element('progress').value = done; },
  (response) => {
    if (!('caches' in window) || !('serviceWorker' in navigator)) return;
    keeping = caches.open(`taulukot-${BUILD}`).then((cache) => cache.put(MODULE, response)).catch(() => {});
  });
compiling.catch(() => {}); // said on the page, once main() awaits it

const touch = matchMedia('(pointer: coarse)').matches;

const waitingText = (waits) => {
  const enter = touch ? 'tap Enter' : 'press Enter';
  if (waits === 1) {
    return `taulukot is waiting for input: ${enter} twice, or ${touch ? 'tap End of input' : 'Ctrl-D'}.`;
  }
  return `taulukot read a line and waits for one more: ${enter} once more.`;
};

async function copy(output) {
  const text = new TextDecoder().decode(new Uint8Array(output.flatMap((part) => Array.from(part))));
  try {
    if (navigator.clipboard) {
      await navigator.clipboard.writeText(text);
    } else { // a page served over plain HTTP from elsewhere than this machine has no clipboard
      const held = Object.assign(document.createElement('textarea'), { value: text, readOnly: true });
      document.body.append(held);
      held.select();
      const copied = document.execCommand('copy');
      held.remove();
      if (!copied) throw new Error('it has no clipboard for the page');
    }
    element('copied').textContent = 'The report is copied.';
  } catch (error) {
    element('copied').textContent = `The browser did not let the page copy: ${error.message}`;
  }
}

// Where the page is served over HTTPS or from this machine: its files kept for a visit offline.
function keepForOffline() {
  if (!('serviceWorker' in navigator)) return;
  keeping.then(() => navigator.serviceWorker.register('sw.js')).catch((error) => console.warn('no service worker:', error));
}

// The keys on the page, for a touch screen: what each sends to the line discipline.
const KEYS = { enter: '\r', end: '\x04' };

// Each time the program waits for a line, all that it wrote is on the screen; it is said once
// the rows for screen readers show it too. The count tells a test that a line was read.
function sayWaiting(terminal, firstRun) {
  const status = element('status');
  let waits = 0;
  status.dataset.waits = 0;
  return () => {
    if (waits === 0) performance.mark('taulukot-waiting'); // the whole report shown: bench/page.mjs
    onceReadable(terminal, () => {
      waits++;
      status.dataset.waits = waits;
      status.textContent = waitingText(waits);
      if (waits > 1) return;
      for (const id of [...Object.keys(KEYS), 'copy']) element(id).disabled = false;
      if (firstRun) keepForOffline();
    });
  };
}

async function main() {
  const status = element('status');
  const again = element('again');
  let run = instantiate(compiling);
  const terminal = await openTerminal(compiling);
  let discipline = null;
  terminal.onData((data) => discipline?.key(data));
  for (const [id, key] of Object.entries(KEYS)) {
    element(id).addEventListener('click', () => discipline?.key(key));
  }
  let output = [];
  element('copy').addEventListener('click', () => copy(output));
  for (let runs = 0; ; runs++) {
    discipline = new LineDiscipline(terminal);
    output = [];
    element('copied').textContent = '';
    if (runs > 0) terminal.reset();
    terminal.focus();
    status.textContent = 'taulukot is running.';
    let exitStatus;
    try {
      exitStatus = await run(terminal, discipline, output, sayWaiting(terminal, runs === 0));
    } catch (error) {
      throw new Failed(`The program stopped with an error: ${error.message}`);
    } finally {
      discipline = null;
      for (const id of Object.keys(KEYS)) element(id).disabled = true;
    }
    run = instantiate(compiling); // the next run's, made while this one's end is read
    status.textContent = `taulukot ended: exit status ${exitStatus}.`;
    again.hidden = false;
    again.focus();
    await new Promise((clicked) => again.addEventListener('click', clicked, { once: true }));
    again.hidden = true;
  }
}

// What failed, in place of the terminal, with what the visitor can do instead (index.html).
main().catch((error) => window.taulukotFailed(error instanceof Failed ? error.message : `The page failed: ${error}`));
window.taulukotRan = true; // for index.html, which says that the script did not run without it
