// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the taulukot authors
// The page's audits, in Debian's Chromium, with the page served gzipped as GitHub Pages serves
// it (serve.mjs):
//   node tests/web/audit-page.mjs PAGE_DIR
// axe-core with the rules of WCAG 2.0 and 2.1, levels A and AA, finds no violation (axe.mjs):
// on load, and while the program waits. Then Lighthouse, three runs (lighthouse.mjs): the median
// of each category's score below, and of the cumulative layout shift, is held to its bound; what
// each category below its bound lost points for is printed. Its performance score is a speed
// target, the benchmark's: bench/page-lighthouse.mjs.
import { pageOrExit, serve } from './serve.mjs';
import { auditAxe } from './axe.mjs';
import { TITLES, lighthouseRuns, lostIn } from './lighthouse.mjs';

const [pageDir] = process.argv.slice(2);
if (!pageDir || process.argv.length > 3) {
  console.error('usage: node tests/web/audit-page.mjs PAGE_DIR');
  process.exit(2);
}
pageOrExit(pageDir);
// Each category's least score, and the most cumulative layout shift.
const BOUNDS = { accessibility: 1, 'best-practices': 1, seo: 1 };
const MOST_SHIFT = 0.02;

async function auditLighthouse(url) {
  const { runs, medians } = await lighthouseRuns(url, Object.keys(BOUNDS));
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
