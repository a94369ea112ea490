// The page around the game, linked in front of the game's JavaScript (--pre-js): the command
// line, the saved progress on IndexedDB, a hidden page pausing the game, sound on the first
// touch, the back gesture, full screen and the offline copy. window.dsWeb is what the page and
// its tests can read.
var dsWeb = { flushes: 0, flushMs: 0, storageError: null, persisted: null, ended: false };
window['dsWeb'] = dsWeb;

// The command line: the data folder inside the page's file system, then what the address adds
// (?args=--bot or ?args=--scene,3 for instance).
(function () {
  var extra = new URLSearchParams(location.search).get('args');
  Module['arguments'] = ['--data-dir', '/save']
    .concat(extra ? extra.split(',').filter(function (a) { return a.length > 0; }) : []);
})();

// --- Saved progress ---------------------------------------------------------------------------
// The data folder /save lives in memory and is copied to IndexedDB: read back before main()
// opens the stores, and written out after every frame that changed it, with the game held
// until the browser has stored the copy, so no frame runs on a commit the browser could lose.
var dsSavedStamp = '';
var dsFlushing = false;

function dsSaveStamp() {
  // Names, sizes and change times of the data folder's files: any commit changes one of them.
  var out = [];
  FS.readdir('/save').sort().forEach(function (name) {
    if (name === '.' || name === '..') return;
    var st = FS.stat('/save/' + name);
    out.push(name + ':' + st.size + ':' + st.mtime.getTime());
  });
  return out.join('|');
}

Module['preRun'] = [].concat(Module['preRun'] || [], function () {
  FS.mkdir('/save');
  FS.mount(IDBFS, {}, '/save');
  addRunDependency('dropshaft-saves');
  FS.syncfs(true, function (err) {
    if (err) {
      dsWeb.storageError = String(err);
      console.warn('dropshaft: the saved progress could not be read from this browser: ' + err);
    }
    dsSavedStamp = dsSaveStamp();
    // The tests put files into the page's file system here (a replay script, for one).
    if (window['dsWebBeforeStart']) window['dsWebBeforeStart'](FS);
    removeRunDependency('dropshaft-saves');
  });
  if (navigator.storage && navigator.storage.persist) {
    // Ask the browser not to evict the progress under storage pressure.
    navigator.storage.persist().then(function (granted) { dsWeb.persisted = granted; },
                                     function () { dsWeb.persisted = false; });
  }
});

Module['dsAfterFrame'] = function () {
  if (dsWeb.sceneChanged) dsWeb.sceneChanged();
  if (dsFlushing) return;
  var stamp = dsSaveStamp();
  if (stamp === dsSavedStamp) return;
  dsFlushing = true;
  if (!dsWeb.ended) Browser.mainLoop.pause();
  var t0 = performance.now();
  FS.syncfs(false, function (err) {
    dsFlushing = false;
    // Taken as done even when it failed, so that a browser refusing storage does not stop
    // the game: the next commit tries again.
    dsSavedStamp = stamp;
    if (err) {
      dsWeb.storageError = String(err);
      console.warn('dropshaft: the progress could not be stored in this browser: ' + err);
    } else {
      dsWeb.flushes++;
    }
    dsWeb.flushMs = Math.max(dsWeb.flushMs, performance.now() - t0);
    if (!dsWeb.ended) Browser.mainLoop.resume();
  });
};

// IndexedDB writes as strict as the browser offers: on disk when the transaction completes.
(function () {
  if (typeof IDBDatabase === 'undefined') return;
  var open = IDBDatabase.prototype.transaction;
  IDBDatabase.prototype.transaction = function (stores, mode, options) {
    if (mode === 'readwrite' && options === undefined) return open.call(this, stores, mode, { durability: 'strict' });
    return open.apply(this, arguments);
  };
})();

// The player quit from the menu: the page says so, and a tap starts the game again.
Module['dsEnded'] = function () {
  dsWeb.ended = true;
  var ended = document.getElementById('ended');
  if (!ended) return;
  ended.style.display = 'flex';
  ended.addEventListener('click', function () { location.reload(); });
};

// --- The page's life ----------------------------------------------------------------------------
Module['onRuntimeInitialized'] = function () {
  var loading = document.getElementById('loading');
  if (loading) loading.remove();
};

// A hidden page (another tab or app, the screen off) pauses the game and its sound, as losing
// focus does in a window; the frames stop anyway while it is hidden.
document.addEventListener('visibilitychange', function () {
  if (!runtimeInitialized || dsWeb.ended) return;
  Module['_dropshaft_page_hidden'](document.visibilityState === 'hidden' ? 1 : 0);
});

