// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the taulukot authors
// The page's xterm.js terminal: opened in the room that the page keeps for it, at the size of
// the page's text, with as many columns as fit, and told when a screen reader can read it.
import { Failed } from './wasi-host.mjs?v=@PAGE_ID@';

export const BUILD = '@PAGE_ID@'; // in the names of the page's files (cmake/write-page.cmake)
export const element = (id) => document.getElementById(id);

// As many columns as the terminal's box holds, up to a console's 80, and as many lines: a
// longer line wraps, as at a terminal. The cell's size is read from xterm.js's screen, which is
// that many cells wide and high.
function fit(terminal) {
  const screen = terminal.element.querySelector('.xterm-screen').getBoundingClientRect();
  const box = element('terminal');
  const width = screen.width / terminal.cols;
  const height = screen.height / terminal.rows;
  const cols = Math.max(20, Math.min(80, Math.floor(box.clientWidth / width)));
  const rows = Math.max(10, Math.floor(box.clientHeight / height));
  if (cols !== terminal.cols || rows !== terminal.rows) terminal.resize(cols, rows);
}

// Calls `then` once the rows for screen readers show the line that the terminal shows last:
// xterm.js brings them up to date at most once a second.
export function onceReadable(terminal, then) {
  const buffer = terminal.buffer.active;
  let last = '';
  for (let y = buffer.length - 1; y >= 0 && !last; y--) last = buffer.getLine(y).translateToString(true).trim();
  const tree = terminal.element.querySelector('.xterm-accessibility-tree');
  const readable = () => !tree || tree.textContent.replace(/\u00a0/g, ' ').includes(last);
  if (readable()) { then(); return; }
  const observer = new MutationObserver(() => {
    if (!readable()) return;
    observer.disconnect();
    then();
  });
  observer.observe(tree, { childList: true, subtree: true, characterData: true });
}

// The terminal, in the room that the page keeps for it, at the size of the page's text.
export async function openTerminal(compiling) {
  let Terminal;
  try {
    ({ Terminal } = await import(`./xterm.mjs?v=${BUILD}`));
  } catch (error) {
    throw new Failed(`The terminal, xterm.mjs, could not be loaded (${error.message}).`);
  }
  await compiling;
  element('loading').remove();
  const fontSize = parseFloat(getComputedStyle(element('terminal-box')).fontSize);
  const terminal = new Terminal({ convertEol: true, screenReaderMode: true, rows: 20, cols: 80, fontSize });
  // Tab and Shift+Tab move the focus, as elsewhere on the page, and type nothing.
  terminal.attachCustomKeyEventHandler((event) => event.key !== 'Tab');
  terminal.open(element('terminal'));
  fit(terminal);
  addEventListener('resize', () => fit(terminal));
  return terminal;
}
