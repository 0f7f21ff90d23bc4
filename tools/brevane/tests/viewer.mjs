// Drives the page of `brevane view` in headless Chromium (Debian's, through
// playwright-core; no browser download): moves the slider through every
// level of a dense ladder and checks that the level view draws exactly the
// level's triangles, that the page logs no error, that screenshots are not
// blank and that the whole bounding box is in view below the page's bar; then
// opens a textured model and checks that its texture is loaded and shows.
// Screenshots go to OUTPUT_DIR.
// usage: node viewer.mjs BREVANE OUTPUT_DIR
import { spawn, execFileSync } from 'node:child_process';
import { createRequire } from 'node:module';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';

import { writeTexturedModel } from './textured_model.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.join(here, '../viewer/package.json'));
const { chromium } = require('playwright-core');

const [brevane, outDir] = process.argv.slice(2);
fs.rmSync(outDir, { recursive: true, force: true });
fs.mkdirSync(outDir, { recursive: true });
const failures = [];
const check = (ok, what) => { if (!ok) failures.push(what); };

// The pixels of a PNG screenshot: { width, height, channels, pixels }.
// Chromium writes 8-bit RGB or RGBA, not interlaced.
function decodePng(png) {
  let at = 8, width = 0, height = 0, channels = 4;
  const data = [];
  while (at < png.length) {
    const length = png.readUInt32BE(at), type = png.toString('latin1', at + 4, at + 8);
    const body = png.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      channels = body[9] === 6 ? 4 : 3;
    } else if (type === 'IDAT') data.push(body);
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data)), stride = width * channels;
  const pixels = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    for (let x = 0; x < stride; x++) {
      const value = raw[y * (stride + 1) + 1 + x];
      const a = x >= channels ? pixels[y * stride + x - channels] : 0;
      const b = y > 0 ? pixels[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? pixels[(y - 1) * stride + x - channels] : 0;
      const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const predictor = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter];
      pixels[y * stride + x] = (value + predictor) & 0xff;
    }
  }
  return { width, height, channels, pixels };
}

// The share of pixels that differ from the first one (the background).
function nonBackgroundShare(png) {
  const { width, height, channels, pixels } = decodePng(png);
  let different = 0;
  for (let i = 0; i < width * height; i++)
    for (let k = 0; k < 3; k++)
      if (pixels[i * channels + k] !== pixels[k]) { different++; break; }
  return different / (width * height);
}

// Whether the share of pixels of the screenshot's left half (the level) that
// match `is` (r, g, b) is above `least`.
function leftShare(png, is) {
  const { width, height, channels, pixels } = decodePng(png);
  let count = 0;
  for (let y = 0; y < height; y++)
    for (let x = 0; x < width / 2; x++) {
      const at = (y * width + x) * channels;
      if (is(pixels[at], pixels[at + 1], pixels[at + 2])) count++;
    }
  return count / (width / 2 * height);
}

// Starts `brevane view` with args; its URL and process.
async function startView(args) {
  const server = spawn(brevane, ['view', ...args], { stdio: ['ignore', 'pipe', 'inherit'] });
  const url = await new Promise((resolve, reject) => {
    let text = '';
    server.stdout.on('data', (chunk) => {
      text += chunk;
      const found = text.match(/serving (http:\/\/127\.0\.0\.1:\d+\/)/);
      if (found) resolve(found[1]);
    });
    server.on('exit', (code) => reject(new Error(`brevane view exited with ${code}: ${text}`)));
  });
  return { url, server };
}

// Opens the page at url and waits until it is ready; its errors so far in
// `errors`, which keeps collecting.
async function openPage(browser, url, errors) {
  const page = await browser.newPage({ viewport: { width: 1200, height: 600 } });
  page.on('console', (message) => { if (message.type() === 'error') errors.push(message.text()); });
  page.on('pageerror', (error) => errors.push(String(error)));
  // three.js reads lod.glb through a stream reader for its progress events,
  // and Chromium may then report that fetch as net::ERR_ABORTED although the
  // page got every byte (it checks the scene count against levels.json, and
  // every level's triangles are checked below). Any other failure counts.
  const failed = [];
  page.on('requestfailed', (request) => failed.push({ url: request.url(), why: request.failure()?.errorText }));
  await page.goto(url);
  await page.waitForFunction(() => (window.brevaneViewer && window.brevaneViewer.ready) ||
    document.getElementById('error').textContent !== '', null, { timeout: 60000 })
    .catch(() => errors.push('the page did not get ready within 60 s'));
  const pageError = await page.evaluate(() => document.getElementById('error').textContent);
  for (const { url, why } of failed)
    if (why !== 'net::ERR_ABORTED') errors.push(`request failed: ${url} (${why})`);
  if (pageError || errors.length) throw new Error(`page failed: ${pageError} ${errors.join(' | ')}`);
  return page;
}

