// The page around the game: lays the canvas out in portrait (any shape from 9:16
// to 9:21, inside the safe area), shows the loading bar while the game's code and
// assets arrive, keeps the saves in IndexedDB (one tab playing at a time), and
// says clearly when the browser cannot run the game. `blastline.report()` gives
// the running game's report. Once the game runs, a service worker keeps this
// version for playing offline.
'use strict';
(function () {
  // The game's files, named by their content (tools/web_dist writes the names and sizes in).
  const FILES = {
    js: '@BLASTLINE_JS@',
    wasm: '@BLASTLINE_WASM@', wasmBytes: Number('@BLASTLINE_WASM_BYTES@'),
    data: '@BLASTLINE_DATA@', dataBytes: Number('@BLASTLINE_DATA_BYTES@'),
  };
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
    times: {},             // ms from the page's start: code compiled, data unpacked, game started, first frame
    error: null,
    report() {
      if (!window.Module || !Module.calledRun) return null;
      return JSON.parse(Module.ccall('blastline_report', 'string', [], []));
    },
  });

  const mark = (what) => { blastline.times[what] = Math.round(performance.now() - started); };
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

  // The loading bar: the code's bytes and the assets' bytes together (as unpacked:
  // what arrives may be compressed, and its length is not what the reader counts).
  const progress = { code: [0, FILES.wasmBytes], data: [0, FILES.dataBytes] };
  function showProgress() {
    const done = progress.code[0] + progress.data[0];
    const total = Math.max(1, progress.code[1] + progress.data[1]);
    fill.style.width = Math.min(100, (100 * done) / total).toFixed(1) + '%';
  }
  // A response whose body counts into `slot` as it is read.
  function counted(response, slot) {
    if (!response.ok) throw new Error(response.url + ': HTTP ' + response.status);
    const reader = response.body.getReader();
    const body = new ReadableStream({
      async pull(controller) {
        const { done, value } = await reader.read();
        if (done) { controller.close(); return; }
        slot[0] += value.length;
        slot[1] = Math.max(slot[1], slot[0]);
        showProgress();
        controller.enqueue(value);
      },
    });
    return new Response(body, { headers: { 'Content-Type': response.headers.get('Content-Type') || '' } });
  }
  // Both requests go out now, while the page checks the browser (index.html has
  // already asked for them: these take the preloaded answers).
  const wasmResponse = fetch(FILES.wasm).then((r) => counted(r, progress.code));
  const dataBytes = fetch(FILES.data).then((r) => counted(r, progress.data).arrayBuffer());
  wasmResponse.catch(() => {});
  dataBytes.catch(() => {});

  // A phone (a coarse pointer, a small screen) held sideways would show the game as a
  // thin column with tiny letters: it shows the turn-upright screen instead, with the
  // game waiting under it (silent, and paused where a level was being played).
  // Tablets and desktops keep the portrait game in the middle.
  const turn = document.getElementById('turn');
  const coarse = window.matchMedia('(pointer: coarse)');
  const sideways = () => coarse.matches && innerWidth > innerHeight && Math.min(innerWidth, innerHeight) < 600;
  blastline.covered = false;
  let toldCovered = false;  // what the game was last told
  function coverIfSideways() {
    const covered = sideways();
    blastline.covered = covered;
    turn.classList.toggle('shown', covered);
    // The game hears it once it runs (onFirstFrame asks again).
    if (!(window.Module && Module.calledRun) || covered === toldCovered) return;
    toldCovered = covered;
    Module.ccall('blastline_set_covered', null, ['number'], [covered ? 1 : 0]);
  }
  window.addEventListener('resize', coverIfSideways);
  window.addEventListener('orientationchange', coverIfSideways);
  if (coarse.addEventListener) coarse.addEventListener('change', coverIfSideways);
  coverIfSideways();

  if (!document.createElement('canvas').getContext('webgl2')) {
    fail('Blastline needs WebGL 2, which this browser does not offer or has turned off. ' +
         'Open the page in a current Chrome, Firefox, Safari or Edge.');
    return;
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
    // (Not while the game waits under the turn-upright screen: it has stopped its sound.)
    if (blastline.covered) return;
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
    keepSavesOnceProgress();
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
  // ?scale=0.5: the 3D scene at a fixed share of the screen's pixels (else chosen and adapted).
  const scale = Number(query.get('scale'));
  if (query.has('scale') && scale >= 0.1 && scale <= 1) args.push('--render-scale', String(scale));
  for (const flag of ['mute', 'autoplay']) if (query.has(flag)) args.push('--' + flag);

  window.Module = {
    canvas,
    arguments: args,
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    // The code compiles while it downloads.
    instantiateWasm(imports, done) {
      wasmResponse
        .then((r) => {
          if (WebAssembly.instantiateStreaming && r.headers.get('Content-Type') === 'application/wasm') {
            return WebAssembly.instantiateStreaming(r, imports);
          }
          return r.arrayBuffer().then((bytes) => WebAssembly.instantiate(bytes, imports));
        })
        .then((r) => { mark('code'); done(r.instance, r.module); })
        .catch((e) => fail('The game could not be loaded (' + e.message + '). Check the connection and reload.'));
      return {};
    },
    preRun: [() => {
      // The assets and fonts, unpacked at the paths the game reads: a 32-bit length,
      // a JSON table of [path, bytes], then the files one after another.
      addRunDependency('blastline-data');
      dataBytes.then((buffer) => {
        const bytes = new Uint8Array(buffer);
        const tableLength = new DataView(buffer).getUint32(0, true);
        const table = JSON.parse(new TextDecoder().decode(bytes.subarray(4, 4 + tableLength)));
        let at = 4 + tableLength;
        for (const [path, size] of table) {
          const cut = path.lastIndexOf('/');
          FS.mkdirTree('/' + path.slice(0, cut));
          FS.writeFile('/' + path, bytes.subarray(at, at + size));
          at += size;
        }
        mark('data');
        removeRunDependency('blastline-data');
      }).catch((e) => fail('The game could not be loaded (' + e.message + '). Check the connection and reload.'));
      FS.mkdir('/blastline');
      FS.mount(IDBFS, {}, '/blastline');
      addRunDependency('blastline-saves');
      FS.syncfs(true, (err) => {
        if (err) console.warn('saves: could not read the stored data; starting fresh', err);
        removeRunDependency('blastline-saves');
      });
    }],
    blastlineSync: syncSaves,
    onRuntimeInitialized() { mark('start'); },
    onFirstFrame() {
      mark('firstFrame');
      blastline.firstFrameMs = performance.now() - started;
      blastline.ready = true;
      overlay.style.display = 'none';
      canvas.focus();
      keepForOffline();

      coverIfSideways();
    },
    onGameQuit() { fail('The game has stopped. Reload the page to play again.'); },
    onAbort(what) { fail('The game stopped with an error (' + what + '). Reload the page to try again.'); },
  };

  // Offline: once the game runs (so that it never competes with the first
  // download), a service worker keeps this version's files. Browsers allow one
  // only on a secure origin: https, or this machine's own address.
  blastline.offline = 'none';
  function keepForOffline() {
    if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
    blastline.offline = 'installing';
    navigator.serviceWorker.register('sw.js')
      .then(() => navigator.serviceWorker.ready)
      .then(() => { blastline.offline = 'ready'; })
      .catch((e) => { blastline.offline = 'failed'; console.warn('offline: no service worker', e); });
  }

  // Browsers may clear a site's storage when space runs short, unless asked to keep
  // it: asked once the player has something to lose (coins or a level past the first).
  blastline.persisted = null;
  let persistAsked = false;
  function keepSavesOnceProgress() {
    if (persistAsked || !navigator.storage || !navigator.storage.persist) return;
    const r = blastline.report();
    if (!r || !((r.coins || 0) > 0 || (r.buildIndex || 0) > 0)) return;
    persistAsked = true;
    navigator.storage.persist().then((kept) => { blastline.persisted = kept; }, () => { blastline.persisted = false; });
  }

  // The whole screen on the first tap, where the browser allows it (not once
  // installed: the home-screen game has it already).
  function fullscreenOnFirstTap() {
    for (const type of ['touchend', 'click']) document.removeEventListener(type, fullscreenOnFirstTap, true);
    const root = document.documentElement;
    const standalone = window.matchMedia && window.matchMedia('(display-mode: standalone)').matches;
    if (standalone || document.fullscreenElement || !document.fullscreenEnabled || !root.requestFullscreen) return;
    root.requestFullscreen({ navigationUI: 'hide' }).catch(() => {});
  }
  for (const type of ['touchend', 'click']) document.addEventListener(type, fullscreenOnFirstTap, true);

  const script = document.createElement('script');
  script.src = FILES.js;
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
    // A closing tab says it is gone and answers no more: a waiting tab that asks
    // again while this one is still being torn down must not hear it is here.
    let leaving = false;
    channel.onmessage = (e) => {
      if (e.data === 'who' && running && !leaving) channel.postMessage('here');
      else if (e.data === 'here' && !running) answered = true;
      else if (e.data === 'gone' && !running) ask();
    };
    window.addEventListener('pagehide', () => { if (running) { leaving = true; channel.postMessage('gone'); } });
    window.addEventListener('pageshow', (e) => { if (e.persisted) leaving = false; });
    ask();
  }
})();
