// The page: quarn on a simulated machine or a snapshot, in the browser.
//
// Each run of quarn is a fresh instance of the module (quarn.js and
// quarn.wasm, compiled once), as each run is a process on Linux: the
// session on the screen, and the one-shot --report and --json behind the
// save buttons. A run gets its own file system: C:\ is /c, where the list
// files land and an opened snapshot is put under its own name.
//
// For tests: window.quarnScreen() gives the screen as text (the rows as
// quarn --dump-screen writes them), window.quarnScreenCells() its cells,
// window.quarnScreenTime() the moment it was shown (performance.now()),
// window.quarnWaiting() whether the program waits for a key.
"use strict";

(() => {
  const $ = id => document.getElementById(id);
  const canvas = $("screen");
  const C_DRIVE = "/c";

  const wasm = (async () => {
    try {
      return await WebAssembly.compileStreaming(fetch("quarn.wasm"));
    } catch (e) {
      // A server that does not call the file application/wasm.
      const bytes = await (await fetch("quarn.wasm")).arrayBuffer();
      return WebAssembly.compile(bytes);
    }
  })();

  // A terminal for a run that draws nothing: no keys, no screen.
  function quietTerminal() {
    return {input: [], closed: true, wake: null, frame() {}, beep() {}};
  }

  // Runs quarn with these arguments: {code, stdout (bytes), stderr (text),
  // module}. files: {name: bytes} put into C:\ first.
  // onModule(module) sees the instance before the run starts.
  async function runQuarn(args, {terminal = quietTerminal(), files = {}, onModule = null} = {}) {
    const compiled = await wasm;
    const out = [], err = [];
    const module = await createQuarn({
      quarnTerminal: terminal,
      instantiateWasm(imports, done) {
        WebAssembly.instantiate(compiled, imports).then(instance => done(instance, compiled));
        return {};
      },
      stdin: () => null,
      stdout: b => { if (b != null) out.push(b); },
      stderr: b => { if (b != null) err.push(b); },
      preRun: [m => {
        m.FS.mkdir(C_DRIVE);
        for (const [name, bytes] of Object.entries(files)) m.FS.writeFile(C_DRIVE + "/" + name, bytes);
        m.FS.chdir(C_DRIVE);
      }],
    });
    if (onModule) onModule(module);
    const argv = ["quarn", ...args];
    const pointers = argv.map(a => {
      const bytes = new TextEncoder().encode(a + "\0");
      const p = module._malloc(bytes.length);
      module.HEAPU8.set(bytes, p);
      return p;
    });
    const table = module._malloc(4 * (argv.length + 1));
    pointers.forEach((p, i) => module.HEAP32[(table >> 2) + i] = p);
    module.HEAP32[(table >> 2) + argv.length] = 0;
    const code = await module.ccall("quarn_run", "number", ["number", "number"], [argv.length, table], {async: true});
    return {code, stdout: Uint8Array.from(out), stderr: new TextDecoder().decode(Uint8Array.from(err)), module};
  }

  // The Unicode characters of the 256 bytes of video memory, from the
  // program's code page table.
  let glyphs = null;
  let screen = null;

  // The machines quarn --list-machines names, with their descriptions.
  async function listMachines() {
    const r = await runQuarn(["--list-machines"]);
    glyphs = [];
    for (let b = 0; b < 256; ++b) glyphs.push(String.fromCodePoint(r.module._quarn_glyph(b)));
    return new TextDecoder().decode(r.stdout).split("\n").filter(l => l.trim()).map(l => {
      const m = /^(\S+)\s+(.*)$/.exec(l);
      return {name: m[1], description: m[2]};
    });
  }

  // The session on the screen.
  let session = null;
  let lastText = "", lastTime = 0;

  function showMessage(text) {
    $("message").textContent = text;
    $("message").classList.toggle("shown", text != "");
  }

  function showOutput(bytes) {
    const text = Array.from(bytes, b => b == 10 || b == 13 ? String.fromCharCode(b) : glyphs[b]).join("");
    $("output").textContent = text.replace(/\r\n/g, "\n");
    $("output").classList.toggle("shown", bytes.length > 0);
  }

  function beep() {
    canvas.classList.add("beep");
    setTimeout(() => canvas.classList.remove("beep"), 120);
    try {
      const audio = beep.context || (beep.context = new AudioContext());
      const tone = audio.createOscillator(), gain = audio.createGain();
      tone.frequency.value = 880;
      gain.gain.value = 0.05;
      tone.connect(gain).connect(audio.destination);
      tone.start();
      tone.stop(audio.currentTime + 0.1);
    } catch (e) {
      // No sound: the flash says it.
    }
  }

  // What the session runs on, as quarn's options.
  function sourceArguments(source) {
    return source.snapshot ? ["--snapshot", source.snapshot.name] : ["--machine", source.machine];
  }
  function sourceFiles(source) {
    return source.snapshot ? {[source.snapshot.name]: source.snapshot.bytes} : {};
  }
  function sourceName(source) {
    return source.snapshot ? source.snapshot.name.replace(/\.[^.]*$/, "") : source.machine;
  }

  function switches() {
    return $("switches").value.trim().split(/\s+/).filter(s => s);
  }

  async function startSession(source) {
    if (session) {
      session.terminal.closed = true;
      if (session.terminal.wake) session.terminal.wake();
    }
    showMessage("");
    showOutput(new Uint8Array());
    showAddress(source);
    document.body.classList.toggle("snapshot", !!source.snapshot);
    const s = {source, module: null, ended: false};
    s.terminal = {
      input: [], closed: false, wake: null, waiting: false,
      frame(f) {
        if (session !== s) return;
        lastText = f.text;
        lastTime = performance.now();
        screen.show(f);
        refreshFiles();
      },
      beep() { if (session === s) beep(); },
    };
    session = s;
    $("status").textContent = source.snapshot ? "Snapshot " + source.snapshot.name : "Machine " + source.machine;
    refreshFiles();
    const r = await runQuarn([...sourceArguments(source), ...switches()],
                             {terminal: s.terminal, files: sourceFiles(source), onModule: m => s.module = m});
    s.ended = true;
    if (session !== s) return;
    // What quarn says on the terminal when it ends: its own messages (a
    // file it cannot use, the program's last screen at an error exit) and
    // the program's standard output.
    showMessage(r.stderr.trim());
    showOutput(r.stdout);
    $("status").textContent += " — the program ended (exit code " + r.code + ")";
    refreshFiles();
  }

  function download(name, bytes, type) {
    const a = document.createElement("a");
    a.href = URL.createObjectURL(new Blob([bytes], {type}));
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 10000);
  }

  // The files the program wrote in C:\ (list files), and what it printed.
  function refreshFiles() {
    const s = session, files = $("files");
    const m = s && s.module;
    const links = [];
    if (m) {
      const skip = s.source.snapshot ? s.source.snapshot.name : null;
      for (const name of m.FS.readdir(C_DRIVE).sort()) {
        if (name == "." || name == ".." || name == skip) continue;
        const path = C_DRIVE + "/" + name;
        if (!m.FS.isFile(m.FS.stat(path).mode)) continue;
        links.push([name, () => m.FS.readFile(path)]);
      }
      const printed = m._quarn_printer_size();
      if (printed > 0) {
        links.push(["Printer output", () => m.HEAPU8.slice(m._quarn_printer_bytes(),
                                                             m._quarn_printer_bytes() + m._quarn_printer_size())]);
      }
    }
    const key = links.map(l => l[0]).join("/");
    if (files.dataset.key === key) return;
    files.dataset.key = key;
    files.textContent = "";
    for (const [name, bytes] of links) {
      const a = document.createElement("a");
      a.href = "#";
      a.textContent = name == "Printer output" ? "Save printer output" : "Save " + name;
      const fileName = name == "Printer output" ? sourceName(s.source) + "-printer.prn" : name;
      a.onclick = e => {
        e.preventDefault();
        download(fileName, bytes(), "application/octet-stream");
        canvas.focus();
      };
      files.appendChild(a);
    }
  }

  async function saveOneShot(option, suffix, type) {
    canvas.focus();  // the keys stay the program's
    const s = session;
    if (!s) return;
    const r = await runQuarn([...sourceArguments(s.source), option, ...switches()], {files: sourceFiles(s.source)});
    if (r.code != 0) {
      showMessage(r.stderr.trim());
      return;
    }
    download(sourceName(s.source) + suffix, r.stdout, type);
  }

  // quarn --diff of the snapshot shown and another one: the report lines
  // that changed, in the output box.
  async function compareWith(file) {
    canvas.focus();
    const s = session;
    if (!s || !s.source.snapshot) return;
    const a = s.source.snapshot;
    const b = {name: file.name == a.name ? "2-" + file.name : file.name, bytes: new Uint8Array(await file.arrayBuffer())};
    const r = await runQuarn(["--diff", a.name, b.name], {files: {[a.name]: a.bytes, [b.name]: b.bytes}});
    showMessage(r.stderr.trim());
    if (r.code == 2) return;
    const head = new TextEncoder().encode(`quarn --diff ${a.name} ${b.name}: ` +
                                          (r.code == 0 ? "no change" : "what changed") + "\n\n");
    showOutput(new Uint8Array([...head, ...r.stdout]));
  }

  function openSnapshot(file) {
    file.arrayBuffer().then(buffer => {
      const select = $("machine");
      let option = select.querySelector("option[data-snapshot]");
      if (!option) {
        option = document.createElement("option");
        option.dataset.snapshot = "1";
        select.appendChild(option);
      }
      option.value = "";
      option.textContent = "Snapshot " + file.name;
      select.value = "";
      $("description").textContent = "A machine captured with QUARN /W: " + file.name + ", " +
                                      buffer.byteLength.toLocaleString("en") + " bytes";
      lastSnapshot = {snapshot: {name: file.name, bytes: new Uint8Array(buffer)}};
      startSession(lastSnapshot);
      canvas.focus();
    });
  }

  let lastSnapshot = null;

  function machineChosen(machines) {
    const name = $("machine").value;
    if (!name) {
      if (lastSnapshot) startSession(lastSnapshot);
      return;
    }
    const m = machines.find(m => m.name == name);
    $("description").textContent = m ? m.description : "";
    startSession({machine: name});
  }

  // The address names the machine and the switches, so that a link opens
  // the same view; a snapshot's file cannot be named there.
  function showAddress(source) {
    const params = new URLSearchParams();
    if (source.machine) {
      params.set("machine", source.machine);
      if ($("switches").value.trim()) params.set("switches", $("switches").value.trim());
    }
    history.replaceState(null, "", params.toString() ? "?" + params : location.pathname);
  }

  function wireKeys() {
    document.addEventListener("keydown", e => {
      const t = e.target;
      if (t instanceof HTMLInputElement || t instanceof HTMLSelectElement || t instanceof HTMLButtonElement) return;
      const s = session;
      if (!s || s.ended) return;
      const bytes = QuarnKeys.bytesFor(e);
      if (!bytes) return;
      e.preventDefault();
      s.terminal.input.push(...bytes);
      s.terminal.waiting = false;
      if (s.terminal.wake) s.terminal.wake();
    });
  }

  function wireDrop() {
    const room = $("room");
    const over = on => e => {
      e.preventDefault();
      room.classList.toggle("drop", on);
    };
    document.addEventListener("dragover", over(true));
    document.addEventListener("dragleave", over(false));
    document.addEventListener("drop", e => {
      over(false)(e);
      const file = e.dataTransfer.files[0];
      if (file) openSnapshot(file);
    });
  }

  window.quarnScreen = () => lastText;
  // The cells themselves (character and attribute bytes) for tests.
  window.quarnScreenCells = () => screen && screen.frame ?
    {rows: screen.frame.rows, columns: screen.frame.columns, cells: Array.from(screen.frame.cells)} : null;
  window.quarnScreenTime = () => lastTime;
  // True while the program waits for a key with the screen it has drawn.
  window.quarnWaiting = () => !!session && !session.ended && session.terminal.waiting;

  async function start() {
    const machines = await listMachines();
    screen = new QuarnScreen(canvas, glyphs);
    const room = $("room");
    new ResizeObserver(() => screen.setRoom(room.clientWidth - 16, room.clientHeight - 16)).observe(room);
    screen.setRoom(room.clientWidth - 16, room.clientHeight - 16);
    const select = $("machine");
    for (const m of machines) {
      const o = document.createElement("option");
      o.value = m.name;
      o.textContent = m.name + " — " + m.description;
      select.appendChild(o);
    }
    select.onchange = () => {
      machineChosen(machines);
      canvas.focus();
    };
    $("snapshot").onchange = e => {
      if (e.target.files[0]) openSnapshot(e.target.files[0]);
      e.target.value = "";
    };
    $("switches").onkeydown = e => {
      if (e.key != "Enter") return;
      $("restart").click();
    };
    $("restart").onclick = () => {
      if (session) startSession(session.source);
      canvas.focus();
    };
    $("compare").onchange = e => {
      if (e.target.files[0]) compareWith(e.target.files[0]);
      e.target.value = "";
    };
    $("report").onclick = () => saveOneShot("--report", "-report.txt", "text/plain");
    $("json").onclick = () => saveOneShot("--json", ".json", "application/json");
    wireKeys();
    wireDrop();
    const params = new URLSearchParams(location.search);
    if (params.get("switches")) $("switches").value = params.get("switches");
    const asked = params.get("machine");
    const name = asked || machines[0].name;
    const known = machines.find(m => m.name == name);
    if (known) {
      select.value = name;
      $("description").textContent = known.description;
    }
    // An unknown name gets quarn's own answer.
    startSession({machine: name});
    canvas.focus();
  }

  start().catch(e => {
    showMessage("The page could not start the program: " + e);
    throw e;
  });
})();
