// 3DS scene loader: reads a 3DS chunk file into a Scene (meshes with materials and texture maps,
// point lights, target cameras, curves), Z-up to Y-up, each mesh in its own local axes (placed by
// its mesh matrix, or by the keyframer's hierarchy and pivot at frame 0 where it has them), and keeps
// the computed vertex normals in a side file, the normals cache (the scene path + ".normals").
#ifndef ORVALIS_SCENELOADER_H
#define ORVALIS_SCENELOADER_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Scene;
class SceneObject;

// 3DS chunk identifiers the loader handles; every other chunk is skipped.
enum {
    Chunk_Main = 0x4D4D,
    Chunk_Edit = 0x3D3D,
    Chunk_AmbientLight = 0x2100,
    Chunk_Fog = 0x2200,
    Chunk_Edit_Material = 0xAFFF,
    Chunk_Edit_Object = 0x4000,
    Chunk_Obj_TriMesh = 0x4100,
    Chunk_Mesh_Vertices = 0x4110,
    Chunk_Mesh_Faces = 0x4120,
    Chunk_Mesh_FaceMaterial = 0x4130,
    Chunk_Mesh_TexCoords = 0x4140,
    Chunk_Mesh_Smoothing = 0x4150,
    Chunk_Mesh_LocalAxes = 0x4160,
    Chunk_Obj_Light = 0x4600,
    Chunk_Light_Spot = 0x4610,
    Chunk_Light_Attenuate = 0x4625,
    Chunk_Light_OuterRange = 0x465A,
    Chunk_Light_Multiplier = 0x465B,
    Chunk_Obj_Camera = 0x4700,
    Chunk_Mat_Name = 0xA000,
    Chunk_Mat_Ambient = 0xA010,
    Chunk_Mat_Diffuse = 0xA020,
    Chunk_Mat_Specular = 0xA030,
    Chunk_Mat_Shininess = 0xA040,
    Chunk_Mat_ShinStrength = 0xA041,
    Chunk_Mat_Transparency = 0xA050,
    Chunk_Mat_SelfIllum = 0xA084,
    Chunk_Mat_TextureMap = 0xA200,
    Chunk_Mat_TextureMap2 = 0xA33A,
    Chunk_Mat_OpacityMap = 0xA210,
    Chunk_Mat_BumpMap = 0xA230,
    Chunk_Mat_ReflectionMap = 0xA220,
    Chunk_Mat_SelfIlluminationMap = 0xA33D,
    Chunk_Map_FileName = 0xA300,
    Chunk_Color_Float = 0x0010,
    Chunk_Color_24 = 0x0011,
    Chunk_Color_Lin24 = 0x0012,
    Chunk_Color_LinFloat = 0x0013,
    Chunk_Percent_Int = 0x0030,
    Chunk_Percent_Float = 0x0031,
};

// Loads the whole file into a new Scene the caller owns. None when the file cannot be read,
// does not begin with 0x4D4D or has no 0x3D3D chunk. Damaged parts (an object, a material, the
// rest of a cut file) are left out with one line on stderr each; the rest of the scene loads.
std::unique_ptr<Scene> LoadScene(const char *path);
// The same, with the scene in *scene_out (left as it was on failure); false for none.
bool LoadScene(const char *path, Scene **scene_out);

// The first mesh object named `name` in the file, with normals computed (the cache is not used);
// none if there is none. Loads the file's materials as LoadScene does.
SceneObject *LoadObject(const char *path, const char *name);

// Put in front of every (lowercased) texture file name; empty at start.
void SetTexturePath(const char *path);
// Writing the normals cache when LoadScene had to compute the normals; off at start.
void SetNormalFileSaving(bool on);

// What the loader saw of one texture map of a material.
struct SceneMapInfo {
    uint16_t chunk = 0;  // Chunk_Mat_TextureMap, ...
    int slot = 0;  // material texture slot
    float strength = 0.0f;  // the map's percentage, as a fraction
    std::string file;  // lowercased file name, without the texture path
};

struct SceneMaterialInfo {
    std::string name;
    std::vector<SceneMapInfo> maps;  // in file order
};

struct SceneLoadOptions {
    bool load_textures = true;  // false: maps are recorded but no picture is read (no GL needed)
    bool normals_cache = true;  // read (and when saving is on, write) name + ".normals"
    std::vector<SceneMaterialInfo> *materials = nullptr;  // receives the file's material table
    int *problems = nullptr;  // receives the number of faults reported (parts left out)
    std::vector<std::string> *problem_lines =
        nullptr;  // receives each fault's line, without the file name
    // Receives the mesh objects the file gave no texture coordinates (theirs are all zero).
    std::vector<const SceneObject *> *without_texcoords = nullptr;
};

// LoadScene on a file image held in memory: reads only [data, data + size). `name` stands for
// the file in messages and, with options.normals_cache, names the cache.
std::unique_ptr<Scene> LoadSceneFromMemory(const unsigned char *data, std::size_t size,
                                           const char *name, const SceneLoadOptions &options);
bool LoadSceneFromMemory(const unsigned char *data, std::size_t size, const char *name,
                         Scene **scene_out, const SceneLoadOptions &options);

// The normals cache. Reading gives every object of the scene the normals of the entry with its
// name and vertex count; false (leaving some normals replaced) when the cache does not match the
// scene or is damaged. Writing: nothing happens when the file cannot be made.
bool ReadNormalsFile(const char *path, Scene *scene);
bool ReadNormalsData(const unsigned char *data, std::size_t size, Scene *scene);
void WriteNormalsFile(const char *path, const Scene *scene);

#endif
