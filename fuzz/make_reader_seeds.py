#!/usr/bin/env python3
"""Writes the seed files of fuzz/corpus/<format>_reader: small valid files of
each format that the tool reads, with the features its readers handle.
    python3 fuzz/make_reader_seeds.py
"""
import base64
import json
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
QUAD = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)]


def write(folder, name, data):
    path = os.path.join(HERE, 'corpus', folder)
    os.makedirs(path, exist_ok=True)
    with open(os.path.join(path, name), 'wb') as f:
        f.write(data.encode() if isinstance(data, str) else data)


def obj_seeds():
    v = ''.join('v %g %g %g\n' % p for p in QUAD)
    write('obj_reader', 'plain.obj', v + 'f 1 2 3\nf 1 3 4\n')
    write('obj_reader', 'quad_relative.obj', v + 'f -4 -3 -2 -1\n')
    write('obj_reader', 'groups.obj', v + 'g wheel\nf 1 2 3\ng body\nusemtl tag_7\nf 2 4 3\ng wheel\nusemtl other\nf 1 3 4\n')
    write('obj_reader', 'attributes.obj', ''.join('v %g %g %g 0.5 0.25 1\n' % p for p in QUAD) +
          'vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvn 0 0 1\n# comment\ns 1\no thing\nf 1/1/1 2/2/1 3/3/1\nf 1//1 3//1 4//1\nf 1/1 3/3 4/4\n')
    write('obj_reader', 'crlf.obj', (v + 'f 1 2 3 4\n').replace('\n', '\r\n'))


def ply_header(fmt, vertex_props, faces, vertices=4, index='uint'):
    h = 'ply\nformat %s 1.0\ncomment seed\nelement vertex %d\n' % (fmt, vertices)
    h += ''.join('property %s %s\n' % p for p in vertex_props)
    h += 'element face %d\nproperty list uchar %s vertex_indices\nend_header\n' % (faces, index)
    return h


def ply_seeds():
    props = [('float', 'x'), ('float', 'y'), ('float', 'z')]
    body = ''.join('%g %g %g\n' % p for p in QUAD) + '3 0 1 2\n3 0 2 3\n'
    write('ply_reader', 'ascii.ply', ply_header('ascii', props, 2) + body)
    rich = props + [('float', 'nx'), ('float', 'ny'), ('float', 'nz'), ('float', 's'), ('float', 't'),
                    ('uchar', 'red'), ('uchar', 'green'), ('uchar', 'blue')]
    for fmt, end in (('binary_little_endian', '<'), ('binary_big_endian', '>')):
        data = b''.join(struct.pack(end + '8f3B', *p, 0, 0, 1, p[0], p[1], 255, 128, 0) for p in QUAD)
        data += struct.pack(end + 'B4i', 4, 0, 1, 2, 3)
        write('ply_reader', fmt + '.ply', ply_header(fmt, rich, 1, index='int').encode() + data)
    doubles = [('double', 'x'), ('double', 'y'), ('double', 'z'), ('ushort', 'alpha')]
    data = b''.join(struct.pack('<3dH', *p, 65535) for p in QUAD) + struct.pack('<B3H', 3, 0, 1, 2)
    header = ply_header('binary_little_endian', doubles, 1, index='ushort').replace(
        'end_header', 'element edge 1\nproperty int vertex1\nproperty int vertex2\nend_header')
    write('ply_reader', 'doubles_edges.ply', header.encode() + data + struct.pack('<2i', 0, 1))


def stl_seeds():
    def facet(a, b, c):
        return 'facet normal 0 0 1\n outer loop\n' + ''.join('  vertex %g %g %g\n' % p for p in (a, b, c)) + \
               ' endloop\nendfacet\n'
    q = QUAD
    write('stl_reader', 'ascii.stl', 'solid one\n' + facet(q[0], q[1], q[2]) + 'endsolid one\n'
          'solid tag_3\n' + facet(q[0], q[2], q[3]) + 'endsolid tag_3\n')
    tris = [(q[0], q[1], q[2]), (q[0], q[2], q[3])]
    data = b'solid but binary'.ljust(80, b' ') + struct.pack('<I', len(tris))
    for t in tris:
        data += struct.pack('<12fH', 0, 0, 1, *t[0], *t[1], *t[2], 0)
    write('stl_reader', 'binary.stl', data)


def off_seeds():
    v = ''.join('%g %g %g\n' % p for p in QUAD)
    write('off_reader', 'plain.off', 'OFF\n4 2 0\n' + v + '3 0 1 2\n3 0 2 3\n')
    write('off_reader', 'counts_inline_quad.off', 'OFF 4 1 0 # counts here\n' + v + '4 0 1 2 3\n')
    write('off_reader', 'stcnoff.off', 'STCNOFF\n3 1 0\n0 0 0 0 0 1 1 1 1 1 0 0\n1 0 0 0 0 1 0.75 0 0 0.5 0.5 0\n'
          '0 1 0 0 0 1 255 255 255 0 1\n3 0 1 2\n')


def gltf_document(uri):
    return {
        'asset': {'version': '2.0'}, 'scene': 0, 'scenes': [{'nodes': [0]}],
        'nodes': [{'mesh': 0, 'extensions': {'MSFT_lod': {'ids': [1]}}}, {'mesh': 1}],
        'meshes': [{'primitives': [{'attributes': {'POSITION': 0, 'TEXCOORD_0': 1}, 'indices': 2, 'material': 0}]},
                   {'primitives': [{'attributes': {'POSITION': 0}, 'indices': 3}]}],
        'materials': [{'name': 'paint', 'pbrMetallicRoughness': {'baseColorFactor': [1, 0, 0, 1]}}],
        'accessors': [
            {'bufferView': 0, 'componentType': 5126, 'count': 4, 'type': 'VEC3', 'min': [0, 0, 0], 'max': [1, 1, 0]},
            {'bufferView': 1, 'componentType': 5126, 'count': 4, 'type': 'VEC2'},
            {'bufferView': 2, 'componentType': 5123, 'count': 6, 'type': 'SCALAR'},
            {'bufferView': 2, 'componentType': 5123, 'count': 3, 'type': 'SCALAR'}],
        'bufferViews': [{'buffer': 0, 'byteLength': 48}, {'buffer': 0, 'byteOffset': 48, 'byteLength': 32},
                        {'buffer': 0, 'byteOffset': 80, 'byteLength': 12}],
        'buffers': [dict({'byteLength': 92}, **({'uri': uri} if uri else {}))],
    }


def gltf_seeds():
    data = b''.join(struct.pack('<3f', *p) for p in QUAD) + b''.join(struct.pack('<2f', p[0], p[1]) for p in QUAD)
    data += struct.pack('<6H', 0, 1, 2, 0, 2, 3)
    uri = 'data:application/octet-stream;base64,' + base64.b64encode(data).decode()
    write('gltf_reader', 'embedded.gltf', json.dumps(gltf_document(uri)))
    text = json.dumps(gltf_document(None)).encode()
    text += b' ' * (-len(text) % 4)
    data += b'\0' * (-len(data) % 4)
    glb = struct.pack('<4sII', b'glTF', 2, 12 + 8 + len(text) + 8 + len(data))
    glb += struct.pack('<II', len(text), 0x4E4F534A) + text + struct.pack('<II', len(data), 0x004E4942) + data
    write('gltf_reader', 'binary.glb', glb)


if __name__ == '__main__':
    obj_seeds()
    ply_seeds()
    stl_seeds()
    off_seeds()
    gltf_seeds()
