// The page in Debian's chromium, headless, served from 127.0.0.1: what a
// user sees on its screen and gets from its buttons, against what the Linux
// program quarn (build/host/quarn) prints for the same machine, and against
// a capture QUARN.EXE makes in DOSBox.
//
//   node --test tests/web/      (tests/web/run builds what it needs first)
//
// The menu's screenshot is kept in build/web-test/menu.png.
"use strict";

const assert = require("node:assert/strict");
const fs = require("fs");
const os = require("os");
const path = require("path");
const {execFileSync, spawnSync} = require("child_process");
const {test, before, after} = require("node:test");
const {REPO, serve, launch, waitForScreen} = require("./browser.js");

const QUARN = path.join(REPO, "build/host/quarn");
const QUARN_EXE = path.join(REPO, "build/dos/QUARN.EXE");
const ARTEFACTS = path.join(REPO, "build/web-test");
const PAGE_ROWS = 19;  // report lines on a 25-row pager page (rows 5 to 23)
const HEAD_LINES = 3;  // the RAM details column head above them (rows 2 to 4)

let server, browser, work;

before(async () => {
  fs.rmSync(ARTEFACTS, {recursive: true, force: true});
  fs.mkdirSync(ARTEFACTS, {recursive: true});
  work = fs.mkdtempSync(path.join(os.tmpdir(), "quarn-web-test-"));
  server = await serve();
  browser = await launch();
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
  if (work) fs.rmSync(work, {recursive: true, force: true});
});

// quarn on Linux: {code, stdout (bytes), stderr (text)}.
function quarn(args, cwd = work) {
  const r = spawnSync(QUARN, args, {cwd, maxBuffer: 64 << 20});
  return {code: r.status, stdout: r.stdout, stderr: r.stderr.toString()};
}

// Code page 437 bytes as the characters the screen shows, read by Python's
// own codec (not the program's table).
function cp437(bytes) {
  return execFileSync("python3", ["-c", "import sys; sys.stdout.write(sys.stdin.buffer.read().decode('cp437'))"],
                      {input: bytes}).toString();
}

function reportLines(bytes) {
  return cp437(bytes).replace(/\n$/, "").split("\n").map(l => l.trimEnd());
}

async function openPage(query = "") {
  const page = await browser.context.newPage();
  const errors = [];
  page.on("pageerror", e => errors.push(e.message));
  page.errors = errors;
  await page.goto(server.url + query);
  return page;
}

const hasMenu = t => t.includes("Select All options") && t.includes("Screen Output");

async function menu(page) {
  return waitForScreen(page, hasMenu, "the option menu");
}

function rows(text) {
  return text.split("\n");
}

// Presses a key and waits for the screen that the check accepts.
async function press(page, key, check, what) {
  await page.keyboard.press(key);
  return waitForScreen(page, check, what);
}

const bodyOf = text => rows(text).slice(1 + HEAD_LINES, 1 + HEAD_LINES + PAGE_ROWS);
const pagerShown = t => t.includes("Esc=Exit") && !t.includes("Loading") && !hasMenu(t);

// Select All to the screen, paged through with PgDn to the last page: the
// column head and the report lines of each page.
async function selectAllOnScreen(page) {
  await page.keyboard.press("a");
  let text = await press(page, "o", pagerShown, "the pager");
  const head = rows(text).slice(1, 1 + HEAD_LINES);
  const pages = [bodyOf(text)];
  for (;;) {
    // At the last page PgDn beeps and the page stays.
    const next = await press(page, "PageDown", pagerShown, "the pager");
    if (bodyOf(next).join("\n") == bodyOf(text).join("\n")) break;
    text = next;
    pages.push(bodyOf(text));
  }
  return {head, pages};
}

// PgDn shows the report's lines a page after the other; the last page ends
// with its last line (a shorter report fills the first page, blank below).
// One line differs by how the program was started: --report runs it with
// /R, which its PSP line shows in its command line.
function assertSameReport(screen, reportBytes) {
  const report = reportLines(reportBytes).map(l => l
    .replace(/^(PSP  [0-9A-F]{4} = \S+ ) \/R(.*  \(Current program\))$/, "$1$2"));
  assert.deepEqual(screen.head, report.slice(0, HEAD_LINES));
  const body = report.slice(HEAD_LINES);
  const pages = screen.pages;
  if (body.length <= PAGE_ROWS) {
    assert.deepEqual(pages, [[...body, ...Array(PAGE_ROWS - body.length).fill("")]]);
    return;
  }
  assert.equal(pages.length, Math.ceil(body.length / PAGE_ROWS));
  pages.slice(0, -1).forEach((p, i) => assert.deepEqual(p, body.slice(i * PAGE_ROWS, (i + 1) * PAGE_ROWS), `page ${i + 1}`));
  assert.deepEqual(pages[pages.length - 1], body.slice(body.length - PAGE_ROWS), "the last page");
}

