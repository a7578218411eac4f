// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the taulukot authors
// Runs taulukot.wasm, the program as a WASI module, in an xterm.js terminal: a WASI host of the
// eight calls that the module imports, and a terminal's line discipline in cooked mode.
//
// The module waits for a key the way a browser lets a page wait without special headers: it
// is built with binaryen's Asyncify (cmake/TaulukotPage.cmake), so that fd_read can unwind it
// to this script, which awaits the next line and then rewinds it into the same read.

const BUILD = '@PAGE_ID@'; // in the names of the page's files (cmake/write-page.cmake)
const MODULE_SIZE = @MODULE_SIZE@; // bytes, to show the download's progress

// A failure said in words, with what the visitor can do instead (index.html says how).
class Failed extends Error {}

// The module is fetched and compiled from the start, while xterm.js loads (the page preloads
// both); as it arrives, where the browser can, or else once it is all there. Its bytes are
// counted as they come, for the progress bar: the size is the module's own, as a server's
// Content-Length may be of the bytes gzipped.
async function compile() {
  if (typeof WebAssembly !== 'object') {
    throw new Failed('This browser runs no WebAssembly, which the program needs. Some turn it '
      + 'off: Safari in Lockdown Mode, or a browser set for the most safety.');
  }
  let response;
  try {
    response = await fetch(`taulukot.wasm?v=${BUILD}`);
  } catch (error) {
    throw new Failed(`The program, taulukot.wasm, could not be loaded: the network failed (${error.message}).`);
  }
  if (!response.ok) {
    throw new Failed(`The program, taulukot.wasm, could not be loaded: the server answered ${response.status} ${response.statusText}.`);
  }
  const progress = document.getElementById('progress');
  let received = 0;
  const counted = new Response(response.body.pipeThrough(new TransformStream({
    transform(chunk, controller) {
      received += chunk.length;
      progress.value = Math.min(received / MODULE_SIZE, 1);
      controller.enqueue(chunk);
    },
  })), { headers: response.headers });
  try {
    if (WebAssembly.compileStreaming && /^application\/wasm\b/.test(response.headers.get('Content-Type'))) {
      return await WebAssembly.compileStreaming(counted);
    }
    return await WebAssembly.compile(await counted.arrayBuffer());
  } catch (error) {
    throw new Failed('The program, taulukot.wasm, arrived damaged or cut short: this browser '
      + `could not compile it (${error.message}).`);
  }
}
const compiling = compile();
compiling.catch(() => {}); // said on the page, once main() awaits it
const ERRNO_SUCCESS = 0;
const ERRNO_BADF = 8;
const ERRNO_SPIPE = 70;
const FILETYPE_CHARACTER_DEVICE = 2;
const RIGHTS_FD_READ_WRITE = 0x2 | 0x40; // no seek nor tell: wasi-libc's isatty() is true
const ASYNCIFY_UNWINDING = 1;
const ASYNCIFY_REWINDING = 2;
const ASYNCIFY_PAGE = 65536; // room for the call stack that Asyncify saves, one memory page

class Exit {
  constructor(status) { this.status = status; }
}

// The length of the escape sequence at characters[start]: ESC [ then parameters up to a final
// byte (CSI), ESC O and one character (SS3), or ESC and one character.
function escapeLength(characters, start) {
  const next = characters[start + 1];
  if (next === '[') {
    let end = start + 2;
    while (end < characters.length && !/[@-~]/.test(characters[end])) end++;
    return Math.min(end + 1, characters.length) - start;
  }
  if (next === 'O') return Math.min(3, characters.length - start);
  return next === undefined ? 1 : 2;
}

// A terminal in cooked mode: typed characters echo and wait in the line, Backspace takes one
// back, Enter sends the line with its newline, and Ctrl-D sends the line so far without one:
// at the start of a line, that is nothing, which the program reads as the end of its input.
class LineDiscipline {
  constructor(terminal) {
    this.terminal = terminal;
    this.line = [];
    this.sent = new Uint8Array(0); // what the program may read now
    this.endOfInput = false; // Ctrl-D at the start of a line, not yet read
    this.wake = null;
  }

  // Keys that send an escape sequence (arrows, Home, End, function keys, Alt with a key) are
  // left out whole: a line here has no cursor to move.
  key(data) {
    const characters = Array.from(data);
    for (let i = 0; i < characters.length; i++) {
      const character = characters[i];
      if (character === '\x1b') {
        i += escapeLength(characters, i) - 1;
      } else if (character === '\r') {
        this.terminal.write('\r\n');
        this.send(this.line.join('') + '\n');
      } else if (character === '\x7f' || character === '\b') {
        if (this.line.pop() !== undefined) this.terminal.write('\b \b');
      } else if (character === '\x04') {
        if (this.line.length === 0) this.endOfInput = true;
        this.send(this.line.join(''));
      } else if (character >= ' ') {
        this.line.push(character);
        this.terminal.write(character);
      }
    }
  }

