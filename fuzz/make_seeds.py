#!/usr/bin/env python3
"""Writes the hand-made seed files of the fuzz corpora into fuzz/seeds/<target>/, and the fixed
files targets read beside their input into fuzz/data/."""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def out(target, name, data):
    path = os.path.join(HERE, 'seeds', target, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb') as f:
        f.write(data if isinstance(data, bytes) else data.encode())


def chunk(cid, body=b'', *kids):
    inner = body + b''.join(kids)
    return struct.pack('<HI', cid, len(inner) + 6) + inner


def f32(*v):
    return struct.pack('<%df' % len(v), *v)


def w16(*v):
    return struct.pack('<%dH' % len(v), *v)


def s(text):
    return text.encode() + b'\0'


def tri_mesh(name, verts, faces, extra=(), face_kids=()):
    body = w16(len(verts)) + b''.join(f32(*p) for p in verts)
    fb = w16(len(faces)) + b''.join(w16(*f, 0) for f in faces)
    return chunk(0x4000, s(name), chunk(0x4100, b'', chunk(0x4110, body), *extra, chunk(0x4120, fb, *face_kids)))


def scene(*edit, after=()):
    return chunk(0x4D4D, b'', chunk(0x0002, struct.pack('<I', 3)), chunk(0x3D3D, b'', *edit), *after)


quad = [(0, 0, 0), (1, 0, 0), (0, 1, 0), (1, 1, 0)]
quad_faces = [(0, 1, 2), (1, 3, 2)]
uv = chunk(0x4140, w16(4) + f32(0, 0, 1, 0, 0, 1, 1, 1))
axes = chunk(0x4160, f32(1, 0, 0, 0, 1, 0, 0, 0, 1, 5, 6, 7))
material = chunk(0xAFFF, b'',
                 chunk(0xA000, s('Stone')),
                 chunk(0xA010, b'', chunk(0x0011, bytes([10, 20, 30])), chunk(0x0012, bytes([1, 2, 3]))),
                 chunk(0xA020, b'', chunk(0x0010, f32(0.5, 0.6, 0.7))),
                 chunk(0xA030, b'', chunk(0x0013, f32(1, 1, 1))),
                 chunk(0xA040, b'', chunk(0x0030, w16(40))),
                 chunk(0xA041, b'', chunk(0x0031, f32(0.5))),
                 chunk(0xA050, b'', chunk(0x0030, w16(20))),
                 chunk(0xA084, b'', chunk(0x0030, w16(10))),
                 chunk(0xA200, b'', chunk(0x0030, w16(100)), chunk(0xA300, s('Stone.PNG')), chunk(0xA351, w16(0))),
                 chunk(0xA230, b'', chunk(0x0030, w16(50)), chunk(0xA300, s('bump.png'))),
                 chunk(0xA220, b'', chunk(0x0031, f32(0.6)), chunk(0xA300, s('env.png'))),
                 chunk(0xA33D, b'', chunk(0xA300, s('glow.png'))))
light = chunk(0x4000, s('Lamp'), chunk(0x4600, f32(1, 2, 3), chunk(0x0010, f32(1, 0.5, 0)),
                                      chunk(0x4610, f32(0, 0, 0, 30, 40)), chunk(0x4625), chunk(0x465A, f32(300)),
                                      chunk(0x465B, f32(2))))
camera = chunk(0x4000, s('Cam'), chunk(0x4700, f32(0, -10, 0, 0, 0, 0, 0.3, 48), chunk(0x4720, f32(1, 1000))))
curve = chunk(0x4000, s('Path'), chunk(0x4100, b'', chunk(0x4110, w16(3) + f32(0, 0, 0, 10, 0, 0, 20, 5, 0))))
textured = tri_mesh('Box', quad, quad_faces, extra=(uv, axes),
                    face_kids=(chunk(0x4130, s('Stone') + w16(2, 0, 1)), chunk(0x4150, struct.pack('<2I', 1, 1))))

out('3ds', 'full.3ds', scene(chunk(0x2100, b'', chunk(0x0010, f32(0.1, 0.2, 0.3))), material, textured, light, camera,
                             curve, after=(chunk(0xB000, b'', chunk(0xB00A, w16(5) + s('x'))),)))
out('3ds', 'mesh.3ds', scene(tri_mesh('Tri', quad[:3], [(0, 1, 2)])))
out('3ds', 'fog.3ds', scene(chunk(0x2200, f32(1, 2, 3, 4), chunk(0x2210)), tri_mesh('Tri', quad[:3], [(0, 1, 2)])))
out('3ds', 'lights.3ds', scene(*[light] * 9, camera, camera))
out('3ds', 'curve.3ds', scene(curve))

# The scene beside the normals cache: meshes of 4, 3, 3 and 5 vertices, the two of 3 sharing a
# name, no texture maps (the target has no GL context). Its cache entries are in file order.
fan = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0), (-1, 0, 0)]
normals_meshes = [('Box', quad, quad_faces), ('Tri', quad[:3], [(0, 1, 2)]), ('Tri', quad[1:], [(0, 1, 2)]),
                  ('Fan', fan, [(0, 1, 2), (0, 2, 3), (0, 3, 4)])]