const machines = quarnMachines();
function quarnMachines() {
  if (!fs.existsSync(QUARN)) return [];
  return execFileSync(QUARN, ["--list-machines"]).toString().trim().split("\n").map(l => l.split(/\s+/)[0]);
}

// The switches a machine needs: FreeDOS's kernel reports DOS 7.10.
const SWITCHES = {freedos: ["/V"]};

for (const name of machines) {
  test(`machine ${name}: the menu, then Select All on the screen shows quarn --report's lines`, async () => {
    const sw = SWITCHES[name] || [];
    const page = await openPage(`?machine=${name}` + (sw.length ? "&switches=" + encodeURIComponent(sw.join(" ")) : ""));
    await menu(page);
    if (name == machines[0]) await page.screenshot({path: path.join(ARTEFACTS, "menu.png")});
    assert.equal(await page.inputValue("#machine"), name);
    assertSameReport(await selectAllOnScreen(page), quarn(["--machine", name, "--report", ...sw]).stdout);
    assert.deepEqual(page.errors, []);
    await page.close();
  });
}

// A capture of DOSBox by QUARN.EXE /W, without EMS unless asked (no
// extended memory kept, so that it stays small).
const captures = {};
function dosboxCapture(ems = false) {
  if (captures[ems]) return captures[ems];
  const dir = path.join(work, ems ? "capture-ems" : "capture");
  execFileSync(path.join(REPO, "tools/dosbox-run"), ["--work", dir, "--ems", String(ems), QUARN_EXE, "/W:0:0"]);
  captures[ems] = fs.readFileSync(path.join(dir, "QUARN.SNP"));
  return captures[ems];
}

test("a DOSBox capture opened through the chooser shows that machine", async () => {
  const bytes = dosboxCapture();
  fs.writeFileSync(path.join(work, "QUARN.SNP"), bytes);
  const page = await openPage("?machine=xt");
  await menu(page);
  await page.setInputFiles("#snapshot", {name: "QUARN.SNP", mimeType: "application/octet-stream", buffer: bytes});
  await page.waitForFunction(() => document.querySelector("#status").textContent.startsWith("Snapshot QUARN.SNP"));
  await menu(page);
  assert.equal(new URL(page.url()).search, "", "a link cannot name the file");
  assertSameReport(await selectAllOnScreen(page), quarn(["--snapshot", "QUARN.SNP", "--report"]).stdout);
  await page.close();
});

test("a capture dropped on the page opens as through the chooser", async () => {
  const bytes = dosboxCapture();
  const page = await openPage();
  await menu(page);
  const before = await page.evaluate(() => quarnScreenTime());
  await page.evaluate(data => {
    const t = new DataTransfer();
    t.items.add(new File([new Uint8Array(data)], "DOSBOX.SNP"));
    document.querySelector("#room").dispatchEvent(new DragEvent("drop", {dataTransfer: t, bubbles: true}));
  }, Array.from(bytes));
  await page.waitForFunction(t => quarnScreenTime() > t &&
                                  document.querySelector("#status").textContent == "Snapshot DOSBOX.SNP", before);
  assert.equal(await page.inputValue("#machine"), "");
  assert.equal(await page.textContent("#machine option:checked"), "Snapshot DOSBOX.SNP");
  await menu(page);
  fs.writeFileSync(path.join(work, "DOSBOX.SNP"), bytes);
  await page.keyboard.press("a");
  const text = await press(page, "o", pagerShown, "the pager");
  const report = reportLines(quarn(["--snapshot", "DOSBOX.SNP", "--report"]).stdout);
  assert.deepEqual(bodyOf(text), report.slice(HEAD_LINES, HEAD_LINES + PAGE_ROWS));
  await page.close();
});

