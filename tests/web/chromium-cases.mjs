// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the taulukot authors
// The page's cases that only Chromium's DevTools protocol can set up, through the session's
// puppeteerPage: a phone's screen and touch, the browser's default font size, forced colours
// and a dark theme, a slow network. Each is [WHAT, SETTING, RUN], as tests/web/check-page.mjs
// runs its cases.
import path from 'node:path';
import { check, expectShown, inTerminal, screen, waitingFor, saying, ended } from './screen.mjs';

// Nothing wider than the screen, the terminal's rows inside it, no text under 11 px.
const layout = () => {
  const rows = Array.from(document.querySelectorAll('.xterm-rows > div'), (row) => row.getBoundingClientRect().right);
  const sizes = Array.from(document.querySelectorAll('body *'), (node) => node)
    .filter((node) => node.getClientRects().length && [...node.childNodes].some((child) => child.nodeType === 3 && child.textContent.trim()))
    .map((node) => parseFloat(getComputedStyle(node).fontSize));
  return { scrollWidth: document.documentElement.scrollWidth, width: innerWidth,
    rightmostRow: Math.max(...rows), smallestText: Math.min(...sizes) };
};

const phone = (width, height, screenshots) => [`a phone, ${width}x${height}, touch`, {}, async (session, server) => {
  const page = session.puppeteerPage;
  await page.setViewport({ width, height, isMobile: true, hasTouch: true, deviceScaleFactor: 3 });
  await session.goto(server.url);
  await expectShown(session, 'the whole report, wrapped where the screen is narrower, waiting', screen([]),
    waitingFor(1), saying(/tap Enter twice, or tap End of input\.$/));
  const shown = await session.evaluate(layout);
  check('no sideways scroll, every row on the screen, no text under 11 px', shown.scrollWidth <= shown.width
    && shown.rightmostRow <= shown.width && shown.smallestText >= 11, shown);
  await page.tap('#terminal');
  const focused = await session.evaluate(inTerminal);
  check("a tap on the terminal: the focus in xterm.js's textarea", focused, focused);
  await session.evaluate(() => document.getElementById('terminal-box').scrollIntoView());
  await session.screenshot(path.join(screenshots, `chromium-phone-${width}x${height}.png`));
  await page.tap('#enter');
  await expectShown(session, 'after one tap on Enter: waiting for one more', screen(['']), waitingFor(2), saying(/tap Enter once more/));
  await page.tap('#enter');
  await expectShown(session, 'after the second tap: exit status 0', screen(['', '']), ended(0));
}];

const fontSize = ['the browser\'s default font at 24 px', {}, async (session, server) => {
  const client = await session.puppeteerPage.createCDPSession();
  await client.send('Page.setFontSizes', { fontSizes: { standard: 24, fixed: 24 } });
  await session.goto(server.url);
  await expectShown(session, 'the report, waiting', screen([]), waitingFor(1));
  const sizes = await session.evaluate(() => [document.body, document.querySelector('.xterm-rows')]
    .map((node) => getComputedStyle(node).fontSize));
  check('the text at 24 px, the terminal at 22.5 px', sizes.join() === '24px,22.5px', sizes);
}];

const themes = ['forced colours, and a dark theme', {}, async (session, server) => {
  // puppeteer's emulateMediaFeatures knows no forced-colors: the protocol's own call does.
  const client = await session.puppeteerPage.createCDPSession();
  const emulate = (forced, scheme) => client.send('Emulation.setEmulatedMedia', { features: [
    { name: 'forced-colors', value: forced }, { name: 'prefers-color-scheme', value: scheme }] });
  await emulate('active', 'dark');
  await session.goto(server.url);
  await expectShown(session, 'the report, waiting', screen([]), waitingFor(1));
  const colours = await session.evaluate(() => ({
    rowsForScreenReaders: getComputedStyle(document.querySelector('.xterm-accessibility-tree > div')).color,
  }));
  check("forced colours: xterm.js's rows for screen readers still unseen", colours.rowsForScreenReaders === 'rgba(0, 0, 0, 0)', colours);
  await emulate('none', 'dark');
  const dark = await session.evaluate(() => getComputedStyle(document.body).backgroundColor);
  check('a dark theme: the page dark', dark === 'rgb(18, 18, 18)', dark);
}];

// A slow phone network: the terminal's room kept from the start, so that nothing moves.
const slow = ['a slow network, 1.6 Mbps and 150 ms', {}, async (session, server) => {
  const page = session.puppeteerPage;
  await page.emulateNetworkConditions({ download: 1.6e6 / 8, upload: 750e3 / 8, latency: 150 });
  await page.goto(server.url, { waitUntil: 'domcontentloaded' });
  await expectShown(session, 'while the program loads: its progress', () => true, (shown) => shown.progress > 0 && shown.progress < 1);
  await expectShown(session, 'the report, waiting', screen([]), waitingFor(1));
  const shift = await session.evaluate(() => new Promise((done) => {
    let sum = 0;
    new PerformanceObserver((list) => { for (const entry of list.getEntries()) sum += entry.value; })
      .observe({ type: 'layout-shift', buffered: true });
    setTimeout(() => done(sum), 500);
  }));
  check('the layout shift, at most 0.02', shift <= 0.02, shift);
}];

export const chromiumCases = (screenshots) => [phone(390, 844, screenshots), phone(320, 568, screenshots),
  fontSize, themes, slow];
