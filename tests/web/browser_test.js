// The web build played in Debian's chromium as a phone (390x844 CSS pixels at a device pixel
// ratio of 3, touch), the way a new player meets it: served over http on 127.0.0.1, the menu,
// full screen, a tap on Play, the back gesture pausing a level and Resume, steering by the
// ball's place, a hidden page, a death and the revive by the rewarded video, the built-in player
// winning level 1, the progress after a reload and after a browser restart, the offline copy, the game's own
// frame rate on a display that runs faster, the page's download size, and the recorded replays
// reaching the state hashes the native build reaches.
//
// usage: node tests/web/browser_test.js BUILD_DIR   (BUILD_DIR/site is the page; scripts/web test)
// With DS_NATIVE_APP naming a native dropshaft, bot runs are compared with it too.
// Screenshots and the page's log go to BUILD_DIR/browser-test/.
'use strict';
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const puppeteer = require('puppeteer-core');

const buildDir = path.resolve(process.argv[2] || 'build/web');
const site = path.join(buildDir, 'site');
const out = path.join(buildDir, 'browser-test');
const repo = path.resolve(__dirname, '..', '..');
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const PHONE = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true, isLandscape: false };
const DOWNLOAD_BUDGET = 5 * 1024 * 1024;

const log = [];
const failures = [];
function check(ok, what, detail) {
  const line = `${ok ? 'ok  ' : 'FAIL'} ${what}${detail !== undefined ? ': ' + detail : ''}`;
  console.log(line);
  if (!ok) failures.push(line);
  return ok;
}

// --- a static server, as any would serve the folder ------------------------------------------
const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.json': 'application/json',
                '.webmanifest': 'application/manifest+json', '.png': 'image/png', '.data': 'application/octet-stream' };