// [what, the second capture]: Compare with shows what quarn --diff prints.
const COMPARISONS = [
  ["the same capture again", false, "no change"],
  ["the capture with EMS", true, "what changed"],
];
for (const [what, ems, verdict] of COMPARISONS) {
  test(`a snapshot compared with ${what} shows quarn --diff's lines`, async () => {
    const before = dosboxCapture(false), after = dosboxCapture(ems);
    fs.writeFileSync(path.join(work, "BEFORE.SNP"), before);
    fs.writeFileSync(path.join(work, "AFTER.SNP"), after);
    const expected = quarn(["--diff", "BEFORE.SNP", "AFTER.SNP"]);
    assert.equal(expected.code, ems ? 1 : 0);
    const page = await openPage();
    await menu(page);
    assert.ok(!(await page.isVisible("#compare-button")), "nothing to compare a simulated machine with");
    await page.setInputFiles("#snapshot", {name: "BEFORE.SNP", mimeType: "application/octet-stream", buffer: before});
    await page.waitForSelector("#compare-button", {state: "visible"});
    await page.setInputFiles("#compare", {name: "AFTER.SNP", mimeType: "application/octet-stream", buffer: after});
    await page.waitForFunction(() => document.querySelector("#output").textContent != "");
    assert.equal(await page.textContent("#output"),
                 `quarn --diff BEFORE.SNP AFTER.SNP: ${verdict}\n\n` + cp437(expected.stdout));
    await page.close();
  });
}

// Files that quarn cannot use, and how: the page says what quarn says.
const BAD_FILES = [
  ["a damaged chunk", b => { const c = Buffer.from(b); c[c.length - 40] ^= 0xff; return c; }],
  ["a file cut short", b => b.subarray(0, b.length >> 1)],
  ["no snapshot at all", () => Buffer.from("MZ this is not a machine snapshot\r\n")],
];
for (const [what, damage] of BAD_FILES) {
  test(`a snapshot with ${what} gets quarn's message`, async () => {
    const bytes = damage(dosboxCapture());
    fs.writeFileSync(path.join(work, "BAD.SNP"), bytes);
    const expected = quarn(["--snapshot", "BAD.SNP"]);
    assert.equal(expected.code, 2);
    const page = await openPage();
    await menu(page);
    await page.setInputFiles("#snapshot", {name: "BAD.SNP", mimeType: "application/octet-stream", buffer: bytes});
    await page.waitForFunction(() => document.querySelector("#message").textContent != "");
    assert.equal(await page.textContent("#message"), expected.stderr.trim());
    assert.ok(await page.isVisible("#message"));
    await page.close();
  });
}

test("a link to a machine quarn does not have gets quarn's message", async () => {
  const page = await openPage("?machine=nosuch");
  await page.waitForFunction(() => document.querySelector("#message").textContent != "");
  assert.equal(await page.textContent("#message"), quarn(["--machine", "nosuch"]).stderr.trim());
  await page.close();
});

test("the keys of the menu, the pager and the viewers", async () => {
  const report = reportLines(quarn(["--machine", "at386", "--report"]).stdout).slice(HEAD_LINES);
  const last = report.length - PAGE_ROWS;
  const page = await openPage("?machine=at386");
  let text = await menu(page);
  const attrAt = async (row, col) => page.evaluate(([r, c]) => {
    const s = quarnScreenCells();
    return s.cells[((r - 1) * s.columns + c - 1) * 2 + 1];
  }, [row, col]);
  const highlightRow = rows(text).findIndex(l => l.includes("RAM Details")) + 1;
  const highlight = await attrAt(highlightRow, 32);
  await page.keyboard.press("ArrowDown");
  await page.waitForFunction(([r, a]) => {
    const s = quarnScreenCells();
    return s.cells[(r * s.columns + 31) * 2 + 1] == a;
  }, [highlightRow, highlight]);
  assert.notEqual(await attrAt(highlightRow, 32), highlight, "the bar left RAM Details");
  await page.keyboard.press("Home");
  await page.keyboard.press("a");
  await press(page, "o", pagerShown, "the pager");
  // [key, the report line expected at the top of the page, or a check of
  // the screen, and what it shows]
  const steps = [
    ["ArrowDown", 1], ["PageDown", 1 + PAGE_ROWS], ["ArrowUp", PAGE_ROWS], ["PageUp", 0],
    ["End", last], ["ArrowDown", last], ["Home", 0],
    ["F2", t => rows(t)[0].includes("ORVANTIS - ASCII TABLE") && t.includes("α"), "the ASCII table"],
    ["Space", 0],
    ["F1", t => rows(t).some(l => l.includes("HELP FILE")), "the help file"],
    ["Escape", 0],
    ["F3", t => t.includes("SYSTEM FILE TABLE (SFT)"), "the file tables"],
    ["Escape", 0],
    ["Escape", hasMenu, "the menu again"],
  ];
  for (const [key, want, what] of steps) {
    if (typeof want == "number") {
      const line = report[want];
      text = await press(page, key, t => pagerShown(t) && bodyOf(t)[0] == line, `report line ${want} on top after ${key}`);
      assert.deepEqual(bodyOf(text).slice(0, report.length - want), report.slice(want, want + PAGE_ROWS));
    } else {
      await press(page, key, want, what + " after " + key);
    }
  }
  await page.keyboard.press("x");
  await page.waitForFunction(() => document.querySelector("#status").textContent.includes("exit code 3"));
  await page.close();
});

