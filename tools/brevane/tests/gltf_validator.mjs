// Runs the Khronos glTF validator (npm gltf-validator) on the tool's glTF
// outputs: the built-in torus in every glTF form, a shared mesh, a dense
// ladder, and a textured model with two materials written here, taken
// through lod, clean and fit. Every file must have 0 errors and 0 warnings.
// usage: node gltf_validator.mjs BREVANE MESH_DIR OUTPUT_DIR
import { execFileSync } from 'node:child_process';
import { createRequire } from 'node:module';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { writeTexturedModel } from './textured_model.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.join(here, '../viewer/package.json'));
const validator = require('gltf-validator');

const [brevane, meshDir, outDir] = process.argv.slice(2);
fs.rmSync(outDir, { recursive: true, force: true });
fs.mkdirSync(outDir, { recursive: true });
const run = (...args) => execFileSync(brevane, args, { stdio: ['ignore', 'pipe', 'inherit'] });

const out = (name) => path.join(outDir, name);
const textured = out('textured.gltf');
writeTexturedModel(textured);
const cow = path.join(meshDir, 'cow.off');
run('lod', '-o', out('torus.glb'));
run('lod', '-o', out('torus.gltf'), '--ratios', '1,0.3');
run('lod', '-o', out('torus_separate.gltf'), '--separate');
run('lod', '-o', out('torus_many.glb'), '--levels', 'many');
run('lod', cow, '-o', out('cow.glb'), '--triangles', '5000,500,10');
run('lod', textured, '-o', out('textured_lod.glb'), '--ratios', '1,0.5,0.2');
run('lod', textured, '-o', out('textured_lod.gltf'), '--separate');
run('clean', textured, '-o', out('textured_clean.gltf'));
run('fit', textured, '-o', out('textured_fit.glb'), '--size', '2');
run('clean', cow, '-o', out('cow_clean.gltf'));

const files = [textured, ...['torus.glb', 'torus.gltf', 'torus_separate.gltf', 'torus_many.glb', 'cow.glb',
  'textured_lod.glb', 'textured_lod.gltf', 'textured_clean.gltf', 'textured_fit.glb', 'cow_clean.gltf'].map(out)];
let failed = 0;
for (const file of files) {
  const report = await validator.validateBytes(new Uint8Array(fs.readFileSync(file)), {
    uri: path.basename(file),
    externalResourceFunction: (uri) => new Promise((resolve, reject) => {
      try {
        resolve(new Uint8Array(fs.readFileSync(path.join(path.dirname(file), decodeURIComponent(uri)))));
      } catch (error) {
        reject(error);
      }
    }),
  });
  const { numErrors, numWarnings } = report.issues;
  const ok = numErrors === 0 && numWarnings === 0;
  console.log(`${ok ? 'ok    ' : 'FAILED'} ${path.basename(file)}: ${numErrors} errors, ${numWarnings} warnings, ${report.issues.numInfos} infos`);
  if (!ok) {
    failed++;
    for (const m of report.issues.messages.filter((m) => m.severity <= 1)) console.log(`    ${m.code} ${m.pointer ?? ''}: ${m.message}`);
  }
}
// The textured outputs keep their texture.
for (const name of ['textured_lod.glb', 'textured_lod.gltf']) {
  const info = JSON.parse(run('info', out(name), '--json').toString());
  if (info.materials.join(',') !== 'checker,blue' || info.levels.length < 2) {
    console.log(`FAILED ${name}: materials ${info.materials}, ${info.levels.length} levels`);
    failed++;
  }
}
console.log(`gltf validator: ${files.length - failed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
