// meshoptimizer's simplifyWithAttributes for bench_quality_comparison: reads
// one indexed mesh and its budgets from the file named first, simplifies the
// full mesh to each budget, and writes the levels to the file named second.
//
// Input, little-endian: uint32 vertices, indices, attribute width, weight
// count, budgets, repeat; float32 positions (3 per vertex), attributes
// (width per vertex), weights; uint32 indices, budgets (triangles).
// Output, per budget: float64 median milliseconds of `repeat` calls, uint32
// index count, uint32 indices.
import { readFileSync, writeFileSync } from 'node:fs';
import { MeshoptSimplifier } from 'meshoptimizer';

const [input, output] = process.argv.slice(2);
const bytes = readFileSync(input);
const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
let at = 0;
const u32 = () => { const x = view.getUint32(at, true); at += 4; return x; };
const floats = (n) => { const a = new Float32Array(n); for (let i = 0; i < n; ++i, at += 4) a[i] = view.getFloat32(at, true); return a; };
const uints = (n) => { const a = new Uint32Array(n); for (let i = 0; i < n; ++i) a[i] = u32(); return a; };

const vertices = u32(), indexCount = u32(), width = u32(), weightCount = u32(), budgets = u32(), repeat = u32();
const positions = floats(3 * vertices);
const attributes = floats(width * vertices);
const weights = Array.from(floats(weightCount));
const indices = uints(indexCount);
const targets = uints(budgets);

await MeshoptSimplifier.ready;
// The triangle count stops it, not the error; no flags, as for the plain peer.
const kNoErrorBound = 3.4028234663852886e38;
const parts = [];
for (const triangles of targets) {
  const times = [];
  let level = null;
  for (let r = 0; r < repeat; ++r) {
    const t0 = process.hrtime.bigint();
    [level] = MeshoptSimplifier.simplifyWithAttributes(indices, positions, 3, attributes, width, weights, null,
                                                       3 * triangles, kNoErrorBound, []);
    times.push(Number(process.hrtime.bigint() - t0) / 1e6);
  }
  times.sort((a, b) => a - b);
  const head = Buffer.alloc(12);
  head.writeDoubleLE(times[Math.floor(times.length / 2)], 0);
  head.writeUInt32LE(level.length, 8);
  parts.push(head, Buffer.from(level.buffer, level.byteOffset, level.byteLength));
}
writeFileSync(output, Buffer.concat(parts));
