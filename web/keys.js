// Key presses as the bytes an xterm sends for them, which quarn's key
// decoder turns into the PC's keys as on the Linux terminal: the cursor
// block and F1..F10 as escape sequences, Ctrl+letter as its control
// character, Alt+key as ESC and the key, characters in UTF-8. What has no
// PC key (F11, F12, Ctrl+C) is left to the browser.
"use strict";

const QuarnKeys = (() => {
  const SEQUENCES = {
    ArrowUp: "\x1b[A", ArrowDown: "\x1b[B", ArrowRight: "\x1b[C", ArrowLeft: "\x1b[D",
    Home: "\x1b[H", End: "\x1b[F", PageUp: "\x1b[5~", PageDown: "\x1b[6~",
    Insert: "\x1b[2~", Delete: "\x1b[3~",
    F1: "\x1bOP", F2: "\x1bOQ", F3: "\x1bOR", F4: "\x1bOS", F5: "\x1b[15~", F6: "\x1b[17~",
    F7: "\x1b[18~", F8: "\x1b[19~", F9: "\x1b[20~", F10: "\x1b[21~",
    Escape: "\x1b", Enter: "\r", Backspace: "\x7f", Tab: "\t",
  };

  // The bytes for a keydown event, or null when it is no key of the PC
  // (a lone Shift, a browser's own combination).
  function bytesFor(e) {
    if (e.metaKey) return null;
    let text = null;
    if (SEQUENCES[e.key] !== undefined) {
      text = SEQUENCES[e.key];
    } else if (e.ctrlKey && !e.altKey && /^[a-zA-Z]$/.test(e.key)) {
      // Ctrl+C stays the browser's (copy): on the terminal it leaves quarn.
      if (e.key.toLowerCase() == "c") return null;
      text = String.fromCharCode(e.key.toUpperCase().charCodeAt(0) - 64);
    } else if ([...e.key].length == 1 && (!e.ctrlKey || e.altKey)) {  // AltGr is Ctrl+Alt
      text = e.key;
    } else {
      return null;
    }
    if (e.altKey && !e.ctrlKey) text = "\x1b" + text;
    return new TextEncoder().encode(text);
  }

  return {bytesFor};
})();
