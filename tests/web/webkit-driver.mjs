// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the taulukot authors
// The processes behind WebKit's session (webkit.mjs): a virtual X display (Xvfb) of its own, on
// which MiniBrowser draws a real window even when driven, and WebKitWebDriver on it, which
// starts MiniBrowser. Both are stopped by stop(), and by the end of this process if a failure
// skipped it: each runs in a process group of its own, stopped whole with the browser and the
// WebKit processes that the driver started. WebKitWebDriver and Xvfb are found on the PATH, or
// where TAULUKOT_WEBKIT_DRIVER and TAULUKOT_XVFB name them.
import { spawn, spawnSync } from 'node:child_process';
import { createServer } from 'node:net';

const START_MS = 30000;

function found(setting, name) {
  if (process.env[setting]) return process.env[setting];
  const which = spawnSync('sh', ['-c', 'command -v "$1"', 'sh', name], { encoding: 'utf8' });
  if (which.status !== 0) {
    throw new Error(`no ${name} on the PATH, nor ${setting} (Debian: webkit2gtk-driver, xvfb, xdotool)`);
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
    const timer = setTimeout(
      () => reject(new Error(`Xvfb gave no display in ${START_MS / 1000} s:\n${log}`)), START_MS);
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

// A display with no window manager gives no window the keyboard's focus, so WebKit takes its
// window for one in the background: document.hasFocus() is false and :focus-within matches
// nothing. xdotool gives MiniBrowser's window the focus, as a desktop gives it the window opened.
function focusWindow(display) {
  const focus = spawnSync(found('TAULUKOT_XDOTOOL', 'xdotool'),
    ['search', '--sync', '--onlyvisible', '--class', 'MiniBrowser', 'windowfocus', '--sync'],
    { env: { ...process.env, DISPLAY: display }, encoding: 'utf8', timeout: START_MS });
  if (focus.status !== 0) throw new Error(`xdotool gave MiniBrowser's window no focus: ${focus.stderr}`);
}

// Starts Xvfb, then WebKitWebDriver on its display: the driver's address, whether the browser
// may have its sandbox, focus(), which gives the browser's window the focus once it is open, and
// stop().
export async function startWebKitDriver() {
  let xvfb;
  let driver;
  const stop = () => { for (const child of [driver, xvfb]) if (child) stopGroup(child); };
  try {
    let display;
    ({ xvfb, display } = await startXvfb());
    const sandbox = sandboxed();
    let url;
    ({ driver, url } = await startDriver(display, sandbox));
    return { url, sandbox, focus: () => focusWindow(display), stop };
  } catch (error) {
    stop();
    throw error;
  }
}