// Browsers start Web Audio suspended until the player touches the page, and count the end of a
// touch (not its start) as that permission: resume the game's audio on each until it runs.
function dsResumeAudio() {
  try {
    var ctx = AL.currentCtx && AL.currentCtx.audioCtx;
    if (ctx && ctx.state === 'suspended' && document.visibilityState === 'visible') ctx.resume();
  } catch (e) { /* no audio context yet */ }
}
['touchend', 'pointerup', 'mouseup', 'keydown'].forEach(function (type) {
  window.addEventListener(type, dsResumeAudio, true);
});
dsWeb.audioState = function () {
  return typeof AL !== 'undefined' && AL.currentCtx ? AL.currentCtx.audioCtx.state : 'none';
};

// The back gesture (or key) of a phone is the game's Escape. The page keeps one history entry
// of its own in hand; going back from it presses Escape instead of leaving the page. Browsers
// skip entries a page adds without the player's touch, so it is added on a touch, and again on
// the next touch after each use.
(function () {
  if (!window.history || !history.pushState) return;
  var armed = false;
  function arm() {
    if (armed) return;
    armed = true;
    history.pushState({ dropshaft: 'back' }, '');
  }
  ['touchend', 'pointerup', 'keydown'].forEach(function (type) { window.addEventListener(type, arm, true); });
  window.addEventListener('popstate', function () {
    if (!armed) return;
    armed = false;
    ['keydown', 'keyup'].forEach(function (type) {
      window.dispatchEvent(new KeyboardEvent(type, { key: 'Escape', code: 'Escape', keyCode: 27, bubbles: true }));
    });
  });
})();

// Full screen: offered by a button on the menu while the page is not full screen and not
// installed as an app. Only on the menu: in a level the button would cover the pause button,
// and over an advert its close button, both at the top right.
(function () {
  var button = document.getElementById('fullscreen');
  var root = document.documentElement;
  var request = root.requestFullscreen || root.webkitRequestFullscreen;
  if (!button || !request) return;
  var standalone = window.matchMedia && matchMedia('(display-mode: fullscreen), (display-mode: standalone)').matches;
  function update() {
    var full = document.fullscreenElement || document.webkitFullscreenElement;
    var onMenu = runtimeInitialized && Module['_dropshaft_scene']() === 0;
    button.classList.toggle('offered', !full && !standalone && onMenu);
  }
  var lastScene = null;
  dsWeb.sceneChanged = function () {
    var now = Module['_dropshaft_scene']();
    if (now !== lastScene) { lastScene = now; update(); }
  };
  button.addEventListener('click', function () {
    Promise.resolve(request.call(root, { navigationUI: 'hide' })).then(function () {
      if (screen.orientation && screen.orientation.lock) return screen.orientation.lock('portrait').catch(function () {});
    }).catch(function (e) { console.warn('dropshaft: no full screen: ' + e); });
  });
  dsWeb.fullscreenOffered = function () { return button.classList.contains('offered') && !!button.offsetWidth; };
  document.addEventListener('fullscreenchange', update);
  document.addEventListener('webkitfullscreenchange', update);
  update();
})();

// The offline copy: a service worker that keeps every file of the page.
if ('serviceWorker' in navigator && location.protocol !== 'file:') {
  window.addEventListener('load', function () {
    navigator.serviceWorker.register('sw.js').then(function (reg) { dsWeb.serviceWorker = reg.scope; },
      function (e) { console.warn('dropshaft: no offline copy: ' + e); });
  });
}

// Frames run, for the tests and for a player's bug report.
dsWeb.frames = function () { return typeof Browser !== 'undefined' ? Browser.mainLoop.currentFrameNumber : -1; };
dsWeb.FS = function () { return FS; };
dsWeb.gameFrames = function () { return runtimeInitialized ? Module['_dropshaft_frames']() : -1; };
dsWeb.scene = function () { return runtimeInitialized ? Module['_dropshaft_scene']() : -1; };
dsWeb.saved = function (key) { return runtimeInitialized ? Module['ccall']('dropshaft_saved', 'number', ['string'], [key]) : -1; };

// What the game says of itself, for the tests: the run (the ball, gameOver) and the advert on
// screen, with screen points turned into the page's CSS pixels; and where a finger reaches a
// button of that name (null while it is hidden or covered).
function dsToPage(at, screen) {
  var r = Module['canvas'].getBoundingClientRect();
  return { x: r.left + at[0] / screen[0] * r.width, y: r.top + (screen[1] - at[1]) / screen[1] * r.height };
}
dsWeb.state = function () {
  if (!runtimeInitialized) return null;
  var s = JSON.parse(Module['ccall']('dropshaft_state', 'string', [], []));
  if (s.advert && s.advert.close) s.advert.close = dsToPage(s.advert.close, s.screen);
  return s;
};
dsWeb.tapPoint = function (name) {
  if (!runtimeInitialized) return null;
  var at = JSON.parse(Module['ccall']('dropshaft_tap_point', 'string', ['string'], [name]));
  return at ? dsToPage(at, dsWeb.state().screen) : null;
};
