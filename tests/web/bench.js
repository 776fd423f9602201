// The page's budgets, measured and printed (tools/bench-web): the size of
// build/web (at most 1.5 MB, and compressed), and in headless chromium the
// time from the page's start to the option menu (at most 1 s) and from the
// keys of Select All and Screen Output to the report's first page in the
// pager (at most 0.5 s), then End to its last. Figures only: a budget that
// is not met is printed as such, it fails nothing.
"use strict";

const fs = require("fs");
const path = require("path");
const zlib = require("zlib");
const {WEB, serve, launch, waitForScreen} = require("./browser.js");

const RUNS = 5;
const MB = 1024 * 1024;

const median = xs => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const verdict = (value, budget) => (value <= budget ? "within" : "OVER") + " the budget of " + budget;

async function main() {
  let total = 0, compressed = 0;
  for (const name of fs.readdirSync(WEB).sort()) {
    const bytes = fs.readFileSync(path.join(WEB, name));
    const gz = zlib.gzipSync(bytes, {level: 9}).length;
    total += bytes.length;
    compressed += gz;
    console.log(`page file ${name.padEnd(12)} ${String(bytes.length).padStart(9)} bytes, ${String(gz).padStart(8)} gzipped`);
  }
  console.log(`page files together: ${total} bytes (${(total / MB).toFixed(2)} MB, ${verdict(total / MB, 1.5)} MB), ` +
              `${compressed} bytes gzipped (${(compressed / MB).toFixed(2)} MB)`);

  const server = await serve();
  const browser = await launch();
  const menuTimes = [], reportTimes = [], endTimes = [];
  try {
    for (let i = 0; i < RUNS; ++i) {
      const page = await browser.context.newPage();
      await page.goto(server.url + "?machine=at386");
      await waitForScreen(page, t => t.includes("Select All options"), "the menu");
      // performance.now() counts from the page's start.
      menuTimes.push(await page.evaluate(() => quarnScreenTime()));
      // The moment of the first key from here on, as the page saw it.
      const watchKeys = () => page.evaluate(() => {
        window.benchKeyTime = null;
        document.addEventListener("keydown", () => {
          if (window.benchKeyTime == null) window.benchKeyTime = performance.now();
        }, {capture: true});
      });
      const keyTime = () => page.evaluate(() => window.benchKeyTime);
      await watchKeys();
      await page.keyboard.press("a");
      await page.keyboard.press("o");
      const t0 = await keyTime();
      await waitForScreen(page, t => t.includes("Esc=Exit") && !t.includes("Loading"), "the pager");
      reportTimes.push(await page.evaluate(() => quarnScreenTime()) - t0);
      await watchKeys();
      await page.keyboard.press("End");
      const t1 = await keyTime();
      await waitForScreen(page, t => t.includes("DRIVE INFORMATION"), "the report's end");
      endTimes.push(await page.evaluate(() => quarnScreenTime()) - t1);
      await page.close();
    }
  } finally {
    await browser.close();
    server.close();
  }
  const ms = x => x.toFixed(0) + " ms";
  console.log(`page start to the option menu (median of ${RUNS}): ${ms(median(menuTimes))}, ${verdict(median(menuTimes), 1000)} ms`);
  console.log(`Select All and Screen Output to the report's first page (median of ${RUNS}): ` +
              `${ms(median(reportTimes))}, ${verdict(median(reportTimes), 500)} ms`);
  console.log(`End to the report's last page (median of ${RUNS}): ${ms(median(endTimes))}`);
}

main().catch(e => {
  console.error("bench-web:", e.message);
  process.exit(1);
});