// Keys as the page gets them and as quarn's key files hold them (00h and
// the scan code for an extended key).
const KEY_BYTES = {Enter: "\r", Escape: "\x1b", ArrowDown: "\0\x50", End: "\0\x4f", F1: "\0\x3b", F3: "\0\x3d"};
const keyBytes = keys => keys.map(k => KEY_BYTES[k] || k).join("");

// [what, machine, keys, more]: the screen the page shows then is the one
// quarn on Linux waits on after the same keys (--dump-screen). A dump
// polls the keyboard at every line it writes, and from a key file each
// poll takes a byte: more holds the blanks that answer a page's polls.
const SCREENS = [
  ["the dump of the vector table's RAM details line", "at386",
   ["a", "o", "Enter", "ArrowDown", "ArrowDown", "ArrowDown", "ArrowDown", "Enter", "y"], " ".repeat(21)],
  ["the file tables (F3)", "windows", ["a", "o", "F3"], ""],
  ["the help file (F1)", "xt", ["a", "o", "F1"], ""],
  ["the last page of a monochrome PC's report", "pc", ["a", "o", "End"], ""],
];
for (const [what, name, keys, more] of SCREENS) {
  test(`${what} on the page is quarn's screen`, async () => {
    const dir = fs.mkdtempSync(path.join(work, "screen-"));
    fs.writeFileSync(path.join(dir, "keys.bin"), keyBytes(keys) + more);
    quarn(["--machine", name, "--no-terminal", "--keys", "keys.bin", "--dump-screen", "screen.txt"], dir);
    const expected = fs.readFileSync(path.join(dir, "screen.txt")).toString();
    const page = await openPage("?machine=" + name);
    await menu(page);
    for (const k of keys) await page.keyboard.press(k);
    await waitForScreen(page, t => t == expected, what).catch(async e => {
      assert.equal(await page.evaluate(() => quarnScreen()), expected);
      throw e;
    });
    await page.close();
  });
}

