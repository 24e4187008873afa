// ASE output: the ASCII scene export text ("*3DSMAX_ASCIIEXPORT" header, scene, material list
// and one *GEOMOBJECT block per object), from meshes in engine coordinates.
#ifndef MKCONTENT_ASEWRITER_H
#define MKCONTENT_ASEWRITER_H

#include <string>
#include <vector>

#include "materialdef.h"
#include "meshgen.h"

struct AseObjectDef {
    std::string name;
    MeshData mesh;  // local coordinates; the node transform is the identity
    int material = -1;  // index into the material list, -1 for none
};

// The whole file as text. Positions become the file's z-up axes and faces its winding, so that
// a reader which swaps y and z and stores A, C, B gets the meshes back as given.
std::string ase_text(const std::string &scene_name, const std::vector<MaterialDef> &materials,
                     const std::vector<AseObjectDef> &objects);

#endif
