// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the taulukot authors
// The page in real browsers, as a person uses it: keys in, the screen read back as a screen
// reader reads it (xterm.js's list of rows for screen readers), and screenshots.
//   node tests/web/check-page.mjs PAGE_DIR SCREENSHOT_DIR [chromium|firefox|webkit]...
// PAGE_DIR is the page as the build made it (build/wasi/page); it is served on 127.0.0.1 for
// the test alone. In each browser (all three, by default): the exact report, all fifteen lines
// in order, then the program waiting; after one Enter it has read the line and waits again; the
// second ends it with exit status 0; run again, a letter then Enter ends it with 0, and so
// does a letter rubbed out with Backspace and two Enters; run again, Ctrl-D ends it at once.
// Screenshots: SCREENSHOT_DIR/BROWSER-report.png and BROWSER-ended.png.
import { existsSync, readFileSync, mkdirSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve } from './serve.mjs';
import { browserNames, open } from './browsers.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const [pageDir, screenshots, ...asked] = process.argv.slice(2);
if (!pageDir || !screenshots || asked.some((name) => !browserNames.includes(name))) {
  console.error(`usage: node tests/web/check-page.mjs PAGE_DIR SCREENSHOT_DIR [${browserNames.join('|')}]...`);
  process.exit(2);
}
// The terminal shows no blank at the end of a line: the report's lines, so.
const REPORT = readFileSync(path.join(here, '..', 'report.txt'), 'utf8').split('\n').slice(0, -1)
  .map((line) => line.trimEnd());
const TIMEOUT = 10000;

class Failure extends Error {}

// The rows that a screen reader reads, and the page's status line and count of reads that wait.
const seen = (page) => page.evaluate(() => ({
  rows: Array.from(document.querySelectorAll('.xterm-accessibility-tree > div'),
    (row) => row.textContent.replace(/\u00a0/g, ' ').trimEnd()),
  status: document.getElementById('status').textContent,
  waits: Number(document.getElementById('status').dataset.waits || 0),
}));

// Waits until what the page shows satisfies `wanted`; fails saying what it showed instead.
async function expectShown(page, what, wanted) {
  const deadline = Date.now() + TIMEOUT;
  let shown;
  while (!wanted(shown = await seen(page))) {
    if (Date.now() > deadline) {
      throw new Failure(`${what}: not so after ${TIMEOUT / 1000} s; the page showed:\n` +
        `  status: ${shown.status}\n  waits: ${shown.waits}\n` +
        shown.rows.map((row, n) => `  ${String(n + 1).padStart(2)}|${row}`).join('\n'));
    }
    await new Promise((later) => setTimeout(later, 50));
  }
  return shown;
}

const screen = (below) => (shown) => REPORT.concat(below).every((line, n) => shown.rows[n] === line)
  && shown.rows.slice(REPORT.length + below.length).every((row) => row === '');
const waitingFor = (waits) => (shown) => shown.waits === waits && !/exit status/.test(shown.status);
const ended = (status) => (shown) => shown.status === `taulukot ended: exit status ${status}.`;

async function both(page, what, ...checks) {
  return expectShown(page, what, (shown) => checks.every((check) => check(shown)));
}

async function checkBrowser(name, url) {
  const page = await open(name, { viewport: { width: 900, height: 800 } });
  try {
    await page.goto(url);
    await both(page, 'the report, all fifteen lines, and the program waiting', screen([]), waitingFor(1));
    await page.screenshot(path.join(screenshots, `${name}-report.png`));
    await page.press('Enter');
    await both(page, 'after one Enter: the line read, and the program waiting again', screen(['']), waitingFor(2));
    await page.press('Enter');
    await both(page, 'after the second Enter: exit status 0', screen(['', '']), ended(0));
    await page.screenshot(path.join(screenshots, `${name}-ended.png`));

    const runAgain = async (what) => {
      await page.press('Enter'); // the Run again button has the focus
      await both(page, `run again, ${what}: the report, and the program waiting`, screen([]), waitingFor(1));
    };
    await runAgain('for a letter');
    await page.type('a');
    await page.press('Enter');
    await both(page, 'after a letter then Enter: exit status 0', screen(['a']), ended(0));

    await runAgain('for Backspace');
    await page.type('b');
    await page.press('Backspace');
    await page.press('Enter');
    await both(page, 'after a letter, Backspace and Enter: only Enter read, and waiting', screen(['']), waitingFor(2));
    await page.press('Enter');
    await both(page, 'after the second Enter: exit status 0', screen(['', '']), ended(0));

    await runAgain('for Ctrl-D');
    await page.press('Control+D');
    await both(page, 'after Ctrl-D: exit status 0', screen(['']), ended(0));
    return `${name} ${page.version}`;
  } finally {
    await page.close();
  }
}

if (!existsSync(path.join(pageDir, 'index.html'))) {
  console.error(`no page in ${pageDir}: the wasi presets build it once xterm.js is installed ` +
    '(npm ci --prefix web, then configure again)');
  process.exit(1);
}
mkdirSync(screenshots, { recursive: true });
const server = await serve(pageDir);
let failed = 0;
try {
  for (const name of asked.length ? asked : browserNames) {
    try {
      console.log(`${name}: ok, ${await checkBrowser(name, server.url)}`);
    } catch (error) {
      failed++;
      console.error(`${name}: ${error instanceof Failure ? error.message : error.stack}`);
    }
  }
} finally {
  await server.close();
}
process.exit(failed ? 1 : 0);