test("the canvas shows the attributes' colours where the program put them, and blinks", async () => {
  const page = await openPage("?machine=at386");
  await menu(page);
  // The title row is red on light grey (74h), the rows below it light grey
  // on black (07h): the most common colours of a cell, background and glyph.
  const cellColours = ([row, col]) => {
    const s = quarnScreenCells(), canvas = document.querySelector("#screen");
    const w = canvas.width / s.columns, h = canvas.height / s.rows;
    const data = canvas.getContext("2d").getImageData((col - 1) * w, (row - 1) * h, w, h).data;
    const count = {};
    for (let i = 0; i < data.length; i += 4) {
      const c = "#" + [0, 1, 2].map(k => data[i + k].toString(16).padStart(2, "0")).join("");
      count[c] = (count[c] || 0) + 1;
    }
    return Object.entries(count).sort((a, b) => b[1] - a[1]).map(e => e[0]);
  };
  const cells = [
    [[1, 2], ["#aaaaaa", "#aa0000"]],    // the O of ORVANTIS (74h)
    [[1, 80], ["#aaaaaa"]],              // blank, on the bar
    [[3, 30], ["#aaaaaa", "#ffff55"]],   // the yellow R of the highlighted RAM Details (7Eh)
    [[4, 34], ["#000000", "#ffff55"]],   // the yellow t of Adapter segment (0Eh)
  ];
  for (const [at, want] of cells) {
    const got = await page.evaluate(cellColours, at);
    assert.deepEqual(got.slice(0, want.length), want, `cell ${at}`);
  }
  // On the report's first page "Home" on the key row blinks (8Eh): its H
  // is drawn yellow, then not, then again.
  await page.keyboard.press("a");
  const text = await press(page, "o", pagerShown, "the pager");
  const keyRow = rows(text).findIndex(l => l.startsWith("Keys :")) + 1;
  const column = rows(text)[keyRow - 1].indexOf("Home") + 1;
  assert.equal(await page.evaluate(([r, c]) => quarnScreenCells().cells[((r - 1) * 80 + c - 1) * 2 + 1], [keyRow, column]),
               0x8e);
  const seen = [];
  for (let i = 0; i < 40 && new Set(seen).size < 2; ++i) {
    seen.push((await page.evaluate(cellColours, [keyRow, column])).includes("#ffff55") ? "lit" : "dark");
    await page.waitForTimeout(50);
  }
  assert.deepEqual([...new Set(seen)].sort(), ["dark", "lit"]);
  // After the window changed size the canvas is drawn anew (at a smaller
  // scale, where glyphs are mostly their edges: the backgrounds tell).
  await page.setViewportSize({width: 700, height: 500});
  await page.waitForFunction(w => document.querySelector("#screen").getBoundingClientRect().width < w, 700);
  for (const [at, colour] of [[[keyRow - 1, 80], "#aaaaaa"], [[keyRow, 80], "#000000"], [[1, 80], "#aaaaaa"]]) {
    const got = await page.evaluate(cellColours, at);
    assert.equal(got[0], colour, `cell ${at} after the resize`);
  }
  await page.close();
});

test("43 and 50 rows: the screen grows, the canvas keeps the cells' shape", async () => {
  // [machine, switches, rows]: /43 on an EGA, /50 on a VGA.
  for (const [name, sw, rowCount] of [["at-dos4", "/43", 43], ["at386", "/50", 50]]) {
    const page = await openPage(`?machine=${name}&switches=${encodeURIComponent(sw)}`);
    const text = await menu(page);
    assert.equal(rows(text).length - 1, rowCount);
    assert.equal(new URL(page.url()).searchParams.get("switches"), sw, "the address keeps the switches");
    const [w, h] = await page.evaluate(() => [document.querySelector("#screen").width,
                                              document.querySelector("#screen").height]);
    assert.equal(w * rowCount * 8, h * 80 * 9, `${w}x${h}`);
    await page.close();
  }
});

// A session's keys, and the same keys given to quarn on Linux.
async function sessionFile(page, keys, linkText) {
  for (const k of keys) await page.keyboard.press(k);
  const link = page.locator("#files a", {hasText: linkText});
  await link.waitFor();
  const [download] = await Promise.all([page.waitForEvent("download"), link.click()]);
  return fs.readFileSync(await download.path());
}

async function saved(page, button) {
  const [download] = await Promise.all([page.waitForEvent("download"), page.click(button)]);
  return {name: download.suggestedFilename(), bytes: fs.readFileSync(await download.path())};
}

test("the downloads are what quarn writes: report, JSON, list file, printer output", async () => {
  const page = await openPage("?machine=qemm");
  await menu(page);
  const report = await saved(page, "#report");
  assert.equal(report.name, "qemm-report.txt");
  assert.ok(report.bytes.equals(quarn(["--machine", "qemm", "--report"]).stdout));
  const json = await saved(page, "#json");
  assert.equal(json.name, "qemm.json");
  assert.ok(json.bytes.equals(quarn(["--machine", "qemm", "--json"]).stdout));

  // Select All to File Output as ALL.LST, then to Printer Output, with an
  // empty label each (an output clears the marks).
  const list = await sessionFile(page, ["a", "f", "A", "L", "L", "Enter", "Enter"], "Save ALL.LST");
  const printed = await sessionFile(page, ["a", "p", "Enter"], "Save printer output");
  const dir = fs.mkdtempSync(path.join(work, "files-"));
  fs.writeFileSync(path.join(dir, "keys.bin"), "afALL\r\rap\r");
  quarn(["--machine", "qemm", "--no-terminal", "--keys", "keys.bin", "--printer", "out.prn"], dir);
  assert.ok(list.equals(fs.readFileSync(path.join(dir, "ALL.LST"))), "ALL.LST");
  assert.ok(printed.equals(fs.readFileSync(path.join(dir, "out.prn"))), "printer output");
  await page.close();
});
