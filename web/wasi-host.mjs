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
  let received = 0;
  const counted = new Response(response.body.pipeThrough(new TransformStream({
    transform(chunk, controller) {
      received += chunk.length;
      onProgress(Math.min(received / size, 1));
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

// An instance of the module, made as soon as it is compiled, while the terminal is still being
// set up; the function returned runs it once, to its exit status, showing what it writes on
// the terminal and keeping its bytes in an array.
export function instantiate(compiling) {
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
