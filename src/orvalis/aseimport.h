// Object import from ASE data: one named object of an ASE file or text as a ready-to-draw
// SceneObject, with its material, texture and environment maps and its own transform.
#ifndef ORVALIS_ASEIMPORT_H
#define ORVALIS_ASEIMPORT_H

class SceneObject;
struct AseObject;
struct AseMaterial;

// Kinds of load path.
enum { PATH_TEXTURES = 0, PATH_MODELS = 1 };

// Flags of load_object_ase. Bit 0 decides first: with it set the source is a file name.
enum { ASE_FROM_FILE = 1, ASE_FROM_MEMORY = 2 };

// Process-wide prefixes, none at start. PATH_TEXTURES goes in front of map file names,
// PATH_MODELS in front of ASE file names. Keeps a copy of path (null: none); other kinds are ignored.
void set_load_path(const char *path, int kind);
const char *get_load_path(int kind);  // none for an unknown kind or an unset prefix

// A new object (owned by the caller) built from the object named `name` (exact match) in `source`,
// a file name with ASE_FROM_FILE or the ASE text itself with ASE_FROM_MEMORY (not copied, not
// changed). None when the data cannot be opened, has no such object, or the object is unusable.
// Normals are recomputed smooth normals; the object's name is left empty and it stays dynamic.
// A file is read again whenever it may have changed since the last call (path, size, time).
SceneObject *load_object_ase(const char *name, const char *source, unsigned flags);

// What load_object_ase builds from an object's records (the material may be none): vertices
// brought from world space into the node's own space by the inverse of its *NODE_TM, one vertex
// per (position, texture coordinates) its faces' corners use, mapping channel 1 in
// texture set 0 and channel 2 (or 1 again) in set 1. Without load_textures no picture is read.
// None, with a message naming `source`, when 16-bit indices cannot address the vertices.
SceneObject *build_ase_object(const AseObject &object, const AseMaterial *material,
                              const char *source, bool load_textures);

#endif
