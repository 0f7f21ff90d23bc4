// The textured test model of the glTF validator and the viewer tests, written
// as a self-contained .gltf.
import fs from 'node:fs';
import zlib from 'node:zlib';

// A 4 x 4 grid with uv and normals, two materials (one textured with a PNG
// made here: an 8 x 8 checker of 8-texel squares, so that filtering leaves
// their colours whole), in a self-contained .gltf.
export function writeTexturedModel(file) {
  const n = 4, positions = [], normals = [], uvs = [], left = [], right = [];
  for (let j = 0; j <= n; j++)
    for (let i = 0; i <= n; i++) {
      positions.push(i / n, j / n, 0.3 * Math.sin(i + j));
      normals.push(0, 0, 1);
      uvs.push(i / n, 1 - j / n);
    }
  for (let j = 0; j < n; j++)
    for (let i = 0; i < n; i++) {
      const a = j * (n + 1) + i, b = a + 1, c = a + n + 2, d = a + n + 1;
      (i < n / 2 ? left : right).push(a, b, c, a, c, d);
    }
  const chunks = [new Float32Array(positions), new Float32Array(normals), new Float32Array(uvs),
    new Uint32Array(left), new Uint32Array(right)].map((a) => Buffer.from(a.buffer));
  let offset = 0;
  const views = chunks.map((c, k) => {
    const view = { buffer: 0, byteOffset: offset, byteLength: c.length, target: k < 3 ? 34962 : 34963 };
    offset += c.length;
    return view;
  });
  const count = positions.length / 3;
  const gltf = {
    asset: { version: '2.0' }, scene: 0, scenes: [{ nodes: [0] }], nodes: [{ mesh: 0, name: 'grid' }],
    meshes: [{ primitives: [3, 4].map((k, m) => ({ attributes: { POSITION: 0, NORMAL: 1, TEXCOORD_0: 2 }, indices: k, material: m })) }],
    materials: [
      { name: 'checker', pbrMetallicRoughness: { baseColorTexture: { index: 0 }, metallicFactor: 0.2, roughnessFactor: 0.6 } },
      { name: 'blue', pbrMetallicRoughness: { baseColorFactor: [0.1, 0.2, 0.9, 1], metallicFactor: 0 }, doubleSided: true },
    ],
    textures: [{ source: 0 }],
    images: [{ uri: 'data:image/png;base64,' + checkerPng().toString('base64') }],
    accessors: [
      { bufferView: 0, componentType: 5126, count, type: 'VEC3', min: [0, 0, -0.3], max: [1, 1, 0.3] },
      { bufferView: 1, componentType: 5126, count, type: 'VEC3' },
      { bufferView: 2, componentType: 5126, count, type: 'VEC2' },
      { bufferView: 3, componentType: 5125, count: left.length, type: 'SCALAR' },
      { bufferView: 4, componentType: 5125, count: right.length, type: 'SCALAR' },
    ],
    bufferViews: views,
    buffers: [{ byteLength: offset, uri: 'data:application/octet-stream;base64,' + Buffer.concat(chunks).toString('base64') }],
  };
  // The accessor bounds must be exact for the validator.
  const z = positions.filter((_, i) => i % 3 === 2);
  gltf.accessors[0].min[2] = Math.fround(Math.min(...z));
  gltf.accessors[0].max[2] = Math.fround(Math.max(...z));
  fs.writeFileSync(file, JSON.stringify(gltf));
}

export function checkerPng() {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (bytes) => {
    let c = 0xffffffff;
    for (const b of bytes) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type, data) => {
    const length = Buffer.alloc(4), sum = Buffer.alloc(4);
    length.writeUInt32BE(data.length);
    const body = Buffer.concat([Buffer.from(type), data]);
    sum.writeUInt32BE(crc(body));
    return Buffer.concat([length, body, sum]);
  };
  const size = 64, rows = [];
  for (let y = 0; y < size; y++) {
    rows.push(0);
    for (let x = 0; x < size; x++) rows.push(...(((x >> 3) + (y >> 3)) % 2 ? [230, 120, 30] : [30, 30, 200]));
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header[8] = 8; // bit depth
  header[9] = 2; // RGB
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', header),
    chunk('IDAT', zlib.deflateSync(Buffer.from(rows))), chunk('IEND', Buffer.alloc(0))]);
}