function serve() {
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://x');
    let file = path.join(site, decodeURIComponent(url.pathname));
    if (!file.startsWith(site)) { res.writeHead(403); res.end(); return; }
    if (url.pathname.endsWith('/')) file = path.join(file, 'index.html');
    fs.readFile(file, (err, body) => {
      if (err) { res.writeHead(404); res.end(); return; }
      res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream' });
      res.end(body);
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// --- the browser ------------------------------------------------------------------------------
const chromium = process.env.DS_CHROMIUM || '/usr/bin/chromium';
function launch(profile, extra = []) {
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', '--enable-unsafe-swiftshader',
                // As on a phone: sound waits for the player's first touch.
                '--autoplay-policy=user-gesture-required', ...extra];
  // Chromium's sandbox cannot run as root; nobody else needs it turned off.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({ executablePath: chromium, headless: 'new', userDataDir: profile, args, protocolTimeout: 300000 });
}

// As a phone's browser does, Web Audio stays suspended until the player's first touch has
// ended (a touch's start does not count); headless chromium would let it run at once.
function phoneAudioPolicy() {
  const Original = window.AudioContext;
  if (!Original) return;
  function PhoneAudioContext(...args) {
    const ctx = new Original(...args);
    ctx.suspend();
    const resume = ctx.resume.bind(ctx);
    ctx.resume = () => (navigator.userActivation.hasBeenActive ? resume()
      : Promise.reject(new DOMException('a touch must come first', 'NotAllowedError')));
    return ctx;
  }
  PhoneAudioContext.prototype = Original.prototype;
  window.AudioContext = PhoneAudioContext;
  window.webkitAudioContext = PhoneAudioContext;
}

async function open(browser, url, tag) {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(phoneAudioPolicy);
  page.on('console', (m) => log.push(`[${tag}] ${m.type()}: ${m.text()}`));
  page.on('pageerror', (e) => log.push(`[${tag}] pageerror: ${e.message}`));
  await page.emulate({ viewport: PHONE,
    userAgent: 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/156.0 Mobile Safari/537.36' });
  await page.goto(url, { waitUntil: 'load' });
  return page;
}

async function until(page, fn, arg, ms, what) {
  const t0 = Date.now();
  for (;;) {
    const v = await page.evaluate(fn, arg).catch(() => undefined);
    if (v) return v;
    if (Date.now() - t0 > ms) throw new Error(`timed out after ${ms} ms waiting for ${what}`);
    await sleep(100);
  }
}
const gameFrames = (page) => page.evaluate(() => (window.dsWeb && dsWeb.gameFrames ? dsWeb.gameFrames() : -1));
const scene = (page) => page.evaluate(() => (window.dsWeb && dsWeb.scene ? dsWeb.scene() : -1));
const saved = (page, key) => page.evaluate((k) => dsWeb.saved(k), key);
const state = (page) => page.evaluate(() => dsWeb.state());
const tapPoint = (page, name) => page.evaluate((n) => dsWeb.tapPoint(n), name);
const ballAt = (page) => page.evaluate(() => { const b = dsWeb.state().ball; return b ? { x: b.x, y: b.y } : null; });
const fmt = (b) => (b ? `(${b.x.toFixed(2)}, ${b.y.toFixed(2)})` : 'none');
// Whether the level's time runs: the ball goes more than 0.05 from where it was within half a
// second of game frames (30). Watched on every animation frame, in the page: a ball that falls
// and bounces back up is back near its place after a bounce, so two snapshots could miss it.
async function ballMoves(page) {
  return page.evaluate(() => new Promise((resolve) => {
    const at = () => { const b = dsWeb.state().ball; return b ? { x: b.x, y: b.y } : null; };
    const from = at();
    const end = dsWeb.gameFrames() + 30;
    const t0 = performance.now();
    let far = from, farthest = 0;
    const look = () => {
      const b = at();
      const d = from && b ? Math.abs(b.x - from.x) + Math.abs(b.y - from.y) : 0;
      if (d > farthest) { farthest = d; far = b; }
      if (farthest > 0.05 || dsWeb.gameFrames() >= end || performance.now() - t0 > 10000) {
        resolve({ moved: farthest > 0.05, from, to: far, frames: dsWeb.gameFrames() - end + 30 });
      } else {
        requestAnimationFrame(look);
      }
    };
    requestAnimationFrame(look);
  }));
}
const waitFrames = (page, n, ms = 60000) =>
  until(page, (k) => window.dsWeb && dsWeb.gameFrames && dsWeb.gameFrames() >= k, n, ms, `${n} game frames`);

// Colour statistics of a screenshot, read back through a 2D canvas of a blank page.
async function pictureStats(browser, png) {
  const page = await browser.newPage();
  const stats = await page.evaluate(async (b64) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + b64;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width; c.height = img.height;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const d = g.getImageData(0, 0, c.width, c.height).data;
    const colours = new Set();
    let sum = 0, sum2 = 0, n = 0;
    for (let i = 0; i < d.length; i += 4 * 7) {
      const v = d[i] * 0.3 + d[i + 1] * 0.59 + d[i + 2] * 0.11;
      sum += v; sum2 += v * v; n++;
      colours.add((d[i] >> 3) << 10 | (d[i + 1] >> 3) << 5 | (d[i + 2] >> 3));
    }
    const mean = sum / n;
    return { width: c.width, height: c.height, colours: colours.size, stddev: Math.sqrt(sum2 / n - mean * mean) };
  }, png.toString('base64'));
  await page.close();
  return stats;
}

// The share of pixels that differ between two screenshots of the same size (0..1).
async function pictureDiff(browser, a, b) {
  const page = await browser.newPage();
  const share = await page.evaluate(async (x, y) => {
    async function pixels(b64) {
      const img = new Image();
      img.src = 'data:image/png;base64,' + b64;
      await img.decode();
      const c = document.createElement('canvas');
      c.width = img.width; c.height = img.height;
      const g = c.getContext('2d');
      g.drawImage(img, 0, 0);
      return g.getImageData(0, 0, c.width, c.height).data;
    }
    const p = await pixels(x), q = await pixels(y);
    let differ = 0, n = 0;
    for (let i = 0; i < p.length; i += 4 * 5) {
      n++;
      if (Math.abs(p[i] - q[i]) + Math.abs(p[i + 1] - q[i + 1]) + Math.abs(p[i + 2] - q[i + 2]) > 48) differ++;
    }
    return differ / n;
  }, a.toString('base64'), b.toString('base64'));
  await page.close();
  return share;
}

async function shot(page, name) {
  const png = await page.screenshot({ path: path.join(out, name + '.png') });
  return png;
}

// The game's rate and the display's over a few seconds.
async function rates(page, ms) {
  const a = await page.evaluate(() => [dsWeb.gameFrames(), dsWeb.frames(), performance.now()]);
  await sleep(ms);
  const b = await page.evaluate(() => [dsWeb.gameFrames(), dsWeb.frames(), performance.now()]);
  const s = (b[2] - a[2]) / 1000;
  return { game: (b[0] - a[0]) / s, display: (b[1] - a[1]) / s };
}

// --- the checks -------------------------------------------------------------------------------
async function downloadSize() {
  let total = 0;
  const parts = [];
  for (const f of fs.readdirSync(site)) {
    const gz = zlib.gzipSync(fs.readFileSync(path.join(site, f)), { level: 9 }).length;
    total += gz;
    parts.push(`${f} ${(gz / 1048576).toFixed(2)}`);
  }
  check(total <= DOWNLOAD_BUDGET, 'the whole download gzipped is at most 5 MB',
        `${(total / 1048576).toFixed(2)} MB (${parts.join(', ')})`);
}

async function newPlayer(base, profile) {
  const browser = await launch(profile);
  let page = await open(browser, base, 'menu');
  await waitFrames(page, 60);

  // The canvas fills the screen at the device's pixel ratio.
  const layout = await page.evaluate(() => {
    const c = document.getElementById('canvas');
    const r = c.getBoundingClientRect();
    return { backing: [c.width, c.height], css: [r.width, r.height], dpr: devicePixelRatio };
  });
  check(layout.css[0] === PHONE.width && layout.css[1] === PHONE.height &&
        layout.backing[0] === PHONE.width * 3 && layout.backing[1] === PHONE.height * 3,
        'the canvas fills the phone screen at its pixel ratio', JSON.stringify(layout));

  const menuPng = await shot(page, 'menu');
  const menu = await pictureStats(browser, menuPng);
  check(menu.colours > 50 && menu.stddev > 10, 'the menu draws (not a flat picture)', JSON.stringify(menu));
  check(await scene(page) === 0, 'the page opens on the menu');
  const audioBefore = await page.evaluate(() => dsWeb.audioState());

  // The back gesture (history back) is the game's Escape: it closes the workshop.
  await page.touchscreen.tap(PHONE.width / 2, PHONE.height * 0.675);  // Workshop
  await sleep(1500);
  const audioAfter = await page.evaluate(() => dsWeb.audioState());
  check(audioBefore === 'suspended' && audioAfter === 'running', 'the sound starts on the first touch',
        `${audioBefore} -> ${audioAfter}`);
  const workshop = await shot(page, 'workshop');
  await page.goBack();
  await sleep(1500);
  const back = await shot(page, 'workshop-back');
  const menuDiff = await pictureDiff(browser, back, menuPng);
  const workshopDiff = await pictureDiff(browser, workshop, menuPng);
  check(workshopDiff > 0.2 && menuDiff < 0.05 && page.url() === base,
        'the back gesture closes the workshop, back on the menu, still on the page',
        `workshop differs from the menu by ${(workshopDiff * 100).toFixed(1)}%, after back ${(menuDiff * 100).toFixed(1)}%, at ${page.url()}`);

  check(await page.evaluate(() => dsWeb.fullscreenOffered()), 'the menu offers full screen');
  const button = await (await page.$('#fullscreen')).boundingBox();
  await page.touchscreen.tap(button.x + button.width / 2, button.y + button.height / 2);
  await sleep(1000);
  const full = await page.evaluate(() => [!!document.fullscreenElement, dsWeb.fullscreenOffered(), dsWeb.gameFrames()]);
  await sleep(500);
  check(full[0] && !full[1] && await gameFrames(page) > full[2], 'its button goes full screen and the game plays on',
        `full screen ${full[0]}, button still offered ${full[1]}`);

  // A tap on Play (the middle of the screen) opens level 1.
  await page.touchscreen.tap(PHONE.width / 2, PHONE.height / 2);
  await until(page, () => dsWeb.scene() === 1, null, 15000, 'level 1').catch(() => {});
  check(await scene(page) === 1, 'a tap on Play opens level 1');

  // The back gesture in a level opens the pause panel, Resume on screen and within reach of a
  // finger; a tap on Resume closes it (the steering below needs the level's time running).
  await sleep(1500);
  await page.goBack();
  const resume = await until(page, () => dsWeb.tapPoint('Resume'), null, 5000, 'the pause panel').catch(() => null);
  await shot(page, 'level-paused');
  check(!!resume && page.url() === base, 'the back gesture in a level pauses it, Resume on screen',
        `Resume ${resume ? `at ${resume.x.toFixed(0)},${resume.y.toFixed(0)}` : 'not on screen'}, at ${page.url()}`);
  if (resume) await page.touchscreen.tap(resume.x, resume.y);
  await sleep(500);
  check(!(await tapPoint(page, 'Resume')), 'a tap on Resume closes the pause panel');

  // A finger held on one side steers the ball that way, as the game reports the ball; the
  // level draws under it.
  const steer = async (x, toward, shotName) => {
    const from = await ballAt(page);
    await page.touchscreen.touchStart(x, PHONE.height * 0.6);
    const to = await until(page, (k) => { const b = dsWeb.state().ball; return b && (b.x - k.x) * k.toward > 1 && b; },
                           { x: from ? from.x : 0, toward }, 4000, 'the ball to follow the finger').catch(() => null);
    if (shotName) await shot(page, shotName);
    await page.touchscreen.touchEnd();
    check(!!from && !!to, `a finger held on the ${toward < 0 ? 'left' : 'right'} steers the ball that way`,
          `ball ${fmt(from)} -> ${fmt(to || await ballAt(page))}`);
  };
  await steer(30, -1, 'level-steering');
  await steer(PHONE.width - 30, 1);
  const level = await pictureStats(browser, fs.readFileSync(path.join(out, 'level-steering.png')));
  check(level.colours > 50, 'the level draws', JSON.stringify(level));

  // (Frames per second are measured in pacing() below: drawn in software, the 1170x2532 canvas
  // of this phone takes chromium longer than a frame.)
  const r = await rates(page, 2000);
  console.log(`     the phone-sized canvas in software: ${r.game.toFixed(1)} frames/s`);

  // A hidden page pauses the game and its sound; shown again, both go on.
  const other = await browser.newPage();
  await other.bringToFront();
  const hidden = await page.evaluate(() => document.visibilityState);
  const f0 = await gameFrames(page);
  await sleep(1000);
  const f1 = await gameFrames(page);
  const voices = await page.evaluate(() => {
    const ctx = AL.currentCtx;  // Emscripten's OpenAL
    return Object.values(ctx.sources).map((s) => s.state);
  });
  const AL_PLAYING = 0x1012;
  check(hidden === 'hidden' && f1 === f0 && !voices.includes(AL_PLAYING), 'a hidden page pauses the game and its sound',
        `visibility ${hidden}, frames ${f0} -> ${f1}, voices ${JSON.stringify(voices)}`);
  await page.bringToFront();
  await other.close();
  await sleep(1500);
  check(await gameFrames(page) > f1 + 5, 'shown again, the game goes on');

  // Installable: a manifest with the name, portrait and icons, and a service worker in control.
  const manifest = await page.evaluate(async () => (await fetch('manifest.webmanifest')).json());
  check(manifest.name === 'Drop Shaft' && manifest.orientation === 'portrait' && manifest.theme_color &&
        manifest.icons.some((i) => i.sizes === '512x512'), 'the manifest names the game, portrait, icons, theme colour');
  await until(page, () => navigator.serviceWorker.ready.then(() => !!navigator.serviceWorker.controller || 'ready'), null, 20000,
              'the service worker');
  await page.close();
  await browser.close();
}

// A death and the revive, on a smaller phone whose canvas software drawing keeps at 60 frames/s:
// a ball steered to the left and left to ride there is carried to its death; a tap on the
// revive button plays the rewarded video, watched to its end and closed by its X, and the ball
// comes back and the run goes on.
async function reviveByTouch(base, profile) {
  const browser = await launch(profile);
  const page = await browser.newPage();
  page.on('console', (m) => log.push(`[revive] ${m.type()}: ${m.text()}`));
  const small = { width: 270, height: 585, deviceScaleFactor: 1, isMobile: true, hasTouch: true };
  await page.emulate({ viewport: small, userAgent: 'Mozilla/5.0 (Linux; Android 14) Mobile' });
  await page.goto(`${base}?args=--scene,1`, { waitUntil: 'load' });
  await waitFrames(page, 60);
  await page.touchscreen.touchStart(20, small.height * 0.6);
  await until(page, () => { const b = dsWeb.state().ball; return b && b.x < -1; }, null, 5000, 'the ball on the left').catch(() => {});
  await page.touchscreen.touchEnd();
  try {
    await revive(page);
  } finally {
    await browser.close();
  }
}

async function revive(page) {
  const dead = await until(page, () => dsWeb.state().gameOver, null, 90000, 'the ball to die').catch(() => false);
  const revive = dead ? await until(page, () => dsWeb.tapPoint('WatchVideo'), null, 10000, 'the revive button').catch(() => null) : null;
  await shot(page, 'defeat');
  check(!!dead && !!revive, 'a ball left to ride dies, with the revive button on screen',
        `dead ${!!dead}, revive button ${revive ? `at ${revive.x.toFixed(0)},${revive.y.toFixed(0)}` : 'none'}`);
  if (!revive) return;
  await page.touchscreen.tap(revive.x, revive.y);
  const shown = await until(page, () => dsWeb.state().advert, null, 5000, 'the advert').catch(() => null);
  const watched = shown ? await until(page, () => { const a = dsWeb.state().advert; return a && a.secondsLeft <= 0 && a.close && a; },
                                      null, 30000, 'the advert to play to its end').catch(() => null) : null;
  await shot(page, 'advert');
  check(!!shown && !!watched && (await state(page)).gameOver, 'a tap on the revive button plays the video to its end',
        shown ? `${shown.secondsLeft.toFixed(1)} s to watch, then ${watched ? `closable at ${watched.close.x.toFixed(0)},${watched.close.y.toFixed(0)}` : 'never closable'}` : 'no advert');
  if (!watched) return;
  await page.touchscreen.tap(watched.close.x, watched.close.y);
  await until(page, () => { const s = dsWeb.state(); return !s.advert && !s.gameOver; }, null, 5000, 'the ball back').catch(() => {});
  const back = await state(page);
  const going = await ballMoves(page);
  // And it answers the finger: held on the side away from the ball, it steers it that way.
  const toward = going.to && going.to.x < 0 ? 1 : -1;
  const from = await ballAt(page);
  await page.touchscreen.touchStart(toward > 0 ? 250 : 20, 350);
  const steered = await until(page, (k) => { const b = dsWeb.state().ball; return b && (b.x - k.x) * k.toward > 0.5 && b; },
                              { x: from ? from.x : 0, toward }, 4000, 'the ball to follow the finger').catch(() => null);
  await page.touchscreen.touchEnd();
  await waitFrames(page, (await gameFrames(page)) + 40, 10000);
  const later = await state(page);
  check(!back.advert && !back.gameOver && going.moved && !!steered && !later.gameOver && !(await tapPoint(page, 'WatchVideo')),
        'its X closes it, the ball is back and the run goes on alive, steered by a finger',
        `advert ${!!back.advert}, gameOver ${back.gameOver} then ${later.gameOver}, ball ${fmt(going.from)} -> ${fmt(going.to)}` +
        ` within ${going.frames} frames, steered ${toward < 0 ? 'left' : 'right'} ${fmt(from)} -> ${fmt(steered)}`);
}

async function botWinsLevel1(base, profile) {
  const browser = await launch(profile);
  const page = await open(browser, base + '?args=--bot', 'bot');
  await waitFrames(page, 10);
  const coins0 = await saved(page, 'Coin');
  await until(page, () => dsWeb.saved('ReachedLevel') >= 2, null, 240000, 'the bot to win level 1').catch(() => {});
  const reached = await saved(page, 'ReachedLevel');
  const coins = await saved(page, 'Coin');
  await shot(page, 'bot-after-win');
  check(reached >= 2, 'the built-in player wins level 1 in the browser', `ReachedLevel ${reached}, coins ${coins0} -> ${coins}`);
  const flushes = await page.evaluate(() => [dsWeb.flushes, dsWeb.flushMs, dsWeb.storageError]);
  check(flushes[0] > 0 && !flushes[2], 'every commit went to IndexedDB', `flushes ${flushes[0]}, longest ${flushes[1].toFixed(1)} ms`);
  // Closed straight away: nothing waits for a timer.
  await page.close();
  await browser.close();
  return { reached, coins };
}

async function progressKept(base, profile, want) {
  // A reload, then a new browser on the same profile; the second starts with no network.
  let browser = await launch(profile);
  let page = await open(browser, base, 'reload');
  await waitFrames(page, 10);
  const a = { reached: await saved(page, 'ReachedLevel'), coins: await saved(page, 'Coin') };
  await page.reload({ waitUntil: 'load' });
  await waitFrames(page, 10);
  const b = { reached: await saved(page, 'ReachedLevel'), coins: await saved(page, 'Coin') };
  check(a.reached === want.reached && a.coins === want.coins && b.reached === want.reached && b.coins === want.coins,
        'a new tab and a reload keep ReachedLevel and the coins', `${JSON.stringify(want)} -> ${JSON.stringify(a)}, ${JSON.stringify(b)}`);
  await shot(page, 'menu-after-reload');
  await browser.close();

  browser = await launch(profile);
  page = await browser.newPage();
  await page.emulate({ viewport: PHONE, userAgent: 'Mozilla/5.0 (Linux; Android 14) Mobile' });
  await page.setOfflineMode(true);
  page.on('console', (m) => log.push(`[offline] ${m.type()}: ${m.text()}`));
  let offlineOk = true;
  try {
    await page.goto(base, { waitUntil: 'load' });
    await waitFrames(page, 30, 30000);
  } catch (e) {
    offlineOk = false;
    log.push('[offline] ' + e.message);
  }
  check(offlineOk, 'with no network, the game starts from its offline copy');
  if (offlineOk) {
    const c = { reached: await saved(page, 'ReachedLevel'), coins: await saved(page, 'Coin') };
    check(c.reached === want.reached && c.coins === want.coins, 'a browser restart keeps ReachedLevel and the coins',
          JSON.stringify(c));
  }
  await browser.close();
}

async function replays(base, profile) {
  // Each recorded replay, headless inside the page (the same program, its fixed frame delta),
  // on a fresh data folder: the report's state hash must be the one in the table.
  const table = fs.readFileSync(path.join(repo, 'tests/data/replay/hashes.txt'), 'utf8').split('\n')
    .filter((l) => l.trim() && !l.startsWith('#')).map((l) => l.trim().split(/\s+/));
  const browser = await launch(profile);
  for (const [name, sceneIndex, seed, input, expected] of table) {
    const page = await browser.newPage();
    page.on('console', (m) => log.push(`[replay ${name}] ${m.type()}: ${m.text()}`));
    const script = fs.readFileSync(path.join(repo, 'tests/data', input), 'utf8');
    await page.evaluateOnNewDocument((text) => {
      window.dsWebBeforeStart = (FS) => { FS.writeFile('/replay.txt', text); FS.mkdir('/replay-data'); };
    }, script);
    const args = ['--headless', '--scene', sceneIndex, '--seed', seed, '--input', '/replay.txt',
                  '--data-dir', '/replay-data', '--report', '/report.json'].join(',');
    await page.goto(`${base}?args=${encodeURIComponent(args)}`, { waitUntil: 'load' });
    let hash = null;
    try {
      const report = await until(page, () => { try { return dsWeb.FS().readFile('/report.json', { encoding: 'utf8' }); } catch (e) { return null; } },
                                 null, 180000, 'the replay report');
      hash = JSON.parse(report).stateHash;
    } catch (e) { log.push(`[replay ${name}] ${e.message}`); }
    check(hash === expected, `replay ${name} reaches the native state hash`, `${hash} (table ${expected})`);
    await page.close();
  }
  await browser.close();
}

async function botRunsMatchNative(base, profile) {
  // The built-in player's level run, headless in the page and in the native program, from the
  // same seed: the same frames, score and state hash.
  const native = process.env.DS_NATIVE_APP;
  if (!native || !fs.existsSync(native)) {
    console.log('skip the bot runs against the native program: DS_NATIVE_APP names none');
    return;
  }
  const { execFileSync } = require('child_process');
  const browser = await launch(profile);
  for (const level of ['1', '45']) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'dropshaft-native-'));
    execFileSync(native, ['--headless', '--bot', '--scene', level, '--seed', '101', '--data-dir', dir, '--report', path.join(dir, 'r.json')],
                 { stdio: 'ignore', env: { ...process.env, SDL_AUDIODRIVER: 'dummy', ALSOFT_DRIVERS: 'null' } });
    const n = JSON.parse(fs.readFileSync(path.join(dir, 'r.json'), 'utf8'));
    fs.rmSync(dir, { recursive: true, force: true });
    const page = await browser.newPage();
    await page.evaluateOnNewDocument(() => { window.dsWebBeforeStart = (FS) => FS.mkdir('/bot-data'); });
    const args = ['--headless', '--bot', '--scene', level, '--seed', '101', '--data-dir', '/bot-data', '--report', '/report.json'].join(',');
    await page.goto(`${base}?args=${encodeURIComponent(args)}`, { waitUntil: 'load' });
    const w = JSON.parse(await until(page, () => { try { return dsWeb.FS().readFile('/report.json', { encoding: 'utf8' }); } catch (e) { return null; } },
                                     null, 180000, 'the bot report'));
    const same = ['frames', 'score', 'gameWin', 'stateHash'].every((k) => w[k] === n[k]);
    check(same, `the bot's level ${level} run in the page is the native one`,
          `page ${w.frames} frames, score ${w.score}, ${w.stateHash}; native ${n.frames}, ${n.score}, ${n.stateHash}`);
    await page.close();
  }
  await browser.close();
}

