// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the taulukot authors
// A terminal's line discipline in cooked mode, between xterm.js's keys and the program's reads.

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
export class LineDiscipline {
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
