// 3DS output: the binary chunk tree (main, editor, materials with texture-map file names, mesh
// objects with vertices, texture coordinates, local axes, faces and face material groups, lights,
// cameras, and curves as objects with points but no faces), from data in engine coordinates.
#ifndef MKCONTENT_TDSWRITER_H
#define MKCONTENT_TDSWRITER_H

#include <cstdint>
#include <string>
#include <vector>

#include "materialdef.h"
#include "meshgen.h"

struct TdsMeshDef {
    std::string name;
    MeshData mesh;  // local coordinates around `origin`
    V3 origin;  // the object's place in the scene
    std::string material;  // name of a material of the scene
};
struct TdsLightDef {
    std::string name;
    V3 position;
    V3 color{1, 1, 1};
    bool attenuate = false;
    float range = 10000;  // outer range, used for attenuation
    float multiplier = 1;
};
struct TdsCameraDef {
    std::string name;
    V3 position, target;
    float roll = 0;  // radians
    float lens = 60;  // the engine's field of view is lens x pi / 360 / 1.33333 (vertical)
};
struct TdsCurveDef {
    std::string name;
    std::vector<V3> points;
};
struct TdsScene {
    V3 ambient{0, 0, 0};
    std::vector<MaterialDef> materials;
    std::vector<TdsMeshDef> meshes;
    std::vector<TdsLightDef> lights;
    std::vector<TdsCameraDef> cameras;
    std::vector<TdsCurveDef> curves;
};

// Lens value that gives a vertical field of view of `degrees` in the engine.
float lens_for_vertical_fov(float degrees);

// The file's bytes, little-endian. Meshes are limited to 65535 vertices and faces.
std::vector<uint8_t> tds_bytes(const TdsScene &scene);

#endif
