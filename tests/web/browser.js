// What the page's tests and benchmark share: a static server for build/web
// on 127.0.0.1, and Debian's chromium, headless, driven by playwright-core.
"use strict";

const fs = require("fs");
const http = require("http");
const os = require("os");
const path = require("path");
const {execFileSync} = require("child_process");
const {chromium} = require("playwright-core");

const REPO = path.resolve(__dirname, "../..");
const WEB = path.join(REPO, "build/web");

const TYPES = {".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm"};

// Serves build/web on 127.0.0.1 at a free port: {url, close()}.
function serve() {
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, "http://x").pathname);
    const file = path.join(WEB, name == "/" ? "index.html" : name);
    if (!file.startsWith(WEB + path.sep) || !fs.existsSync(file)) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, {"Content-Type": TYPES[path.extname(file)] || "application/octet-stream"});
    fs.createReadStream(file).pipe(res);
  });
  return new Promise(resolve => server.listen(0, "127.0.0.1", () => {
    resolve({url: `http://127.0.0.1:${server.address().port}/`, close: () => server.close()});
  }));
}

// Debian's chromium from PATH (the wrapper /usr/bin/chromium), headless, in
// a fresh profile; its sandbox is left on but for root, whom it refuses
// (--no-sandbox). {context, close()}: the context's pages share the profile.
async function launch(options = {}) {
  const executablePath = execFileSync("sh", ["-c", "command -v chromium"]).toString().trim();
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "quarn-chromium-"));
  const args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync"];
  const root = process.getuid && process.getuid() == 0;
  const context = await chromium.launchPersistentContext(profile, {
    executablePath, args, headless: false, chromiumSandbox: !root, acceptDownloads: true,
    viewport: {width: 1024, height: 768}, ...options,
  });
  return {
    context,
    async close() {
      await context.close();
      fs.rmSync(profile, {recursive: true, force: true});
    },
  };
}

// Waits until the program waits for a key with a screen whose text passes
// the test (a function of the text); the text then. Fails after timeoutMs
// with the screen it has.
async function waitForScreen(page, test, what, timeoutMs = 20000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const [text, waiting] = await page.evaluate(() => window.quarnScreen ? [quarnScreen(), quarnWaiting()] : ["", false]);
    if (waiting && test(text)) return text;
    if (Date.now() > end) throw new Error(`no screen with ${what}; the screen:\n${text}`);
    await new Promise(r => setTimeout(r, 10));
  }
}

module.exports = {REPO, WEB, serve, launch, waitForScreen};