async function pacing(base, profile) {
  // A 60 Hz display, then a 120 Hz one (the page's animation frames come every 1/120 s), on a
  // small canvas that software drawing keeps up with: the game runs 60 frames a second on both.
  const browser = await launch(profile);
  for (const hz of [0, 120]) {
    const page = await browser.newPage();
    if (hz) {
      // Each call on the next tick of a 120 Hz clock, as a display's vertical blank would.
      await page.evaluateOnNewDocument((period) => {
        window.requestAnimationFrame = (cb) => {
          const now = performance.now();
          return setTimeout(() => cb(performance.now()), Math.ceil((now + 0.5) / period) * period - now);
        };
      }, 1000 / hz);
    }
    await page.emulate({ viewport: { width: 270, height: 585, deviceScaleFactor: 1, isMobile: true, hasTouch: true },
                         userAgent: 'Mozilla/5.0 (Linux; Android 14) Mobile' });
    await page.goto(base, { waitUntil: 'load' });
    await waitFrames(page, 60);
    const r = await rates(page, 3000);
    check(r.game > 55 && r.game < 62 && (!hz || r.display > 90),
          `the game keeps its own 60 frames/s on a ${hz || 'normal'}${hz ? ' Hz' : ''} display`,
          `game ${r.game.toFixed(1)}/s, display ${r.display.toFixed(1)}/s`);
    await page.close();
  }
  await browser.close();
}

(async () => {
  fs.mkdirSync(out, { recursive: true });
  const server = await serve();
  const base = `http://127.0.0.1:${server.address().port}/`;
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'dropshaft-web-'));
  const t0 = Date.now();
  try {
    await downloadSize();
    const profile = path.join(scratch, 'phone');
    await newPlayer(base, profile);
    const won = await botWinsLevel1(base, profile);
    await progressKept(base, profile, won);
    await reviveByTouch(base, path.join(scratch, 'revive'));
    await pacing(base, path.join(scratch, 'pacing'));
    await replays(base, path.join(scratch, 'replays'));
    await botRunsMatchNative(base, path.join(scratch, 'bot-runs'));
  } catch (e) {
    check(false, 'the browser test ran to its end', e.stack || String(e));
  } finally {
    fs.writeFileSync(path.join(out, 'page-log.txt'), log.join('\n') + '\n');
    server.close();
    fs.rmSync(scratch, { recursive: true, force: true });
  }
  console.log(`browser test: ${failures.length ? failures.length + ' failed' : 'all passed'} in ${((Date.now() - t0) / 1000).toFixed(0)} s` +
              ` (screenshots and the page's log in ${out})`);
  process.exit(failures.length ? 1 : 0);
})();
