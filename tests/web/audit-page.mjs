// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the taulukot authors
// The page's audits, in Debian's Chromium, with the page served gzipped as GitHub Pages serves
// it (serve.mjs):
//   node tests/web/audit-page.mjs PAGE_DIR
// axe-core with the rules of WCAG 2.0 and 2.1, levels A and AA, finds no violation (axe.mjs):
// on load, and while the program waits. Then Lighthouse on its phone profile (its default: a
// mid-range phone's screen, a slow 4G network and a slowed CPU, simulated), three runs: the
// median of each category's score, and of the cumulative layout shift, is held to the bounds
// below. Not Lighthouse's own median run (by first paint and time to interactive): the shift of
// a page whose space is not kept depends on whether the report came before the first paint,
// and one run's luck would pass for all. Each run's scores and shift are printed, and what
// each category below its bound lost points for.
import lighthouse from 'lighthouse';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { launch } from './browsers.mjs';
import { serve } from './serve.mjs';
import { auditAxe } from './axe.mjs';

const [pageDir] = process.argv.slice(2);
if (!pageDir || process.argv.length > 3) {
  console.error('usage: node tests/web/audit-page.mjs PAGE_DIR');
  process.exit(2);
}
if (!existsSync(path.join(pageDir, 'index.html'))) {
  console.error(`no page in ${pageDir}: the wasi presets build it (CONTRIBUTING.md)`);
  process.exit(1);
}
const RUNS = 3;
// Each category's least score, and the most cumulative layout shift.
const BOUNDS = { performance: 0.95, accessibility: 1, 'best-practices': 1, seo: 1 };
const MOST_SHIFT = 0.02;
const TITLES = { performance: 'performance', accessibility: 'accessibility', 'best-practices': 'best practices', seo: 'SEO' };

async function runLighthouse(url) {
  const browser = await launch('chromium');
  try {
    const page = await browser.newPage();
    const result = await lighthouse(url, { logLevel: 'error', onlyCategories: Object.keys(BOUNDS) },
      undefined, page);
    if (result.lhr.runtimeError) throw new Error(`Lighthouse: ${result.lhr.runtimeError.message}`);
    return result.lhr;
  } finally {
    await browser.close();
  }
}

// A run's scores, by category, and its layout shift.
const scoresOf = (lhr) => ({
  ...Object.fromEntries(Object.keys(BOUNDS).map((id) => [id, lhr.categories[id].score])),
  shift: lhr.audits['cumulative-layout-shift'].numericValue,
});
const shown = (scores) => Object.keys(BOUNDS).map((id) => `${TITLES[id]} ${scores[id].toFixed(2)}`)
  .join(', ') + `, CLS ${scores.shift.toFixed(3)}`;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// Where a category lost points: its audits that count and did not pass.
const lostIn = (lhr, id) => lhr.categories[id].auditRefs
  .filter((ref) => ref.weight > 0 && lhr.audits[ref.id].score !== null && lhr.audits[ref.id].score < 1)
  .map((ref) => `    ${ref.id}: ${lhr.audits[ref.id].title}`);

async function auditLighthouse(url) {
  const runs = [];
  for (let run = 1; run <= RUNS; run++) {
    const lhr = await runLighthouse(url);
    runs.push({ lhr, scores: scoresOf(lhr) });
    console.log(`Lighthouse ${lhr.lighthouseVersion}, ${lhr.configSettings.formFactor}, run ${run}: ${shown(runs.at(-1).scores)}`);
  }
  const medians = Object.fromEntries(Object.keys(runs[0].scores)
    .map((key) => [key, median(runs.map((run) => run.scores[key]))]));
  console.log(`Lighthouse, the median of ${RUNS} runs: ${shown(medians)}`);
  const failures = [];
  for (const [id, least] of Object.entries(BOUNDS)) {
    if (medians[id] >= least) continue;
    const { lhr } = runs.find((run) => run.scores[id] === medians[id]);
    failures.push(`  ${TITLES[id]}: ${medians[id].toFixed(2)}, under ${least.toFixed(2)}, for:`, ...lostIn(lhr, id));
  }
  if (medians.shift > MOST_SHIFT) {
    failures.push(`  cumulative layout shift: ${medians.shift.toFixed(3)}, over ${MOST_SHIFT}`);
  }
  return failures;
}

const server = await serve(pageDir);
let failures;
try {
  failures = [...await auditAxe(server.url), ...await auditLighthouse(server.url)];
} finally {
  await server.close();
}
if (failures.length) {
  console.error(`the page's audits failed:\n${failures.join('\n')}`);
  process.exit(1);
}
console.log("the page's audits: no violation, and every score within its bound");
