// The PC's text screen on a canvas: every cell's glyph in its attribute's
// colours, blink and the cursor, scaled to the room the page gives it.
//
// A cell is 9 by 16 picture points (8 with 43 or 50 rows), as a VGA shows
// text in 720 by 400. The canvas draws a whole number of device pixels per
// point, so that cells join without seams, and is scaled to fit its room.
// Glyphs are the browser's monospace font, except the box lines, blocks and
// shades of code page 437, which are drawn as lines and rectangles so that
// they join across cells as on the PC.
"use strict";

const QuarnScreen = (() => {
  // The 16 colours of the CGA/EGA/VGA text modes.
  const PALETTE = [
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff",
  ];
  const BLINK_MS = 267;  // a VGA's text blink: 16 frames on, 16 off at 60 Hz

  // Box lines of code page 437 by their arms: up, down, left, right; 1 a
  // single line, 2 a double one.
  const BOX = {
    0xb3: [1, 1, 0, 0], 0xb4: [1, 1, 1, 0], 0xb5: [1, 1, 2, 0], 0xb6: [2, 2, 1, 0],
    0xb7: [0, 2, 1, 0], 0xb8: [0, 1, 2, 0], 0xb9: [2, 2, 2, 0], 0xba: [2, 2, 0, 0],
    0xbb: [0, 2, 2, 0], 0xbc: [2, 0, 2, 0], 0xbd: [2, 0, 1, 0], 0xbe: [1, 0, 2, 0],
    0xbf: [0, 1, 1, 0], 0xc0: [1, 0, 0, 1], 0xc1: [1, 0, 1, 1], 0xc2: [0, 1, 1, 1],
    0xc3: [1, 1, 0, 1], 0xc4: [0, 0, 1, 1], 0xc5: [1, 1, 1, 1], 0xc6: [1, 1, 0, 2],
    0xc7: [2, 2, 0, 1], 0xc8: [2, 0, 0, 2], 0xc9: [0, 2, 0, 2], 0xca: [2, 0, 2, 2],
    0xcb: [0, 2, 2, 2], 0xcc: [2, 2, 0, 2], 0xcd: [0, 0, 2, 2], 0xce: [2, 2, 2, 2],
    0xcf: [1, 0, 2, 2], 0xd0: [2, 0, 1, 1], 0xd1: [0, 1, 2, 2], 0xd2: [0, 2, 1, 1],
    0xd3: [2, 0, 0, 1], 0xd4: [1, 0, 0, 2], 0xd5: [0, 1, 0, 2], 0xd6: [0, 2, 0, 1],
    0xd7: [2, 2, 1, 1], 0xd8: [1, 1, 2, 2], 0xd9: [1, 0, 1, 0], 0xda: [0, 1, 0, 1],
  };

  // The colours of a cell: [foreground, background, underline, blinks].
  // Monochrome mode 7 as an MDA shows it (the terminal's rules: 00h, 08h,
  // 80h and 88h invisible, 70h reverse, foreground 1 underlined, bit 3
  // intense, bit 7 blink).
  function colours(attr, mono) {
    if (!mono) return [PALETTE[attr & 15], PALETTE[(attr >> 4) & 7], false, (attr & 0x80) != 0];
    const low = attr & 0x77;
    if (low == 0x00) return [PALETTE[0], PALETTE[0], false, false];
    if (low == 0x70) return [PALETTE[0], PALETTE[7], false, (attr & 0x80) != 0];
    return [PALETTE[attr & 8 ? 15 : 7], PALETTE[0], (attr & 7) == 1, (attr & 0x80) != 0];
  }

  class Screen {
    // canvas: the element to draw on; glyphs: the Unicode character of
    // each of the 256 bytes (from the program's own code page table).
    constructor(canvas, glyphs) {
      this.canvas = canvas;
      this.ctx = canvas.getContext("2d", {alpha: false});
      this.glyphs = glyphs;
      this.frame = null;
      this.drawn = null;  // the cells as last drawn, for drawing changes only
      this.blinkOn = true;
      this.scale = 0;
      this.room = [720, 400];
      setInterval(() => {
        this.blinkOn = !this.blinkOn;
        this.redrawBlinking();
      }, BLINK_MS);
    }

    // The room the canvas may fill, in CSS pixels.
    setRoom(width, height) {
      this.room = [width, height];
      if (!this.frame) return;
      this.layout(false);
      this.draw();
    }

    show(frame) {
      this.frame = frame;
      this.layout(false);
      this.draw();
    }

    // Picture points of a cell for this frame.
    cellPoints() {
      return [9, this.frame.rows > 25 ? 8 : 16];
    }

    // The canvas holds the screen at a whole number of device pixels per
    // picture point (the first that is at least as fine as the room asks
    // for) and is shown at the size that fits the room.
    layout(force) {
      const f = this.frame;
      const [pw, ph] = this.cellPoints();
      const dpr = window.devicePixelRatio || 1;
      const fit = Math.min(this.room[0] / (f.columns * pw), this.room[1] / (f.rows * ph));
      const scale = Math.max(1, Math.ceil(fit * dpr - 0.01));
      const width = f.columns * pw * scale, height = f.rows * ph * scale;
      this.canvas.style.width = Math.floor(f.columns * pw * fit) + "px";
      this.canvas.style.height = Math.floor(f.rows * ph * fit) + "px";
      if (!force && scale == this.scale && this.canvas.width == width && this.canvas.height == height) return;
      this.scale = scale;
      this.canvas.width = width;
      this.canvas.height = height;
      this.cw = pw * scale;
      this.ch = ph * scale;
      this.fontPx = this.fitFont();
      this.drawn = null;
    }

    // The largest font size whose characters fit the cell: as wide as the
    // cell, and from the accent of a capital to the tail of a g as high as
    // it; the baseline puts that span in the middle of the cell.
    fitFont() {
      const ctx = this.ctx;
      ctx.font = "100px " + Screen.FONT;
      const width = ctx.measureText("M").width / 100;
      const ascent = ctx.measureText("\u00c5\u00c9\u00d1|").actualBoundingBoxAscent / 100;
      const descent = ctx.measureText("gjpqy|").actualBoundingBoxDescent / 100;
      const px = Math.max(1, Math.floor(Math.min(this.cw / width, this.ch / (ascent + descent))));
      this.baseline = Math.round((this.ch - (ascent + descent) * px) / 2 + ascent * px);
      return px;
    }

    draw() {
      const f = this.frame;
      if (!f) return;
      const same = this.drawn && this.drawn.rows == f.rows && this.drawn.columns == f.columns &&
                   this.drawn.monochrome == f.monochrome;
      const old = same ? this.drawn.cells : null;
      const oldCursor = same ? this.drawn.cursor : null;
      for (let i = 0; i < f.rows * f.columns; ++i) {
        if (old && old[2 * i] == f.cells[2 * i] && old[2 * i + 1] == f.cells[2 * i + 1]) continue;
        this.drawCell(i);
      }
      const cursor = f.cursorVisible ? (f.cursorRow - 1) * f.columns + f.cursorColumn - 1 : -1;
      if (oldCursor != null && oldCursor >= 0 && oldCursor != cursor) this.drawCell(oldCursor);
      if (cursor >= 0 && cursor < f.rows * f.columns) this.drawCell(cursor);
      this.drawn = {rows: f.rows, columns: f.columns, monochrome: f.monochrome, cells: f.cells, cursor: cursor};
    }

    redrawBlinking() {
      const f = this.frame;
      if (!f || !this.drawn) return;
      for (let i = 0; i < f.rows * f.columns; ++i) {
        if (colours(f.cells[2 * i + 1], f.monochrome)[3]) this.drawCell(i);
      }
      if (this.drawn.cursor >= 0) this.drawCell(this.drawn.cursor);
    }

    drawCell(i) {
      const f = this.frame, ctx = this.ctx, cw = this.cw, ch = this.ch;
      const x = (i % f.columns) * cw, y = Math.floor(i / f.columns) * ch;
      const byte = f.cells[2 * i], attr = f.cells[2 * i + 1];
      const [fg, bg, underline, blinks] = colours(attr, f.monochrome);
      const [, ph] = this.cellPoints();
      ctx.fillStyle = bg;
      ctx.fillRect(x, y, cw, ch);
      const visible = !blinks || this.blinkOn;
      ctx.fillStyle = fg;
      if (visible && byte != 0 && byte != 0x20 && byte != 0xff) this.drawGlyph(byte, x, y, bg);
      if (visible && underline) this.points(x, y, 0, ph - 2, 9, ph - 1);
      const cursor = f.cursorVisible && i == (f.cursorRow - 1) * f.columns + f.cursorColumn - 1;
      // The cursor: two lines near the cell's foot, blinking.
      if (cursor && this.blinkOn) this.points(x, y, 0, ph == 16 ? 13 : 6, 9, ph == 16 ? 15 : 8);
    }

    // Fills the rectangle of picture points [px0, px1) x [py0, py1) of the
    // cell at x, y.
    points(x, y, px0, py0, px1, py1) {
      const s = this.scale;
      this.ctx.fillRect(x + px0 * s, y + py0 * s, (px1 - px0) * s, (py1 - py0) * s);
    }

    drawGlyph(byte, x, y, bg) {
      const ctx = this.ctx, cw = this.cw, ch = this.ch;
      const [pw, ph] = this.cellPoints();
      if (BOX[byte]) return this.drawBox(BOX[byte], x, y, bg);
      // Blocks as a VGA shows them, the ninth column repeating the eighth
      // for C0h..DFh.
      switch (byte) {
        case 0xdb: return this.points(x, y, 0, 0, pw, ph);            // full block
        case 0xdc: return this.points(x, y, 0, ph / 2, pw, ph);       // lower half
        case 0xdd: return this.points(x, y, 0, 0, 4, ph);             // left half
        case 0xde: return this.points(x, y, 4, 0, pw, ph);            // right half
        case 0xdf: return this.points(x, y, 0, 0, pw, ph / 2);        // upper half
        case 0xfe: return this.points(x, y, 1, ph / 4, 7, ph * 11 / 16);  // small square
        case 0xb0: case 0xb1: case 0xb2: return this.drawShade(x, y, byte - 0xaf);
      }
      const c = this.glyphs[byte];
      ctx.save();
      ctx.beginPath();
      ctx.rect(x, y, cw, ch);
      ctx.clip();
      ctx.font = this.fontPx + "px " + Screen.FONT;
      ctx.textAlign = "center";
      ctx.textBaseline = "alphabetic";
      const w = ctx.measureText(c).width;
      // A glyph of a wider fallback font is narrowed to the cell.
      if (w > cw) {
        ctx.translate(x + cw / 2, 0);
        ctx.scale(cw / w, 1);
        ctx.fillText(c, 0, y + this.baseline);
      } else {
        ctx.fillText(c, x + cw / 2, y + this.baseline);
      }
      ctx.restore();
    }

    // Shades: one point in four, two in four, three in four lit.
    drawShade(x, y, level) {
      const [pw, ph] = this.cellPoints();
      for (let py = 0; py < ph; ++py) {
        for (let px = 0; px < pw; ++px) {
          const even = (px + py) % 2 == 0;
          const lit = level == 2 ? even : level == 1 ? even && py % 2 == 0 : !(even && py % 2 == 1);
          if (lit) this.points(x, y, px, py, px + 1, py + 1);
        }
      }
    }

    // Box lines, in picture points: the middle column mx and row my carry
    // single lines; a double line is the band from two points before the
    // middle to two after it, with its inner three points cut out again in
    // the background colour. Where a cut stops decides the joins: at a
    // single line that crosses (it stays whole), straight through an arm
    // that goes on, or into the other arm's cut at a double corner.
    drawBox([up, down, left, right], x, y, bg) {
      const [pw, ph] = this.cellPoints();
      const mx = 4, my = ph / 2 - 1;
      const vd = up == 2 || down == 2, hd = left == 2 || right == 2;
      const vs = up == 1 || down == 1, hs = left == 1 || right == 1;
      const bands = [], cuts = [];
      const upTo = hd ? my + 3 : my + 1, downFrom = hd ? my - 2 : my;
      const leftTo = vd ? mx + 3 : mx + 1, rightFrom = vd ? mx - 2 : mx;
      // Where the cut of a double arm ends, towards the middle.
      const cutEnd = (crossBoth, opposite, crossAny, atSingle, through, corner) =>
        crossBoth ? atSingle : opposite == 2 ? through : crossAny ? atSingle : corner;
      if (up == 1) bands.push([mx, 0, mx + 1, upTo]);
      if (down == 1) bands.push([mx, downFrom, mx + 1, ph]);
      if (left == 1) bands.push([0, my, leftTo, my + 1]);
      if (right == 1) bands.push([rightFrom, my, pw, my + 1]);
      const hsBoth = left == 1 && right == 1, vsBoth = up == 1 && down == 1;
      if (up == 2) {
        bands.push([mx - 2, 0, mx + 3, upTo]);
        cuts.push([mx - 1, 0, mx + 2, cutEnd(hsBoth, down, hs, my, my + 1, my + 2)]);
      }
      if (down == 2) {
        bands.push([mx - 2, downFrom, mx + 3, ph]);
        cuts.push([mx - 1, cutEnd(hsBoth, up, hs, my + 1, my, my - 1), mx + 2, ph]);
      }
      if (left == 2) {
        bands.push([0, my - 2, leftTo, my + 3]);
        cuts.push([0, my - 1, cutEnd(vsBoth, right, vs, mx, mx + 1, mx + 2), my + 2]);
      }
      if (right == 2) {
        bands.push([rightFrom, my - 2, pw, my + 3]);
        cuts.push([cutEnd(vsBoth, left, vs, mx + 1, mx, mx - 1), my - 1, pw, my + 2]);
      }
      for (const b of bands) this.points(x, y, ...b);
      const fg = this.ctx.fillStyle;
      this.ctx.fillStyle = bg;
      for (const c of cuts) this.points(x, y, ...c);
      this.ctx.fillStyle = fg;
    }
  }

  Screen.FONT = '"DejaVu Sans Mono", "Liberation Mono", Menlo, Consolas, monospace';
  Screen.colours = colours;
  return Screen;
})();