normals_scene = scene(*[tri_mesh(n, v, f) for n, v, f in normals_meshes])
with open(os.path.join(HERE, 'data', 'normals_scene.3ds'), 'wb') as f:
    f.write(normals_scene)


def normals_cache(entries):
    data = struct.pack('<I', len(entries))
    for name, normals in entries:
        data += s(name) + struct.pack('<I', len(normals)) + b''.join(f32(*n) for n in normals)
    return data


up = (0, 1, 0)
cache = [(n, [up] * len(v)) for n, v, _ in normals_meshes]
out('normals', 'match.normals', normals_cache(cache))
out('normals', 'reordered.normals', normals_cache([cache[3], cache[2], cache[0], cache[1]]))
out('normals', 'wrong_count.normals', normals_cache(cache[:1] + [('Tri', [up] * 4)] + cache[2:]))
out('normals', 'cut.normals', normals_cache(cache)[:-5])

ase = '''*3DSMAX_ASCIIEXPORT	200
*MATERIAL_LIST {
	*MATERIAL_COUNT 2
	*MATERIAL 0 {
		*MATERIAL_NAME "Stone"
		*MATERIAL_AMBIENT 0.1000	0.2000	0.3000
		*MATERIAL_DIFFUSE 0.4000	0.5000	0.6000
		*MATERIAL_SPECULAR 1.0000	1.0000	1.0000
		*MATERIAL_SHINE 0.2500
		*MATERIAL_SHINESTRENGTH 0.5000
		*MATERIAL_TRANSPARENCY 0.2500
		*MATERIAL_SELFILLUM 0.7500
		*MAP_DIFFUSE {
			*MAP_NAME "Map #1"
			*MAP_CLASS "Bitmap"
			*BITMAP "C:\\maps\\stone.png"
		}
	}
	*MATERIAL 1 {
		*MATERIAL_NAME "Chrome"
		*MATERIAL_AMBIENT 0.0000	0.0000	0.0000
		*MATERIAL_DIFFUSE 0.5000	0.5000	0.5000
		*MATERIAL_SPECULAR 0.9000	0.9000	0.9000
		*MATERIAL_SHINE 0.5000
		*MATERIAL_SHINESTRENGTH 1.0000
		*MATERIAL_TRANSPARENCY 0.0000
		*MATERIAL_SELFILLUM 0.0000
		*MAP_REFLECT {
			*MAP_NAME "Env"
			*MAP_CLASS "Checker"
			*BITMAP "env.png"
		}
	}
}
*GEOMOBJECT {
	*NODE_NAME "Ball"
	*NODE_TM {
		*TM_POS 10.0000	20.0000	30.0000
		*TM_ROTAXIS 0.0000	0.0000	1.0000
		*TM_ROTANGLE 3.14159
		*TM_SCALE 1.0000	2.0000	3.0000
	}
	*MESH {
		*MESH_NUMVERTEX 4
		*MESH_NUMFACES 2
		*MESH_VERTEX_LIST {
			*MESH_VERTEX    0	0.0000	0.0000	0.0000
			*MESH_VERTEX    1	1.0000	0.0000	0.0000
			*MESH_VERTEX    2	0.0000	1.0000	0.0000
			*MESH_VERTEX    3	1.0000	2.0000	3.0000
		}
		*MESH_FACE_LIST {
			*MESH_FACE    0:    A:    0 B:    1 C:    2 AB:    1 BC:    1 CA:    0	 *MESH_SMOOTHING 1 	*MESH_MTLID 0
			*MESH_FACE    1:    A:    1 B:    3 C:    2 AB:    1 BC:    1 CA:    0	 *MESH_SMOOTHING 1 	*MESH_MTLID 0
		}
		*MESH_NUMTVERTEX 4
		*MESH_TVERTLIST {
			*MESH_TVERT 0	0.2500	0.7500	0.0000
			*MESH_TVERT 1	0.5000	0.5000	0.0000
			*MESH_TVERT 2	0.1000	0.1000	0.0000
			*MESH_TVERT 3	0.9000	0.9000	0.0000
		}
	}
	*MATERIAL_REF 0
}
*GEOMOBJECT {
	*NODE_NAME "Cube"
	*NODE_TM {
		*TM_POS 0.0000	0.0000	0.0000
		*TM_ROTAXIS 1.0000	0.0000	0.0000
		*TM_ROTANGLE 0.0000
		*TM_SCALE 1.0000	1.0000	1.0000
	}
	*MESH {
		*MESH_NUMVERTEX 3
		*MESH_NUMFACES 1
		*MESH_VERTEX_LIST {
			*MESH_VERTEX    0	0.0000	0.0000	0.0000
			*MESH_VERTEX    1	1.0000	0.0000	0.0000
			*MESH_VERTEX    2	0.0000	1.0000	0.0000
		}
		*MESH_FACE_LIST {
			*MESH_FACE    0:    A:    0 B:    1 C:    2
		}
	}
	*MATERIAL_REF 1
}
'''
out('ase', 'two_objects.ase', ase)


