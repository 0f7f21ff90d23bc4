// The page of `brevane view`: the level chosen with the slider on the left,
// full detail on the right, one camera for both. Front faces show the glTF's own
// materials (colours, textures, PBR factors, as three.js's loader makes them;
// a tag_<n> material gets a colour of its own), back faces are red.
import * as THREE from 'three';
import { OrbitControls } from 'three/addons/controls/OrbitControls.js';
import { GLTFLoader } from 'three/addons/loaders/GLTFLoader.js';

const palette = [0x8fb3d9, 0xd9b38f, 0x9fd98f, 0xd98fc6, 0xd9d48f, 0x8fd9d4, 0xb38fd9, 0xc0c0c0];
const canvas = document.getElementById('canvas');
const slider = document.getElementById('level');
const label = document.getElementById('label');
const flat = document.getElementById('flat');
const wireframe = document.getElementById('wireframe');

const state = { ready: false, level: 0, renderedTriangles: -1, frames: 0, texturedMeshes: 0, framing: null };
window.brevaneViewer = state;

// The loader's material, shown from the front only (the back is the red
// mesh beside it); the tag materials of an input without any get colours.
function frontMaterialOf(material, index) {
  const front = material.clone();
  if (!material.name || material.name.startsWith('tag_')) {
    front.color = new THREE.Color(palette[index % palette.length]);
    front.metalness = 0;
    front.roughness = 0.8;
  }
  front.side = THREE.FrontSide;
  front.flatShading = flat.checked;
  front.polygonOffset = true;
  front.polygonOffsetFactor = 1;
  front.polygonOffsetUnits = 1;
  return front;
}

// Gives every mesh of a level its front material, red back faces and a
// wireframe overlay.
function prepare(scene, materials, overlays) {
  const meshes = [];
  scene.traverse((object) => { if (object.isMesh) meshes.push(object); });
  meshes.forEach((object, index) => {
    if (!object.geometry.getAttribute('normal')) object.geometry.computeVertexNormals();
    object.material = frontMaterialOf(object.material, index);
    if (object.material.map && object.material.map.image) state.texturedMeshes++;
    // Pushed further back than the front, so that the silhouette stays the front's.
    const back = new THREE.MeshLambertMaterial({ color: 0xd04040, side: THREE.BackSide, flatShading: flat.checked,
      polygonOffset: true, polygonOffsetFactor: 2, polygonOffsetUnits: 4 });
    materials.push(object.material, back);
    object.add(new THREE.Mesh(object.geometry, back));
    const overlay = new THREE.Mesh(object.geometry,
      new THREE.MeshBasicMaterial({ color: 0x101010, wireframe: true, transparent: true, opacity: 0.5 }));
    overlay.visible = wireframe.checked;
    object.add(overlay);
    overlays.push(overlay);
  });
}

// Where the camera stands to see the whole bounding box: the box's sphere
// fits the narrower of the two fields of view with a margin, which keeps it
// clear of the bar over the top of the page.
function framingDistance(radius, camera) {
  const vertical = THREE.MathUtils.degToRad(camera.fov);
  const horizontal = 2 * Math.atan(Math.tan(vertical / 2) * camera.aspect);
  return 1.25 * radius / Math.sin(Math.min(vertical, horizontal) / 2);
}

// The box's corners on the level's viewport, in pixels from its top left.
function projectedBox(box, camera, width, height) {
  const r = { left: Infinity, right: -Infinity, top: Infinity, bottom: -Infinity, width, height };
  for (let k = 0; k < 8; k++) {
    const p = new THREE.Vector3(k & 1 ? box.max.x : box.min.x, k & 2 ? box.max.y : box.min.y,
      k & 4 ? box.max.z : box.min.z).project(camera);
    const x = (p.x + 1) / 2 * width, y = (1 - p.y) / 2 * height;
    r.left = Math.min(r.left, x); r.right = Math.max(r.right, x);
    r.top = Math.min(r.top, y); r.bottom = Math.max(r.bottom, y);
  }
  return r;
}

