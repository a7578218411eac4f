// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the taulukot authors
// What the page shows, read as a person reads it, in any browser that the page's test drives:
// the rows that a screen reader reads (xterm.js's list of rows for screen readers), the status
// line and its count of reads that wait, and a failure said in place of the terminal.
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
export const REPORT_BYTES = readFileSync(path.join(here, '..', 'report.txt'), 'utf8');
// The terminal shows no blank at the end of a line: the report's lines, so.
export const REPORT = REPORT_BYTES.split('\n').slice(0, -1).map((line) => line.trimEnd());
export const TIMEOUT = 10000;
// In the page: whether the focus is in the terminal, in xterm.js's textarea.
export const inTerminal = () => document.activeElement?.classList.contains('xterm-helper-textarea');

export class Failure extends Error {}

// Fails saying what was seen instead, unless it holds.
export const check = (what, holds, shown) => {
  if (!holds) throw new Failure(`${what}: not so; it was ${JSON.stringify(shown)}`);
};

export const seen = (session) => session.evaluate(() => {
  const shown = (id) => document.getElementById(id)?.getClientRects().length > 0;
  return {
    rows: Array.from(document.querySelectorAll('.xterm-accessibility-tree > div'),
      (row) => row.textContent.replace(/\u00a0/g, ' ')),
    status: shown('status') ? document.getElementById('status').textContent : '',
    waits: Number(document.getElementById('status')?.dataset.waits || 0),
    failure: shown('failure') ? document.getElementById('failure').innerText : '',
    terminalShown: shown('terminal-box'),
    progress: shown('progress') ? document.getElementById('progress').value : null,
    text: document.body.innerText,
  };
});

// Waits until what the page shows satisfies every check; fails saying what it showed instead.
export async function expectShown(session, what, ...checks) {
  const deadline = Date.now() + TIMEOUT;
  let shown;
  for (;;) {
    shown = await seen(session);
    if (checks.every((check) => check(shown))) return shown;
    if (Date.now() > deadline) {
      throw new Failure(`${what}: not so after ${TIMEOUT / 1000} s; the page showed:\n` +
        `  status: ${shown.status}\n  waits: ${shown.waits}\n  failure: ${shown.failure}\n` +
        shown.rows.map((row, n) => `  ${String(n + 1).padStart(2)}|${row}`).join('\n'));
    }
    await new Promise((later) => setTimeout(later, 50));
  }
}

// The report's lines then `below`, and nothing under them. Where the terminal is narrower than a
// line, the line wraps over two rows or more: each line takes as many rows as join to it.
export const screen = (below) => (shown) => {
  const rows = [...shown.rows];
  for (const line of REPORT.concat(below)) {
    let joined = rows.shift() ?? '';
    while (joined.trimEnd().length < line.length && rows.length) joined += rows.shift();
    if (joined.trimEnd() !== line) return false;
  }
  return rows.every((row) => row.trim() === '');
};
export const waitingFor = (waits) => (shown) => shown.waits === waits && !/exit status/.test(shown.status);
export const saying = (pattern) => (shown) => pattern.test(shown.status);
export const ended = (status) => (shown) => shown.status === `taulukot ended: exit status ${status}.`;