def png(width, height, color_type, depth, rows, palette=None, interlace=0):
    def pchunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)
    raw = b''.join(b'\0' + r for r in rows)
    data = b'\x89PNG\r\n\x1a\n' + pchunk(b'IHDR', struct.pack('>IIBBBBB', width, height, depth, color_type, 0, 0, interlace))
    if palette:
        data += pchunk(b'PLTE', palette)
    return data + pchunk(b'IDAT', zlib.compress(raw)) + pchunk(b'IEND', b'')


out('png', 'rgb.png', png(2, 2, 2, 8, [bytes([255, 0, 0, 0, 255, 0]), bytes([0, 0, 255, 9, 9, 9])]))
out('png', 'rgba.png', png(2, 1, 6, 8, [bytes([1, 2, 3, 4, 5, 6, 7, 8])]))
out('png', 'rgba16.png', png(1, 1, 6, 16, [bytes(range(8))]))
out('png', 'grey.png', png(2, 1, 0, 8, [bytes([0, 255])]))
out('png', 'palette.png', png(2, 1, 3, 8, [bytes([0, 1])], palette=bytes([255, 0, 0, 0, 255, 0])))
out('png', 'interlaced.png', png(3, 3, 2, 8, [bytes(9)] * 3, interlace=1))

out('config', 'orvalis.conf', '# video mode\nresolution = 640x480\nbpp = 32\nzbuffer = 24\nstencil = 8\n'
                              'fullscreen = false\ndontcare = 0\n')
out('config', 'odd.conf', 'resolution=1x1\nbpp=16\nfullscreen=true\n=\nkey only\n')
out('script', 'demoscript', '# the show\n0      set_rtarget part_start t0\n0      start_part part_start\n'
                            '0      set_clear part_start false\n14000  end_part part_start\n'
                            '14000  rename_part part_pic pic2\n99999  end.\n')
out('script', 'odd', '12 unknown thing\nabc start_part x\n4294967296 start_part y\n\n#\n')
# Lines that wait for the clock (an earlier time after a later one), a retarget and a last line
# with an argument but no line break.
out('script', 'waiting', '10 start_part part_start\n5 end_part part_start\n700 set_rtarget part_pic t2\n'
                         '2000 set_clear part_pic true')


# A keyframer section placing two meshes, the second a child of the first: node ids, headers
# with names and parents, a pivot, and one key in each track (the rotation key with a tension
# value, so its spline flags are read too).
def track(values, spline=0, extra=()):
    return struct.pack('<H2II', 0, 0, 0, 1) + struct.pack('<IH', 0, spline) + f32(*extra) + f32(*values)


def node(node_id, name, parent, *tracks):
    return chunk(0xB002, b'', chunk(0xB030, w16(node_id)), chunk(0xB010, s(name) + w16(0, 0, parent)),
                 chunk(0xB013, f32(0.5, 0, 0)), *tracks)


keyframer = chunk(0xB000, b'', chunk(0xB00A, w16(5) + s('kf') + struct.pack('<I', 100)),
                  chunk(0xB001, b'', chunk(0xB010, s('$AMBIENT$') + w16(0, 0, 0xFFFF))),
                  node(0, 'Box', 0xFFFF, chunk(0xB020, track((1, 2, 3))),
                       chunk(0xB021, track((0.5, 0, 0, 1), spline=1, extra=(0.25,))), chunk(0xB022, track((2, 2, 2)))),
                  node(1, 'Tri', 0, chunk(0xB020, track((0, 1, 0)))))
out('3ds', 'keyframer.3ds', scene(tri_mesh('Box', quad, quad_faces), tri_mesh('Tri', quad[:3], [(0, 1, 2)]),
                                  after=(keyframer,)))

# Pictures the reader expands or refuses by bit depth: grey of 4 bits, a palette with a
# transparency chunk, a two-colour (1-bit) picture.
def png_chunks(width, height, color_type, depth, rows, extra=b''):
    def pchunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)
    raw = b''.join(b'\0' + r for r in rows)
    head = b'\x89PNG\r\n\x1a\n' + pchunk(b'IHDR', struct.pack('>IIBBBBB', width, height, depth, color_type, 0, 0, 0))
    return head + b''.join(pchunk(k, d) for k, d in extra) + pchunk(b'IDAT', zlib.compress(raw)) + pchunk(b'IEND', b'')


out('png', 'grey4.png', png_chunks(4, 1, 0, 4, [bytes([0x0F, 0xA5])]))
out('png', 'palette_trns.png', png_chunks(2, 1, 3, 8, [bytes([0, 1])],
                                          extra=((b'PLTE', bytes([255, 0, 0, 0, 0, 255])), (b'tRNS', bytes([128])))))
out('png', 'one_bit.png', png_chunks(8, 1, 0, 1, [bytes([0xAA])]))

# The fade command: a time, a darkness; and two malformed ones.
out('script', 'fade', '0 fade 500 1\n600 fade 250 0.25\n700 fade x 1\n800 fade 100 0.5x\n900 end.\n')
