// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the taulukot authors
// The page's weight and start, against their bounds:
//   node bench/page.mjs MODULE PAGE_DIR [ROUNDS]
// MODULE is the .wasm download, PAGE_DIR the page: build/release-wasm32-wasi holds them as
// taulukot.wasm and page/ after release/build (or its release-wasm32-wasi workflow); dist/ holds
// the module, and the page packed in taulukot-VERSION-web.tar.gz. Sizes: the download, and what
// the page transfers, each file gzipped as a static server sends it (zlib's default level).
// Start: in one headless Chromium, the time from navigation to the whole report on the screen
// (the page's mark taulukot-waiting, when the program first waits for a key), against a page of
// xterm.js alone showing its first line, in alternating rounds; the medians and their ratio.
// Needs `npm ci --prefix tests/web` (puppeteer-core) and Chromium, as the page's test does.
import { copyFileSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { gzipSync } from 'node:zlib';
import { serve } from '../tests/web/serve.mjs';
import { launch } from '../tests/web/browsers.mjs';

const [module, pageDir, roundsGiven] = process.argv.slice(2);
if (!module || !pageDir) {
  console.error('usage: node bench/page.mjs MODULE PAGE_DIR [ROUNDS]');
  process.exit(2);
}
const rounds = Number(roundsGiven || 25);
const MODULE_BOUND = 250 * 1000;
const TRANSFER_BOUND = 200 * 1000;
const RATIO_BOUND = 1.3;
// What a first visit fetches: the page as it opens, its service worker, which keeps the others
// from the HTTP cache, and the manifest and its icon, for a home screen (the notices only when
// their link is followed).
const LOADED = ['index.html', 'taulukot.mjs', 'wasi-host.mjs', 'line-discipline.mjs', 'terminal.mjs',
  'xterm.mjs', 'xterm.css', 'taulukot.wasm', 'sw.js', 'manifest.webmanifest', 'icon.svg'];

const kb = (bytes) => `${(bytes / 1000).toFixed(1)} KB`;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
let failed = false;
const bound = (what, value, limit, shown) => {
  const within = value <= limit;
  failed ||= !within;
  console.log(`${what}: ${shown(value)} (bound ${shown(limit)}) ${within ? 'ok' : 'OVER'}`);
};

bound('the .wasm download', statSync(module).size, MODULE_BOUND, kb);
let transfer = 0;
for (const file of LOADED) {
  const gzipped = gzipSync(readFileSync(path.join(pageDir, file))).length;
  console.log(`  ${file}: ${kb(gzipped)} gzipped`);
  transfer += gzipped;
}
bound("the page's whole transfer, gzipped", transfer, TRANSFER_BOUND, kb);

// xterm.js alone: the same terminal, showing the report's first line.
const alone = mkdtempSync(path.join(tmpdir(), 'taulukot-bench-'));
for (const file of ['xterm.mjs', 'xterm.css']) copyFileSync(path.join(pageDir, file), path.join(alone, file));
writeFileSync(path.join(alone, 'index.html'), `<!doctype html>
<meta charset="utf-8"><link rel="stylesheet" href="xterm.css"><div id="terminal"></div>
<script type="module">
import { Terminal } from './xterm.mjs';
const terminal = new Terminal({ convertEol: true, screenReaderMode: true, rows: 20, cols: 80 });
terminal.open(document.getElementById('terminal'));
terminal.write('Taulukon A lukujen summa: \\n', () => performance.mark('first-line'));
</script>
`);

const servers = { page: await serve(pageDir), alone: await serve(alone) };
const marks = { page: 'taulukot-waiting', alone: 'first-line' };
const times = { page: [], alone: [] };
const browser = await launch('chromium');
try {
  for (let round = 0; round < rounds; round++) {
    const order = round % 2 ? ['alone', 'page'] : ['page', 'alone'];
    for (const which of order) {
      const tab = await browser.newPage();
      await tab.setCacheEnabled(false);
      await tab.goto(servers[which].url);
      const mark = marks[which];
      await tab.waitForFunction((name) => performance.getEntriesByName(name).length > 0, {}, mark);
      times[which].push(await tab.evaluate((name) => performance.getEntriesByName(name)[0].startTime, mark));
      await tab.close();
    }
  }
} finally {
  await browser.close();
  await servers.page.close();
  await servers.alone.close();
  rmSync(alone, { recursive: true });
}
const ms = (values) => values.map((value) => value.toFixed(0)).join(' ');
console.log(`the report on the screen, ms after navigation: ${ms(times.page)}; median ${median(times.page).toFixed(1)}`);
console.log(`xterm.js alone, its first line:               ${ms(times.alone)}; median ${median(times.alone).toFixed(1)}`);
bound('the ratio of the medians', median(times.page) / median(times.alone), RATIO_BOUND,
  (value) => value.toFixed(2));
process.exit(failed ? 1 : 0);