  send(text) {
    const bytes = new TextEncoder().encode(text);
    const sent = new Uint8Array(this.sent.length + bytes.length);
    sent.set(this.sent);
    sent.set(bytes, this.sent.length);
    this.sent = sent;
    this.line = [];
    if (this.wake && this.readable()) {
      this.wake();
      this.wake = null;
    }
  }

  readable() { return this.sent.length > 0 || this.endOfInput; }

  next() { return new Promise((resolve) => { this.wake = resolve; }); }

  // Up to `size` bytes: none at the end of input, which this read then uses up.
  take(size) {
    if (this.sent.length === 0) {
      this.endOfInput = false;
      return this.sent;
    }
    const taken = this.sent.slice(0, size);
    this.sent = this.sent.slice(taken.length);
    return taken;
  }
}

// An instance of the module, made as soon as it is compiled, while the terminal is still being
// set up; the function returned runs it once, to its exit status, showing what it writes on
// the terminal and keeping its bytes in an array.
function instantiate(compiling) {
  let terminal = null;
  let discipline = null;
  let output = null;
  let instance = null;
  let asyncifyData = 0;
  let waiting = null;
  const memory = () => new DataView(instance.exports.memory.buffer);
  const bytes = (address, length) => new Uint8Array(instance.exports.memory.buffer, address, length);
  const iovecs = (address, count) => Array.from({ length: count }, (_, i) => ({
    address: memory().getUint32(address + 8 * i, true),
    length: memory().getUint32(address + 8 * i + 4, true),
  }));

  const read = (iovs, count, nreadAddress) => {
    const buffers = iovecs(iovs, count);
    // wasi-libc asks first for nothing at all, where its buffer is empty: that read must not
    // use up the end of input.
    const wanted = buffers.reduce((sum, buffer) => sum + buffer.length, 0);
    let nread = 0;
    if (wanted > 0) {
      const taken = discipline.take(wanted);
      for (const buffer of buffers) {
        const part = taken.subarray(nread, nread + buffer.length);
        bytes(buffer.address, part.length).set(part);
        nread += part.length;
      }
    }
    memory().setUint32(nreadAddress, nread, true);
    return ERRNO_SUCCESS;
  };

  const wasi = {
    fd_read(fd, iovs, count, nreadAddress) {
      if (fd !== 0) return ERRNO_BADF;
      if (instance.exports.asyncify_get_state() === ASYNCIFY_REWINDING) {
        instance.exports.asyncify_stop_rewind();
        return read(iovs, count, nreadAddress);
      }
      const wanted = iovecs(iovs, count).some((buffer) => buffer.length > 0);
      if (!wanted || discipline.readable()) return read(iovs, count, nreadAddress);
      // Nothing typed yet: unwind to run(), which waits for a line and rewinds into this call.
      memory().setUint32(asyncifyData, asyncifyData + 8, true);
      memory().setUint32(asyncifyData + 4, asyncifyData + ASYNCIFY_PAGE, true);
      instance.exports.asyncify_start_unwind(asyncifyData);
      waiting = discipline.next();
      return ERRNO_SUCCESS;
    },
    fd_write(fd, iovs, count, nwrittenAddress) {
      if (fd !== 1 && fd !== 2) return ERRNO_BADF;
      let nwritten = 0;
      for (const buffer of iovecs(iovs, count)) {
        const written = bytes(buffer.address, buffer.length).slice();
        terminal.write(written);
        output.push(written);
        nwritten += buffer.length;
      }
      memory().setUint32(nwrittenAddress, nwritten, true);
      return ERRNO_SUCCESS;
    },
    fd_fdstat_get(fd, address) {
      if (fd > 2) return ERRNO_BADF;
      const view = memory();
      for (let offset = 0; offset < 24; offset += 4) view.setUint32(address + offset, 0, true);
      view.setUint8(address, FILETYPE_CHARACTER_DEVICE);
      view.setUint32(address + 8, RIGHTS_FD_READ_WRITE, true);
      view.setUint32(address + 16, RIGHTS_FD_READ_WRITE, true);
      return ERRNO_SUCCESS;
    },
    fd_seek() { return ERRNO_SPIPE; },
    fd_close() { return ERRNO_SUCCESS; },
    environ_sizes_get(countAddress, sizeAddress) {
      memory().setUint32(countAddress, 0, true);
      memory().setUint32(sizeAddress, 0, true);
      return ERRNO_SUCCESS;
    },
    environ_get() { return ERRNO_SUCCESS; },
    proc_exit(status) { throw new Exit(status); },
  };

  const made = compiling.then(async (compiled) => {
    instance = await WebAssembly.instantiate(compiled, { wasi_snapshot_preview1: wasi });
    asyncifyData = instance.exports.memory.grow(1) * 65536;
  });
  made.catch(() => {}); // said on the page, once run() awaits it
  return async (shownOn, readFrom, keptIn, onWaiting) => {
    terminal = shownOn;
    discipline = readFrom;
    output = keptIn;
    await made;
    for (;;) {
      try {
        instance.exports._start();
      } catch (error) {
        if (error instanceof Exit) return error.status;
        throw error;
      }
      if (instance.exports.asyncify_get_state() !== ASYNCIFY_UNWINDING) return 0;
      instance.exports.asyncify_stop_unwind();
      await new Promise((shown) => terminal.write('', shown)); // all it wrote is on the screen
      onWaiting();
      await waiting;
      instance.exports.asyncify_start_rewind(asyncifyData);
    }
  };
}

