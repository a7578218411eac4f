// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the taulukot authors
// The page under axe-core, injected from its npm package into Debian's Chromium, with the rules
// of WCAG 2.0 and 2.1, levels A and AA (audit-page.mjs): once the page has loaded but its
// WebAssembly module not yet come (held back, as a slow network holds it), and again while
// the program waits for a key. auditAxe(URL) prints the count of each and gives the violations.
import axe from 'axe-core';
import { launch } from './browsers.mjs';
import { TIMEOUT } from './screen.mjs';

const TAGS = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'];

// The violations that axe finds on the page as it is now, one line each, with where.
async function violations(page) {
  const found = await page.evaluate((tags) => window.axe.run(document, {
    runOnly: { type: 'tag', values: tags }, resultTypes: ['violations'],
  }).then((results) => results.violations.map((violation) => ({
    id: violation.id, impact: violation.impact, help: violation.help,
    targets: violation.nodes.map((node) => node.target.join(' ')),
  }))), TAGS);
  return found.map((v) => `${v.id} (${v.impact}): ${v.help}, at ${v.targets.join('; ')}`);
}

// Holds back each request for the page's WebAssembly module until release(), so that "on load"
// is the page as a slow network shows it, before the program starts; asked: the first request.
async function holdModule(page) {
  let release;
  let asked;
  const released = new Promise((resolve) => { release = resolve; });
  const first = new Promise((resolve) => { asked = resolve; });
  await page.setRequestInterception(true);
  page.on('request', (request) => {
    if (!new URL(request.url()).pathname.endsWith('.wasm')) return request.continue();
    asked();
    return released.then(() => request.continue());
  });
  const timeout = new Promise((_, reject) => setTimeout(() =>
    reject(new Error(`the page asked for no .wasm module in ${TIMEOUT / 1000} s`)), TIMEOUT).unref());
  return { asked: Promise.race([first, timeout]), release };
}

export async function auditAxe(url) {
  const browser = await launch('chromium');
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 900, height: 800 });
    const module = await holdModule(page);
    await page.goto(url, { waitUntil: 'domcontentloaded' });
    await module.asked;
    await page.addScriptTag({ content: axe.source });
    const failures = [];
    const check = async (when) => {
      const found = await violations(page);
      console.log(`axe-core ${axe.version}, ${TAGS.join(' ')}, ${when}: ${found.length} violations`);
      failures.push(...found.map((line) => `  ${when}: ${line}`));
    };
    await check('on load, the module not yet come');
    module.release();
    // The page's mark, set as the program first waits for a key.
    await page.waitForFunction(() => performance.getEntriesByName('taulukot-waiting').length > 0,
      { timeout: TIMEOUT });
    await check('while the program waits');
    return failures;
  } finally {
    await browser.close();
  }
}