// The bounding box, projected into the level's viewport, lies inside it and
// below the bar over the page.
async function checkFraming(page, what) {
  const { framing, bar } = await page.evaluate(() => ({
    framing: window.brevaneViewer.framing,
    bar: document.getElementById('bar').getBoundingClientRect().bottom,
  }));
  check(framing && framing.left >= 0 && framing.right <= framing.width && framing.top >= bar &&
    framing.bottom <= framing.height, `${what}: the bounding box is cut off: ${JSON.stringify(framing)}, bar ${bar}`);
}

const executablePath = execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
const browser = await chromium.launch({
  executablePath,
  headless: true,
  // WebGL through SwiftShader: there is no GPU here.
  args: ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--use-angle=swiftshader', '--enable-unsafe-swiftshader'],
});
const servers = [];
try {
  // The built-in torus through a ladder of 32 levels.
  const torus = await startView(['--levels', 'many', '-o', path.join(outDir, 'page')]);
  servers.push(torus.server);
  const errors = [];
  const page = await openPage(browser, torus.url, errors);
  const levels = await page.evaluate(() => window.brevaneViewer.levels);
  check(levels.length === 32, `32 levels, got ${levels.length}`);
  for (let k = 0; k < levels.length; k++) {
    await page.locator('#level').fill(String(k));
    const shown = await page.evaluate(() => ({
      level: window.brevaneViewer.level,
      triangles: window.brevaneViewer.renderedTriangles,
      label: document.getElementById('label').textContent,
    }));
    const l = levels[k];
    check(shown.level === k, `slider at ${k} shows level ${shown.level}`);
    check(shown.triangles === l.trianglesReached, `level ${k}: drew ${shown.triangles} triangles, not ${l.trianglesReached}`);
    check(shown.label.includes(`${l.trianglesReached} triangles, ${l.verticesReferenced} vertices`) &&
      shown.label.includes(l.errorPercent.toFixed(4)), `level ${k}: label '${shown.label}'`);
    if (k === 0 || k === 12 || k === levels.length - 1) {
      if (k === 12) await page.locator('#wireframe').check();
      const file = path.join(outDir, `viewer_level${k}.png`);
      await page.screenshot({ path: file });
      const share = nonBackgroundShare(fs.readFileSync(file));
      check(share > 0.02, `level ${k}: screenshot nearly blank (${(share * 100).toFixed(2)} % drawn)`);
    }
  }
  await checkFraming(page, 'torus');

  // A textured model: the loader's material with its texture, the checker's
  // orange (230, 120, 30, lit) on screen, which neither the blue material
  // nor the red back faces have.
  const model = path.join(outDir, 'textured.gltf');
  writeTexturedModel(model);
  const textured = await startView([model, '--ratios', '1,0.5', '-o', path.join(outDir, 'textured-page')]);
  servers.push(textured.server);
  const texturedPage = await openPage(browser, textured.url, errors);
  const meshes = await texturedPage.evaluate(() => window.brevaneViewer.texturedMeshes);
  check(meshes >= 2, `textured model: ${meshes} meshes with a loaded texture (one per level and full detail)`);
  await checkFraming(texturedPage, 'textured model');
  const file = path.join(outDir, 'viewer_textured.png');
  await texturedPage.screenshot({ path: file });
  const png = fs.readFileSync(file);
  const orange = leftShare(png, (r, g, b) => r > 80 && g > 1.8 * b && r > 1.2 * g);
  const blue = leftShare(png, (r, g, b) => b > 80 && b > 2 * r);
  check(orange > 0.01, `textured model: ${(orange * 100).toFixed(2)} % of the level's pixels show the texture's orange`);
  check(blue > 0.01, `textured model: ${(blue * 100).toFixed(2)} % of the level's pixels are blue`);
  check(errors.length === 0, `console errors: ${errors.join(' | ')}`);
} finally {
  await browser.close();
  for (const server of servers) server.kill('SIGTERM');
}
for (const f of failures) console.log(`FAILED ${f}`);
console.log(`viewer: ${failures.length === 0 ? 1 : 0} passed, ${failures.length === 0 ? 0 : 1} failed`);
process.exit(failures.length ? 1 : 0);
