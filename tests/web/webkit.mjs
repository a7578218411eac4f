// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the taulukot authors
// WebKit, Safari's engine, as WebKitGTK's MiniBrowser, driven by WebKitWebDriver (Debian's
// webkit2gtk-driver) over WebDriver with selenium-webdriver, behind the same session as the
// other browsers' (browsers.mjs): scripts by WebDriver's Execute Script, keys by its actions,
// screenshots by its Take Screenshot. Its display and driver are webkit-driver.mjs's; close()
// stops them, as does a failure to open.
import { writeFile } from 'node:fs/promises';
import { Builder, By, Key } from 'selenium-webdriver';
import { startWebKitDriver } from './webkit-driver.mjs';

const KEYS = {
  Enter: Key.ENTER, Tab: Key.TAB, Backspace: Key.BACK_SPACE, Delete: Key.DELETE,
  Escape: Key.ESCAPE, Home: Key.HOME, End: Key.END, ArrowLeft: Key.ARROW_LEFT,
  ArrowRight: Key.ARROW_RIGHT, ArrowUp: Key.ARROW_UP, ArrowDown: Key.ARROW_DOWN,
  Shift: Key.SHIFT, Control: Key.CONTROL, Alt: Key.ALT, Meta: Key.META,
  ...Object.fromEntries(Array.from({ length: 12 }, (_, n) => [`F${n + 1}`, Key[`F${n + 1}`]])),
};

// A key as the session names it ('Enter', 'Shift+Tab', 'Control+D'): the modifiers, then the
// key. A letter with Control is its lower-case key, as a keyboard's own Ctrl-D sends it.
function keysOf(name) {
  const parts = name.split('+');
  const last = parts.pop();
  const modifiers = parts.map((part) => {
    if (!KEYS[part]) throw new Error(`no such modifier: ${part}`);
    return KEYS[part];
  });
  const key = KEYS[last] ?? (last.length === 1 ? (parts.length ? last.toLowerCase() : last) : null);
  if (key === null) throw new Error(`no such key: ${last}`);
  return { modifiers, key };
}

// The window's size that gives the page the viewport asked for: the window less the page is
// MiniBrowser's own toolbar and borders. Its toolbar keeps the window some 450 px wide at least,
// so a phone's width is Chromium's emulation alone.
async function setViewport(webdriver, { width, height }) {
  const window = webdriver.manage().window();
  await window.setRect({ width, height });
  const inner = await webdriver.executeScript('return [window.innerWidth, window.innerHeight]');
  await window.setRect({ width: 2 * width - inner[0], height: 2 * height - inner[1] });
  const now = await webdriver.executeScript('return [window.innerWidth, window.innerHeight]');
  if (now[0] !== width || now[1] !== height) {
    throw new Error(`WebKit's viewport is ${now.join('x')}, not the ${width}x${height} asked for ` +
      "(MiniBrowser's window is no narrower than its toolbar)");
  }
}

export async function openWebKit({ viewport = { width: 900, height: 800 }, javaScript = true } = {}) {
  const { url, sandbox, focus, stop } = await startWebKitDriver();
  let webdriver;
  const close = async () => {
    try { await webdriver?.quit(); } catch { /* the processes are stopped all the same */ }
    webdriver = undefined;
    stop();
  };
  try {
    // Script off as the browser's own setting turns it off: WebDriver's scripts still run.
    const args = ['--automation', ...(sandbox ? ['--enable-sandbox'] : []),
      ...(javaScript ? [] : ['--enable-javascript=false'])];
    webdriver = await new Builder().usingServer(url)
      .withCapabilities({ browserName: 'MiniBrowser', 'webkitgtk:browserOptions': { args } }).build();
    await setViewport(webdriver, viewport);
    focus();
    const version = (await webdriver.getCapabilities()).get('browserVersion');
    const session = {
      name: 'webkit',
      // MiniBrowser under WebDriver browses in an ephemeral session, with no HTTP cache.
      httpCache: false,
      httpCacheNote: "MiniBrowser's session under WebDriver keeps no HTTP cache",
      version: `WebKitGTK/${version}${sandbox ? '' : ', without its sandbox (bubblewrap fails here)'}`,
      goto: (address) => webdriver.get(address),
      // The function's source, called with the arguments that WebDriver passes to a script.
      evaluate: (fn, ...args) => webdriver.executeScript(`return (${fn}).apply(null, arguments);`, ...args),
      press: async (name) => {
        const { modifiers, key } = keysOf(name);
        let actions = webdriver.actions();
        for (const modifier of modifiers) actions = actions.keyDown(modifier);
        actions = actions.keyDown(key).keyUp(key);
        for (const modifier of modifiers.reverse()) actions = actions.keyUp(modifier);
        await actions.perform();
      },
      type: (text) => webdriver.actions().sendKeys(text).perform(),
      click: async (selector) => (await webdriver.findElement(By.css(selector))).click(),
      screenshot: async (path) => writeFile(path, await webdriver.takeScreenshot(), 'base64'),
      close,
    };
    return session;
  } catch (error) {
    await close();
    throw error;
  }
}
