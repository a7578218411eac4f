// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the taulukot authors
// WebKit, Safari's engine, as WebKitGTK's MiniBrowser, driven by WebKitWebDriver (Debian's
// webkit2gtk-driver) over WebDriver with selenium-webdriver, behind the same session as the
// other browsers' (browsers.mjs). MiniBrowser draws a real window even when driven, so it gets
// a virtual X display (Xvfb) of its own. Xvfb, WebKitWebDriver and the browser that the driver
// starts are stopped by close(), and by the end of this process if a failure skipped it: the
// driver and its browser run in a process group of their own, stopped whole.
// WebKitWebDriver is found on the PATH, or where TAULUKOT_WEBKIT_DRIVER names it.
import { spawn, spawnSync } from 'node:child_process';
import { writeFile } from 'node:fs/promises';
import { createServer } from 'node:net';
import { Builder, By, Key } from 'selenium-webdriver';

const START_MS = 30000;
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

function found(setting, name) {
  if (process.env[setting]) return process.env[setting];
  const which = spawnSync('sh', ['-c', 'command -v "$1"', 'sh', name], { encoding: 'utf8' });
  if (which.status !== 0) {
    throw new Error(`no ${name} on the PATH, nor ${setting} (Debian: webkit2gtk-driver, xvfb)`);
  }
  return which.stdout.trim();
}

// MiniBrowser runs its pages in bubblewrap's namespaces when asked (--enable-sandbox), as a
// browser such as Epiphany always does, and so the test asks where bubblewrap works (the probe
// that WebKit itself runs in a container). Where it fails (in a Docker container without user
// namespaces, as CI's Linux job may be), WebKit runs without its sandbox, not asked for and
// turned off by WebKit's own setting (WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS), as Chromium's
// is for root (browsers.mjs), and the session's version says so: the page is the test's own.
const PROBE = ['--ro-bind', '/', '/', '--proc', '/proc', '--dev', '/dev', '--unshare-all', 'true'];
const sandboxed = () => spawnSync('bwrap', PROBE, { stdio: 'ignore' }).status === 0;

// Stops a process group, if it still runs; sure to be called once per group.
function stopGroup(child) {
  if (child.failure || child.exitCode !== null || child.signalCode !== null) return;
  try { process.kill(-child.pid, 'SIGKILL'); } catch { /* already gone */ }
}

// The processes that this module started and not yet stopped, stopped as this process ends,
// also by SIGINT or SIGTERM (with the status of a shell's command so stopped).
const running = new Set();
const SIGNALS = { SIGINT: 130, SIGTERM: 143 };
let watching = false;

function started(command, args, options) {
  if (!watching) {
    watching = true;
    process.on('exit', () => running.forEach(stopGroup));
    for (const [signal, status] of Object.entries(SIGNALS)) process.once(signal, () => process.exit(status));
  }
  const child = spawn(command, args, { ...options, detached: true });
  running.add(child);
  child.on('exit', () => running.delete(child));
  child.on('error', (error) => { child.failure = error; running.delete(child); });
  return child;
}

// Xvfb picks a free display itself, and says which on a pipe once it takes connections.
async function startXvfb() {
  const xvfb = started(found('TAULUKOT_XVFB', 'Xvfb'),
    ['-displayfd', '3', '-nolisten', 'tcp', '-screen', '0', '1920x1200x24'],
    { stdio: ['ignore', 'ignore', 'pipe', 'pipe'] });
  let said = '';
  let log = '';
  xvfb.stderr.on('data', (chunk) => { log += chunk; });
  const display = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`Xvfb gave no display in ${START_MS / 1000} s:\n${log}`)), START_MS);
    xvfb.stdio[3].on('data', (chunk) => {
      said += chunk;
      if (said.endsWith('\n')) { clearTimeout(timer); resolve(`:${said.trim()}`); }
    });
    xvfb.on('exit', (code) => { clearTimeout(timer); reject(new Error(`Xvfb ended (${code}):\n${log}`)); });
    xvfb.on('error', (error) => { clearTimeout(timer); reject(error); });
  });
  return { xvfb, display };
}

// A port that is free now: the driver takes it at once, and says so if another took it first.
const freePort = () => new Promise((resolve, reject) => {
  const probe = createServer().once('error', reject);
  probe.listen(0, '127.0.0.1', () => { const { port } = probe.address(); probe.close(() => resolve(port)); });
});

async function startDriver(display, sandbox) {
  const port = await freePort();
  const env = { ...process.env, DISPLAY: display };
  if (!sandbox) env.WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS = '1';
  const driver = started(found('TAULUKOT_WEBKIT_DRIVER', 'WebKitWebDriver'), [`--port=${port}`],
    { stdio: ['ignore', 'pipe', 'pipe'], env });
  let log = '';
  driver.stdout.on('data', (chunk) => { log += chunk; });
  driver.stderr.on('data', (chunk) => { log += chunk; });
  const url = `http://127.0.0.1:${port}`;
  const deadline = Date.now() + START_MS;
  for (;;) {
    if (driver.failure) throw driver.failure;
    if (driver.exitCode !== null) throw new Error(`WebKitWebDriver ended (${driver.exitCode}):\n${log}`);
    try {
      if ((await (await fetch(`${url}/status`)).json()).value.ready) return { driver, url };
    } catch { /* not listening yet */ }
    if (Date.now() > deadline) throw new Error(`WebKitWebDriver not ready in ${START_MS / 1000} s:\n${log}`);
    await new Promise((later) => setTimeout(later, 100));
  }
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
  let xvfb;
  let driver;
  let webdriver;
  const close = async () => {
    try { await webdriver?.quit(); } catch { /* the processes are stopped below all the same */ }
    webdriver = undefined;
    for (const child of [driver, xvfb]) if (child) stopGroup(child);
  };
  try {
    let display;
    ({ xvfb, display } = await startXvfb());
    const sandbox = sandboxed();
    let url;
    ({ driver, url } = await startDriver(display, sandbox));
    // Script off as the browser's own setting turns it off: WebDriver's scripts still run.
    const args = ['--automation', ...(sandbox ? ['--enable-sandbox'] : []), ...(javaScript ? [] : ['--enable-javascript=false'])];
    webdriver = await new Builder().usingServer(url)
      .withCapabilities({ browserName: 'MiniBrowser', 'webkitgtk:browserOptions': { args } }).build();
    await setViewport(webdriver, viewport);
    const version = (await webdriver.getCapabilities()).get('browserVersion');
    const session = {
      name: 'webkit',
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
