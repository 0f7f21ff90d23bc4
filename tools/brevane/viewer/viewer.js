// The page of `brevane view`: the level chosen with the slider on the left,
// full detail on the right, one camera for both. Front faces take their
// material's colour (or one per tag), back faces are red.
import * as THREE from 'three';
import { OrbitControls } from 'three/addons/controls/OrbitControls.js';
import { GLTFLoader } from 'three/addons/loaders/GLTFLoader.js';

const vertexShader = `
  varying vec3 viewPosition;
  varying vec3 viewNormal;
  void main() {
    vec4 p = modelViewMatrix * vec4(position, 1.0);
    viewPosition = p.xyz;
    viewNormal = normalMatrix * normal;
    gl_Position = projectionMatrix * p;
  }`;
const fragmentShader = `
  uniform vec3 frontColor;
  uniform vec3 backColor;
  uniform bool flatShading;
  varying vec3 viewPosition;
  varying vec3 viewNormal;
  void main() {
    vec3 n = flatShading ? cross(dFdx(viewPosition), dFdy(viewPosition)) : viewNormal;
    n = normalize(n);
    float light = 0.25 + 0.75 * abs(dot(n, normalize(-viewPosition)));
    gl_FragColor = vec4((gl_FrontFacing ? frontColor : backColor) * light, 1.0);
  }`;

const palette = [0x8fb3d9, 0xd9b38f, 0x9fd98f, 0xd98fc6, 0xd9d48f, 0x8fd9d4, 0xb38fd9, 0xc0c0c0];
const canvas = document.getElementById('canvas');
const slider = document.getElementById('level');
const label = document.getElementById('label');
const flat = document.getElementById('flat');
const wireframe = document.getElementById('wireframe');

const state = { ready: false, level: 0, renderedTriangles: -1, frames: 0 };
window.brevaneViewer = state;

function frontColorOf(material, index) {
  const named = material && material.name && !material.name.startsWith('tag_');
  if (named && material.color && material.color.getHex() !== 0xffffff) return material.color.clone();
  return new THREE.Color(palette[index % palette.length]);
}

// Gives every mesh of a level the viewer's shading and a wireframe overlay.
function prepare(scene, shaders, overlays) {
  const meshes = [];
  scene.traverse((object) => { if (object.isMesh) meshes.push(object); });
  meshes.forEach((object, index) => {
    if (!object.geometry.getAttribute('normal')) object.geometry.computeVertexNormals();
    const material = new THREE.ShaderMaterial({
      uniforms: {
        frontColor: { value: frontColorOf(object.material, index) },
        backColor: { value: new THREE.Color(0xd04040) },
        flatShading: { value: flat.checked },
      },
      vertexShader, fragmentShader, side: THREE.DoubleSide,
      polygonOffset: true, polygonOffsetFactor: 1, polygonOffsetUnits: 1,
    });
    object.material = material;
    shaders.push(material);
    const overlay = new THREE.Mesh(object.geometry,
      new THREE.MeshBasicMaterial({ color: 0x101010, wireframe: true, transparent: true, opacity: 0.5 }));
    overlay.visible = wireframe.checked;
    object.add(overlay);
    overlays.push(overlay);
  });
}

async function main() {
  const report = await (await fetch('./levels.json')).json();
  const gltf = await new GLTFLoader().loadAsync('./lod.glb');
  const levels = report.levels;
  if (gltf.scenes.length !== levels.length) throw new Error(`lod.glb has ${gltf.scenes.length} scenes for ${levels.length} levels`);

  const shaders = [], overlays = [];
  const scenes = gltf.scenes.map((scene) => {
    const holder = new THREE.Scene();
    holder.background = new THREE.Color(0x20242a);
    holder.add(scene);
    prepare(scene, shaders, overlays);
    return holder;
  });
  const box = new THREE.Box3().setFromObject(scenes[0]);
  const center = box.getCenter(new THREE.Vector3());
  const size = box.getSize(new THREE.Vector3()).length() || 1;

  const renderer = new THREE.WebGLRenderer({ canvas, antialias: true, preserveDrawingBuffer: true });
  renderer.setPixelRatio(window.devicePixelRatio);
  renderer.info.autoReset = false;
  const camera = new THREE.PerspectiveCamera(40, 1, size / 1000, size * 100);
  camera.position.copy(center).add(new THREE.Vector3(0.6, 0.5, 1.2).normalize().multiplyScalar(size * 1.4));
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
    renderer.setViewport(0, 0, width / 2, height);
    renderer.setScissor(0, 0, width / 2, height);
    renderer.render(scenes[state.level], camera);
    state.renderedTriangles = renderer.info.render.triangles;
    renderer.setViewport(width / 2, 0, width / 2, height);
    renderer.setScissor(width / 2, 0, width / 2, height);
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
  flat.addEventListener('change', () => { for (const m of shaders) m.uniforms.flatShading.value = flat.checked; render(); });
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