const element = (id) => document.getElementById(id);
const touch = matchMedia('(pointer: coarse)').matches;

// What failed, in place of the terminal, with what the visitor can do instead (index.html).
function fail(what) {
  element('running').hidden = true;
  element('failure-what').textContent = what;
  element('failure').hidden = false;
}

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
function onceReadable(terminal, then) {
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

const waitingText = (waits) => {
  const enter = touch ? 'tap Enter' : 'press Enter';
  if (waits === 1) {
    return `taulukot is waiting for input: ${enter} twice, or ${touch ? 'tap End of input' : 'Ctrl-D'}.`;
  }
  return `taulukot read a line and waits for one more: ${enter} once more.`;
};

async function copy(output) {
  const text = new TextDecoder().decode(new Uint8Array(output.flatMap((part) => Array.from(part))));
  try {
    if (navigator.clipboard) {
      await navigator.clipboard.writeText(text);
    } else { // a page served over plain HTTP from elsewhere than this machine has no clipboard
      const held = Object.assign(document.createElement('textarea'), { value: text, readOnly: true });
      document.body.append(held);
      held.select();
      const copied = document.execCommand('copy');
      held.remove();
      if (!copied) throw new Error('it has no clipboard for the page');
    }
    element('copied').textContent = 'The report is copied.';
  } catch (error) {
    element('copied').textContent = `The browser did not let the page copy: ${error.message}`;
  }
}

// Where the page is served over HTTPS or from this machine: its files kept for a visit offline.
function keepForOffline() {
  if (!('serviceWorker' in navigator)) return;
  navigator.serviceWorker.register('sw.js').catch((error) => console.warn('no service worker:', error));
}

// The terminal, in the room that the page keeps for it, at the size of the page's text.
async function openTerminal() {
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

async function main() {
  const status = element('status');
  const again = element('again');
  let run = instantiate(compiling);
  const terminal = await openTerminal();
  let discipline = null;
  terminal.onData((data) => discipline?.key(data));
  const keys = { enter: '\r', end: '\x04' };
  for (const [id, key] of Object.entries(keys)) {
    element(id).addEventListener('click', () => discipline?.key(key));
  }
  let output = [];
  element('copy').addEventListener('click', () => copy(output));
  for (let runs = 0; ; runs++) {
    discipline = new LineDiscipline(terminal);
    output = [];
    element('copied').textContent = '';
    if (runs > 0) terminal.reset();
    terminal.focus();
    status.textContent = 'taulukot is running.';
    // Each time the program waits for a line, all that it wrote is on the screen; it is said
    // once the rows for screen readers show it too. The count tells a test that a line was read.
    let waits = 0;
    status.dataset.waits = 0;
    // The mark: the whole report on the screen, for bench/page.mjs.
    const shown = () => {
      if (waits === 0) performance.mark('taulukot-waiting');
      onceReadable(terminal, () => {
        waits++;
        status.dataset.waits = waits;
        status.textContent = waitingText(waits);
        if (waits > 1) return;
        for (const id of [...Object.keys(keys), 'copy']) element(id).disabled = false;
        if (runs === 0) keepForOffline();
      });
    };
    let exitStatus;
    try {
      exitStatus = await run(terminal, discipline, output, shown);
    } catch (error) {
      throw new Failed(`The program stopped with an error: ${error.message}`);
    } finally {
      discipline = null;
      for (const id of Object.keys(keys)) element(id).disabled = true;
    }
    run = instantiate(compiling); // the next run's, made while this one's end is read
    status.textContent = `taulukot ended: exit status ${exitStatus}.`;
    again.hidden = false;
    again.focus();
    await new Promise((clicked) => again.addEventListener('click', clicked, { once: true }));
    again.hidden = true;
  }
}

main().catch((error) => fail(error instanceof Failed ? error.message : `The page failed: ${error}`));
