// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the taulukot authors
// Lighthouse on the page, in Debian's Chromium, on its phone profile (its default: a mid-range
// phone's screen, a slow 4G network and a slowed CPU, simulated), for the page's audits
// (tests/web/audit-page.mjs) and its benchmark (bench/page-lighthouse.mjs):
//   lighthouseRuns(URL, CATEGORIES): three runs' scores of CATEGORIES (Lighthouse's ids)
//     and its cumulative layout shift, as { lhr, scores }, each run printed; and their medians.
// Not Lighthouse's own median run (by first paint and time to interactive): the shift of a page
// whose space is not kept depends on whether the report came before the first paint, and one
// run's luck would pass for all.
import lighthouse from 'lighthouse';
import { launch } from './browsers.mjs';

const RUNS = 3; // the runs whose median the audit and the benchmark take
export const TITLES = { performance: 'performance', accessibility: 'accessibility', 'best-practices': 'best practices', seo: 'SEO' };

async function runLighthouse(url, categories) {
  const browser = await launch('chromium');
  try {
    const page = await browser.newPage();
    // The layout shift is an audit of the performance category, asked for by itself besides.
    const result = await lighthouse(url, { logLevel: 'error', onlyCategories: categories,
      onlyAudits: ['cumulative-layout-shift'] }, undefined, page);
    if (result.lhr.runtimeError) throw new Error(`Lighthouse: ${result.lhr.runtimeError.message}`);
    return result.lhr;
  } finally {
    await browser.close();
  }
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const shown = (categories, scores) => categories.map((id) => `${TITLES[id]} ${scores[id].toFixed(2)}`)
  .join(', ') + `, CLS ${scores.shift.toFixed(3)}`;

export async function lighthouseRuns(url, categories) {
  const runs = [];
  for (let run = 1; run <= RUNS; run++) {
    const lhr = await runLighthouse(url, categories);
    const scores = Object.fromEntries(categories.map((id) => [id, lhr.categories[id].score]));
    scores.shift = lhr.audits['cumulative-layout-shift'].numericValue;
    runs.push({ lhr, scores });
    console.log(`Lighthouse ${lhr.lighthouseVersion}, ${lhr.configSettings.formFactor}, run ${run}: ${shown(categories, scores)}`);
  }
  const medians = Object.fromEntries(Object.keys(runs[0].scores)
    .map((key) => [key, median(runs.map((run) => run.scores[key]))]));
  console.log(`Lighthouse, the median of ${RUNS} runs: ${shown(categories, medians)}`);
  return { runs, medians };
}

// Where a category lost points in a run: its audits that count and did not pass.
export const lostIn = (lhr, id) => lhr.categories[id].auditRefs
  .filter((ref) => ref.weight > 0 && lhr.audits[ref.id].score !== null && lhr.audits[ref.id].score < 1)
  .map((ref) => `    ${ref.id}: ${lhr.audits[ref.id].title}`);
