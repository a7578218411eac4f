// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the taulukot authors
// The page's Lighthouse performance score, against its bound:
//   node bench/page-lighthouse.mjs PAGE_DIR
// PAGE_DIR is the page, as the wasi presets build it (build/wasi/page) or as
// build/release-wasm32-wasi/page after release/build. It is served gzipped, as GitHub Pages
// serves it (tests/web/serve.mjs), to Lighthouse on its phone profile in Debian's Chromium,
// three runs (tests/web/lighthouse.mjs): each run's score and layout shift, and the median
// score against its bound. The page's other scores and its layout shift are held by its audit,
// tests/web/audit-page.mjs. Needs `npm ci --prefix tests/web` and Chromium, as the audit does.
import { pageOrExit, serve } from '../tests/web/serve.mjs';
import { lighthouseRuns } from '../tests/web/lighthouse.mjs';

const [pageDir] = process.argv.slice(2);
if (!pageDir || process.argv.length > 3) {
  console.error('usage: node bench/page-lighthouse.mjs PAGE_DIR');
  process.exit(2);
}
pageOrExit(pageDir);
const LEAST = 0.95;

const server = await serve(pageDir);
let medians;
try {
  ({ medians } = await lighthouseRuns(server.url, ['performance']));
} finally {
  await server.close();
}
const within = medians.performance >= LEAST;
console.log(`the median performance score: ${medians.performance.toFixed(2)} (bound ${LEAST.toFixed(2)}) ${within ? 'ok' : 'UNDER'}`);
process.exit(within ? 0 : 1);
