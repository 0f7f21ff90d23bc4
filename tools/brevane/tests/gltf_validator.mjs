// Runs the Khronos glTF validator (npm gltf-validator) on the tool's glTF
// outputs: the built-in torus in every glTF form (quantised and compressed
// too), a shared mesh, a dense ladder, a textured model with two materials
// written here (also with a texture transform and a clearcoat), taken
// through lod, clean and fit, and an OBJ with a Latin-1 material name and a
// Windows map path. Every file must have 0 errors and 0 warnings.
// usage: node gltf_validator.mjs BREVANE MESH_DIR OUTPUT_DIR
import { execFileSync } from 'node:child_process';
import { createRequire } from 'node:module';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { checkerPng, writeTexturedModel } from './textured_model.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.join(here, '../viewer/package.json'));
const validator = require('gltf-validator');

const [brevane, meshDir, outDir] = process.argv.slice(2);
fs.rmSync(outDir, { recursive: true, force: true });
fs.mkdirSync(outDir, { recursive: true });
const run = (...args) => execFileSync(brevane, args, { stdio: ['ignore', 'pipe', 'inherit'] });

// The textured model with a texture transform on its checker and a
// clearcoat on its blue material.
function writeExtendedModel(from, file) {
  const gltf = JSON.parse(fs.readFileSync(from));
  gltf.materials[0].pbrMetallicRoughness.baseColorTexture.extensions = {
    KHR_texture_transform: { offset: [0.25, 0], scale: [2, 2] } };
  gltf.materials[1].extensions = { KHR_materials_clearcoat: { clearcoatFactor: 0.5, clearcoatRoughnessFactor: 0.2 } };
  gltf.extensionsUsed = ['KHR_texture_transform', 'KHR_materials_clearcoat'];
  fs.writeFileSync(file, JSON.stringify(gltf));
}

// A Latin-1 material name ("Terrain" + a-e ligature + "k") and a map path
// written with a backslash.
function writeLatin1Obj(folder) {
  fs.writeFileSync(path.join(folder, 'tex.png'), checkerPng());
  fs.writeFileSync(path.join(folder, 'house.mtl'), Buffer.from('newmtl Terrain\xe6k\nKd 0.5 0.5 0.5\nmap_Kd .\\tex.png\n', 'latin1'));
  fs.writeFileSync(path.join(folder, 'house.obj'), Buffer.from('mtllib house.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\n' +
    'vt 0 0\nvt 1 0\nvt 0 1\nvt 1 1\nusemtl Terrain\xe6k\nf 1/1 2/2 3/3\nf 3/3 2/2 4/4\n', 'latin1'));
  return path.join(folder, 'house.obj');
}

const out = (name) => path.join(outDir, name);
const textured = out('textured.gltf');
writeTexturedModel(textured);
const extended = out('extended.gltf');
writeExtendedModel(textured, extended);
const house = writeLatin1Obj(outDir);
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
run('lod', '-o', out('torus_quantized.glb'), '--quantize');
run('lod', '-o', out('torus_compressed.glb'), '--compress');
run('lod', '-o', out('torus_compressed.gltf'), '--compress', '--separate', '--levels', '6');
run('lod', cow, '-o', out('cow_compressed.glb'), '--compress', '--triangles', '5000,500');
run('lod', textured, '-o', out('textured_compressed.glb'), '--compress', '--ratios', '1,0.5,0.2');
run('lod', extended, '-o', out('extended_lod.glb'), '--quantize', '--ratios', '1,0.5');
run('lod', house, '-o', out('house.glb'), '--ratios', '1');

const files = [textured, ...['torus.glb', 'torus.gltf', 'torus_separate.gltf', 'torus_many.glb', 'cow.glb',
  'textured_lod.glb', 'textured_lod.gltf', 'textured_clean.gltf', 'textured_fit.glb', 'cow_clean.gltf',
  'torus_quantized.glb', 'torus_compressed.glb', 'torus_compressed.gltf', 'cow_compressed.glb',
  'textured_compressed.glb', 'extended_lod.glb', 'house.glb'].map(out)];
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
for (const name of ['textured_lod.glb', 'textured_lod.gltf', 'textured_compressed.glb', 'extended_lod.glb']) {
  const info = JSON.parse(run('info', out(name), '--json').toString());
  if (info.materials.join(',') !== 'checker,blue' || info.levels.length < 2) {
    console.log(`FAILED ${name}: materials ${info.materials}, ${info.levels.length} levels`);
    failed++;
  }
}
console.log(`gltf validator: ${files.length - failed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
