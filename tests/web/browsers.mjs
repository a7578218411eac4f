// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the taulukot authors
// Starts Debian's Chromium or Firefox ESR, headless, with puppeteer-core: Chromium over the
// DevTools protocol, Firefox over WebDriver BiDi. Each is found on the PATH, or where
// TAULUKOT_CHROMIUM or TAULUKOT_FIREFOX names it. WebKit is webkit.mjs's, behind the same open().
//   launch(NAME): puppeteer's browser, for the benchmark;
//   open(NAME, { viewport, javaScript }): a session of one tab, as the page's test drives any
//     browser: { name, version, goto, evaluate, press, type, click, screenshot, close }, and
//     puppeteerPage, for what only Chromium's DevTools protocol does (a phone's emulation).
import { execFileSync } from 'node:child_process';
import puppeteer from 'puppeteer-core';
import { openWebKit } from './webkit.mjs';

const BROWSERS = {
  chromium: { setting: 'TAULUKOT_CHROMIUM', names: ['chromium', 'chromium-browser'], browser: 'chrome' },
  firefox: { setting: 'TAULUKOT_FIREFOX', names: ['firefox-esr', 'firefox'], browser: 'firefox' },
};
// Every browser that open() gives a session of: WebKit's is webkit.mjs's.
export const browserNames = [...Object.keys(BROWSERS), 'webkit'];

function found(names) {
  for (const name of names) {
    try {
      return execFileSync('sh', ['-c', 'command -v "$1"', 'sh', name], { encoding: 'utf8' }).trim();
    } catch { /* the next name */ }
  }
  return null;
}

export async function launch(name, { javaScript = true } = {}) {
  const { setting, names, browser } = BROWSERS[name];
  const executablePath = process.env[setting] || found(names);
  if (!executablePath) throw new Error(`no ${names.join(' or ')} on the PATH, nor ${setting}`);
  const args = [];
  if (browser === 'chrome') {
    // No connections of its own to Google's services, which a closed network refuses.
    args.push('--disable-gpu', '--disable-quic', '--no-first-run', '--disable-sync',
      '--disable-background-networking', '--disable-component-update');
    // Chromium refuses to start as root with its sandbox; users are not root.
    if (process.getuid?.() === 0) args.push('--no-sandbox');
  }
  // Firefox's scripts are turned off for the whole browser, Chromium's for the tab (open()).
  const extraPrefsFirefox = javaScript ? {} : { 'javascript.enabled': false };
  return puppeteer.launch({ browser, executablePath, headless: true, args, extraPrefsFirefox });
}

// A key as a session names it ('Enter', 'Shift+Tab', 'Control+D'), pressed with its modifiers.
async function pressKeys(keyboard, name) {
  const parts = name.split('+');
  const last = parts.pop();
  const key = /^[A-Za-z]$/.test(last) && parts.length ? `Key${last.toUpperCase()}` : last;
  for (const modifier of parts) await keyboard.down(modifier);
  await keyboard.press(key);
  for (const modifier of parts.reverse()) await keyboard.up(modifier);
}

export async function open(name, { viewport = { width: 900, height: 800 }, javaScript = true } = {}) {
  if (name === 'webkit') return openWebKit({ viewport, javaScript });
  const browser = await launch(name, { javaScript });
  try {
    const page = await browser.newPage();
    await page.setViewport(viewport);
    if (!javaScript && name === 'chromium') await page.setJavaScriptEnabled(false);
    return {
      name,
      version: await browser.version(),
      puppeteerPage: page,
      httpCache: true,
      goto: async (url) => { await page.goto(url); },
      evaluate: (fn, ...args) => page.evaluate(fn, ...args),
      press: (key) => pressKeys(page.keyboard, key),
      type: (text) => page.keyboard.type(text),
      click: (selector) => page.click(selector),
      screenshot: async (file) => { await page.screenshot({ path: file }); },
      close: () => browser.close(),
    };
  } catch (error) {
    await browser.close();
    throw error;
  }
}
