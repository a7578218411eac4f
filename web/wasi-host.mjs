// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the taulukot authors
// A WASI host of the eight calls that taulukot.wasm imports, for the page.
//
// The module waits for a key the way a browser lets a page wait without special headers: it
// is built with binaryen's Asyncify (cmake/TaulukotPage.cmake), so that fd_read can unwind it
// to this script, which awaits the next line and then rewinds it into the same read.

// A failure said in words, with what the visitor can do instead (index.html says how).
export class Failed extends Error {}

// The module, fetched from `url` and compiled as it arrives, where the browser can, or else
// once it is all there. Its bytes are counted as they come, for a progress bar: `size` is the
// module's own, as a server's Content-Length may be of the bytes gzipped. `keep` is given a copy
// of the response as it comes, to keep for a visit offline. What fails is thrown as a Failed,
// said in words.
export async function compile(url, size, onProgress, keep) {
  if (typeof WebAssembly !== 'object') {
    throw new Failed('This browser runs no WebAssembly, which the program needs. Some turn it '
      + 'off: Safari in Lockdown Mode, or a browser set for the most safety.');
  }
  let response;
  try {
    // The request of the page's preload (a page's own file, so the response is readable).
    response = await fetch(url, { mode: 'no-cors', credentials: 'include' });
  } catch (error) {
    throw new Failed(`The program, taulukot.wasm, could not be loaded: the network failed (${error.message}).`);
  }
  if (!response.ok) {
    throw new Failed(`The program, taulukot.wasm, could not be loaded: the server answered ${response.status} ${response.statusText}.`);
  }
  keep?.(response.clone());
  // A stream of its own over the body's reader, as a TransformStream is newer than the page's
  // browsers (Firefox 102, Safari 14.1).
  let received = 0;
  const reader = response.body.getReader();
  const counted = new Response(new ReadableStream({
    async pull(controller) {
      const { done, value } = await reader.read();
      if (done) {
        controller.close();
        return;
      }
      received += value.length;
      onProgress(Math.min(received / size, 1));
      controller.enqueue(value);
    },
    cancel(reason) { return reader.cancel(reason); },
  }), { headers: response.headers });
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

// The WASI calls that the module imports, and its Asyncify state: what it writes goes to the
// terminal and into an array; what it reads comes from the line discipline, and where nothing
// has been typed yet, fd_read unwinds the module to run(), which waits for a line.
class Host {
  constructor() {
    this.instance = null;
    this.asyncifyData = 0;
    this.waiting = null;
    this.terminal = null; // what the module writes is shown there,
    this.output = null; // and kept there, as its bytes;
    this.discipline = null; // what it reads comes from there,
    this.onWaiting = null; // which is called once it waits for a line
  }

  async start(compiled) {
    const names = ['fd_read', 'fd_write', 'fd_fdstat_get', 'fd_seek', 'fd_close',
      'environ_sizes_get', 'environ_get', 'proc_exit'];
    const wasi = Object.fromEntries(names.map((name) => [name, this[name].bind(this)]));
    this.instance = await WebAssembly.instantiate(compiled, { wasi_snapshot_preview1: wasi });
    this.asyncifyData = this.instance.exports.memory.grow(1) * 65536;
  }

  memory() { return new DataView(this.instance.exports.memory.buffer); }

  bytes(address, length) { return new Uint8Array(this.instance.exports.memory.buffer, address, length); }

  iovecs(address, count) {
    return Array.from({ length: count }, (_, i) => ({
      address: this.memory().getUint32(address + 8 * i, true),
      length: this.memory().getUint32(address + 8 * i + 4, true),
    }));
  }

  read(iovs, count, nreadAddress) {
    const buffers = this.iovecs(iovs, count);
    // wasi-libc asks first for nothing at all, where its buffer is empty: that read must not
    // use up the end of input.
    const wanted = buffers.reduce((sum, buffer) => sum + buffer.length, 0);
    let nread = 0;
    if (wanted > 0) {
      const taken = this.discipline.take(wanted);
      for (const buffer of buffers) {
        const part = taken.subarray(nread, nread + buffer.length);
        this.bytes(buffer.address, part.length).set(part);
        nread += part.length;
      }
    }
    this.memory().setUint32(nreadAddress, nread, true);
    return ERRNO_SUCCESS;
  }

  fd_read(fd, iovs, count, nreadAddress) {
    if (fd !== 0) return ERRNO_BADF;
    const { exports } = this.instance;
    if (exports.asyncify_get_state() === ASYNCIFY_REWINDING) {
      exports.asyncify_stop_rewind();
      return this.read(iovs, count, nreadAddress);
    }
    const wanted = this.iovecs(iovs, count).some((buffer) => buffer.length > 0);
    if (!wanted || this.discipline.readable()) return this.read(iovs, count, nreadAddress);
    // Nothing typed yet: unwind to run(), which waits for a line and rewinds into this call.
    this.memory().setUint32(this.asyncifyData, this.asyncifyData + 8, true);
    this.memory().setUint32(this.asyncifyData + 4, this.asyncifyData + ASYNCIFY_PAGE, true);
    exports.asyncify_start_unwind(this.asyncifyData);
    this.waiting = this.discipline.next();
    return ERRNO_SUCCESS;
  }

  fd_write(fd, iovs, count, nwrittenAddress) {
    if (fd !== 1 && fd !== 2) return ERRNO_BADF;
    let nwritten = 0;
    for (const buffer of this.iovecs(iovs, count)) {
      const written = this.bytes(buffer.address, buffer.length).slice();
      this.terminal.write(written);
      this.output.push(written);
      nwritten += buffer.length;
    }
    this.memory().setUint32(nwrittenAddress, nwritten, true);
    return ERRNO_SUCCESS;
  }

  fd_fdstat_get(fd, address) {
    if (fd > 2) return ERRNO_BADF;
    const view = this.memory();
    for (let offset = 0; offset < 24; offset += 4) view.setUint32(address + offset, 0, true);
    view.setUint8(address, FILETYPE_CHARACTER_DEVICE);
    view.setUint32(address + 8, RIGHTS_FD_READ_WRITE, true);
    view.setUint32(address + 16, RIGHTS_FD_READ_WRITE, true);
    return ERRNO_SUCCESS;
  }

  fd_seek() { return ERRNO_SPIPE; }

  fd_close() { return ERRNO_SUCCESS; }

  environ_sizes_get(countAddress, sizeAddress) {
    this.memory().setUint32(countAddress, 0, true);
    this.memory().setUint32(sizeAddress, 0, true);
    return ERRNO_SUCCESS;
  }

  environ_get() { return ERRNO_SUCCESS; }

  proc_exit(status) { throw new Exit(status); }

  // Runs the module once, to its exit status, waiting wherever fd_read unwound it.
  async run() {
    const { exports } = this.instance;
    for (;;) {
      try {
        exports._start();
      } catch (error) {
        if (error instanceof Exit) return error.status;
        throw error;
      }
      if (exports.asyncify_get_state() !== ASYNCIFY_UNWINDING) return 0;
      exports.asyncify_stop_unwind();
      await new Promise((shown) => this.terminal.write('', shown)); // all it wrote is on the screen
      this.onWaiting();
      await this.waiting;
      exports.asyncify_start_rewind(this.asyncifyData);
    }
  }
}

// An instance of the module, made as soon as it is compiled, while the terminal is still being
// set up; the function returned runs it once, to its exit status, showing what it writes on
// the terminal and keeping its bytes in an array.
export function instantiate(compiling) {
  const host = new Host();
  const made = compiling.then((compiled) => host.start(compiled));
  made.catch(() => {}); // said on the page, once run() awaits it
  return async (shownOn, readFrom, keptIn, onWaiting) => {
    Object.assign(host, { terminal: shownOn, discipline: readFrom, output: keptIn, onWaiting });
    await made;
    return host.run();
  };
}
