// The page around the game: lays the canvas out in portrait (any shape from 9:16
// to 9:21, inside the safe area), shows the loading bar while the game's code and
// assets arrive, keeps the saves in IndexedDB (one tab playing at a time), and
// says clearly when the browser cannot run the game. `blastline.report()` gives
// the running game's report.
'use strict';
(function () {
  const stage = document.getElementById('stage');
  const canvas = document.getElementById('canvas');
  const overlay = document.getElementById('overlay');
  const fill = document.getElementById('fill');
  const message = document.getElementById('message');
  const started = performance.now();

  const blastline = (window.blastline = {
    ready: false,          // the first frame is drawn
    elsewhere: false,      // waiting: the game is open in another tab
    firstFrameMs: null,    // from the page's start to the first drawn frame
    error: null,
    report() {
      if (!window.Module || !Module.calledRun) return null;
      return JSON.parse(Module.ccall('blastline_report', 'string', [], []));
    },
  });

  function fail(text) {
    blastline.error = text;
    overlay.classList.add('error');
    overlay.style.display = 'flex';
    message.textContent = text;
  }

  // Portrait: as tall as the safe area allows, between 9:16 (wider screens get
  // bars at the sides) and 9:21 (taller ones get bars above and below).
  function layout() {
    const w = stage.clientWidth, h = stage.clientHeight;
    let cw = w, ch = h;
    if (cw / ch > 9 / 16) cw = Math.floor((ch * 9) / 16);
    if (cw / ch < 9 / 21) ch = Math.floor((cw * 21) / 9);
    canvas.style.width = cw + 'px';
    canvas.style.height = ch + 'px';
  }
  window.addEventListener('resize', layout);
  window.addEventListener('orientationchange', layout);
  layout();

  if (!document.createElement('canvas').getContext('webgl2')) {
    fail('Blastline needs WebGL 2, which this browser does not offer or has turned off. ' +
         'Open the page in a current Chrome, Firefox, Safari or Edge.');
    return;
  }

  // The loading bar: the code's bytes and the assets' bytes together.
  const progress = { code: [0, 0], data: [0, 0] };
  function showProgress() {
    const done = progress.code[0] + progress.data[0];
    const total = Math.max(1, progress.code[1] + progress.data[1]);
    fill.style.width = Math.min(100, (100 * done) / total).toFixed(1) + '%';
  }
  async function fetchWithProgress(url, slot) {
    const response = await fetch(url);
    if (!response.ok) throw new Error(url + ': HTTP ' + response.status);
    slot[1] = Number(response.headers.get('content-length')) || 0;
    const reader = response.body.getReader();
    const chunks = [];
    let got = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      chunks.push(value);
      got += value.length;
      slot[0] = got;
      slot[1] = Math.max(slot[1], got);
      showProgress();
    }
    const bytes = new Uint8Array(got);
    let at = 0;
    for (const c of chunks) { bytes.set(c, at); at += c.length; }
    return bytes;
  }

  // Sound: browsers start audio suspended until a gesture, and a touch's start is
  // not one; the game's audio contexts are resumed on the first touch's end, click
  // or key.
  const audioContexts = [];
  const BaseAudioContext = window.AudioContext || window.webkitAudioContext;
  if (BaseAudioContext) {
    class TrackedAudioContext extends BaseAudioContext {
      constructor(...args) {
        super(...args);
        audioContexts.push(this);
      }
    }
    window.AudioContext = TrackedAudioContext;
    if (window.webkitAudioContext) window.webkitAudioContext = TrackedAudioContext;
  }
  function unlockAudio() {
    for (const c of audioContexts) if (c.state === 'suspended') c.resume().catch(() => {});
  }
  for (const type of ['touchend', 'pointerup', 'mousedown', 'keydown']) {
    document.addEventListener(type, unlockAudio, { capture: true, passive: true });
  }
  blastline.audioState = () => (audioContexts.length ? audioContexts[0].state : 'none');

  // Saves: the game's data folder lives in IndexedDB. It is read before the game
  // starts; after each write (and when the page is hidden) the game asks for a
  // copy back, one at a time, with one more after it if writes came meanwhile.
  let syncing = false, again = false;
  function syncSaves() {
    if (syncing) { again = true; return; }
    syncing = true;
    FS.syncfs(false, (err) => {
      syncing = false;
      if (err) console.warn('saves: could not store the game\'s data', err);
      if (again) { again = false; syncSaves(); }
    });
  }
  // True once everything the game wrote so far is in IndexedDB (nothing copying, nothing waiting).
  blastline.savesStored = () => !syncing && !again;

  // Options from the address: ?level=3&seed=5&mute&autoplay
  const query = new URLSearchParams(location.search);
  const args = [];
  for (const key of ['level', 'seed']) {
    if (query.has(key) && /^\d+$/.test(query.get(key))) args.push('--' + key, query.get(key));
  }
  for (const flag of ['mute', 'autoplay']) if (query.has(flag)) args.push('--' + flag);

  window.Module = {
    canvas,
    arguments: args,
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    setStatus(text) {
      const m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text || '');
      if (m) { progress.data = [Number(m[1]), Number(m[2])]; showProgress(); }
    },
    instantiateWasm(imports, done) {
      fetchWithProgress('blastline.wasm', progress.code)
        .then((bytes) => WebAssembly.instantiate(bytes, imports))
        .then((r) => done(r.instance, r.module))
        .catch((e) => fail('The game could not be loaded (' + e.message + '). Check the connection and reload.'));
      return {};
    },
    preRun: [() => {
      FS.mkdir('/blastline');
      FS.mount(IDBFS, {}, '/blastline');
      addRunDependency('blastline-saves');
      FS.syncfs(true, (err) => {
        if (err) console.warn('saves: could not read the stored data; starting fresh', err);
        removeRunDependency('blastline-saves');
      });
    }],
    blastlineSync: syncSaves,
    onFirstFrame() {
      blastline.firstFrameMs = performance.now() - started;
      blastline.ready = true;
      overlay.style.display = 'none';
      canvas.focus();
    },
    onGameQuit() { fail('The game has stopped. Reload the page to play again.'); },
    onAbort(what) { fail('The game stopped with an error (' + what + '). Reload the page to try again.'); },
  };

  const script = document.createElement('script');
  script.src = 'blastline.js';
  script.onerror = () => fail('The game could not be loaded. Check the connection and reload.');
  oneTabOnly(() => document.body.appendChild(script));

  // One game per browser: two tabs would each copy their own saves over the
  // other's in IndexedDB. A second tab says so and waits; once the first one is
  // closed it starts by itself (and reads what the first one stored).
  function oneTabOnly(start) {
    const elsewhere = (waiting) => {
      blastline.elsewhere = waiting;
      message.textContent = waiting
        ? 'Blastline is already open in another tab or window. Play on there, or close it: ' +
          'the game starts here by itself once it is closed.'
        : 'Loading…';
    };
    const held = () => new Promise(() => {});  // the lock goes with the page
    if (navigator.locks) {
      navigator.locks.request('blastline-game', { ifAvailable: true }, (lock) => {
        if (lock) { start(); return held(); }
        elsewhere(true);
        navigator.locks.request('blastline-game', () => { elsewhere(false); start(); return held(); });
        return null;
      });
      return;
    }
    // No Web Locks outside a secure context (a phone on the local network): the
    // tabs ask each other on a channel instead.
    if (!window.BroadcastChannel) { start(); return; }
    const channel = new BroadcastChannel('blastline-game');
    let running = false, answered = false;
    const ask = () => {
      answered = false;
      channel.postMessage('who');
      setTimeout(() => {
        if (answered) { elsewhere(true); return; }
        running = true;
        elsewhere(false);
        start();
      }, 300);
    };
    channel.onmessage = (e) => {
      if (e.data === 'who' && running) channel.postMessage('here');
      else if (e.data === 'here' && !running) answered = true;
      else if (e.data === 'gone' && !running) ask();
    };
    window.addEventListener('pagehide', () => { if (running) channel.postMessage('gone'); });
    ask();
  }
})();