async function main() {
  const report = await (await fetch('./levels.json')).json();
  const gltf = await new GLTFLoader().loadAsync('./lod.glb');
  const levels = report.levels;
  if (gltf.scenes.length !== levels.length) throw new Error(`lod.glb has ${gltf.scenes.length} scenes for ${levels.length} levels`);

  const materials = [], overlays = [];
  // A light from the sky and one from the camera, in every level's scene.
  const headlight = new THREE.DirectionalLight(0xffffff, 2.0);
  const scenes = gltf.scenes.map((scene) => {
    const holder = new THREE.Scene();
    holder.background = new THREE.Color(0x20242a);
    holder.add(scene);
    holder.add(new THREE.HemisphereLight(0xffffff, 0x404040, 1.5));
    prepare(scene, materials, overlays);
    return holder;
  });
  // Framed on the whole of full detail (level 0 in the page's file).
  const box = new THREE.Box3().setFromObject(gltf.scenes[0]);
  const center = box.getCenter(new THREE.Vector3());
  const size = box.getSize(new THREE.Vector3()).length() || 1;

  const renderer = new THREE.WebGLRenderer({ canvas, antialias: true, preserveDrawingBuffer: true });
  renderer.setPixelRatio(window.devicePixelRatio);
  renderer.info.autoReset = false;
  const camera = new THREE.PerspectiveCamera(40, canvas.clientWidth / 2 / canvas.clientHeight, size / 1000, size * 100);
  camera.position.copy(center).add(new THREE.Vector3(0.6, 0.5, 1.2).normalize()
    .multiplyScalar(framingDistance(size / 2, camera)));
  const controls = new OrbitControls(camera, canvas);
  controls.target.copy(center);
  controls.update();

  slider.max = String(levels.length - 1);
  const full = levels.findIndex((l) => l.trianglesReached === report.progressiveMesh.triangles);
  const fullScene = scenes[full >= 0 ? full : 0];

  function render() {
    const width = canvas.clientWidth, height = canvas.clientHeight;
    if (canvas.width !== Math.floor(width * renderer.getPixelRatio())) renderer.setSize(width, height, false);
    camera.aspect = width / 2 / height;
    camera.updateProjectionMatrix();
    renderer.setScissorTest(true);
    renderer.info.reset();
    headlight.position.copy(camera.position);
    headlight.target.position.copy(controls.target);
    headlight.target.updateMatrixWorld();
    scenes[state.level].add(headlight);
    renderer.setViewport(0, 0, width / 2, height);
    renderer.setScissor(0, 0, width / 2, height);
    renderer.render(scenes[state.level], camera);
    // The front and the back of every triangle are drawn.
    state.renderedTriangles = renderer.info.render.triangles / 2;
    state.framing = projectedBox(box, camera, width / 2, height);
    renderer.setViewport(width / 2, 0, width / 2, height);
    renderer.setScissor(width / 2, 0, width / 2, height);
    fullScene.add(headlight);
    renderer.render(fullScene, camera);
    state.frames++;
  }
  function showLevel() {
    state.level = Number(slider.value);
    const l = levels[state.level];
    label.textContent = `level ${state.level}: ${l.trianglesReached} triangles, ${l.verticesReferenced} vertices, ` +
      `error ${l.errorPercent.toFixed(4)} %`;
    render();
  }
  slider.addEventListener('input', showLevel);
  flat.addEventListener('change', () => {
    for (const m of materials) { m.flatShading = flat.checked; m.needsUpdate = true; }
    render();
  });
  wireframe.addEventListener('change', () => { for (const o of overlays) o.visible = wireframe.checked; render(); });
  controls.addEventListener('change', render);
  window.addEventListener('resize', render);
  showLevel();
  state.levels = levels;
  state.ready = true;
}

main().catch((error) => {
  document.getElementById('error').textContent = String(error);
  console.error(error);
});
