// How a part takes its content and reports what is missing: ASE objects, 3DS scenes and pictures,
// each with the one stderr line the part states for it. What a part owns comes as a unique_ptr;
// pictures stay the texture manager's. Callers include the headers of what they destroy.
#ifndef BRAKMOOR_PARTCONTENT_H
#define BRAKMOOR_PARTCONTENT_H

#include <memory>
#include <string>
#include <vector>

class Scene;
class SceneObject;
class Texture;
namespace dsys {
class Part;
}

namespace partcontent {

// Writes `line` and a newline to stderr, as given: the loaders have named the file already.
void report_missing(const std::string &line);
// How many lines report_missing has written so far: a part made again from changed content
// that adds to it lacks something the last one had.
unsigned long missing_reports();

// The object `name` of the ASE file `file` (on the model load path), owned by the caller; none,
// with `missing` reported, when it cannot be had.
std::unique_ptr<SceneObject> ase_object(const char *name, const char *file,
                                        const std::string &missing);

// The 3DS scene at `path`, owned by the caller; none, with `missing` reported, when it cannot be
// loaded.
std::unique_ptr<Scene> scene(const char *path, const std::string &missing);

// What a part draws with from its 3DS scene besides the objects the scene draws on its own. A
// scene made for another show loads without a fault and yet lacks them: without a camera the
// scene draws nothing, without a light only the ambient light shows it.
struct ScenePieces {
    bool camera = true;  // the active camera
    bool light = true;  // at least one light
    std::vector<const char *> curves;  // by name
    std::vector<const char *> objects;  // by name
};

// Writes one line naming the part, the scene's file and every one of `pieces` that `scene` lacks
// (`part_statues: scene "statues.3ds" has no camera, no curve "cpath01"`); nothing when it has
// them all. Call it before the part takes objects out of the scene. True when nothing lacks.
bool report_scene_lacks(const char *part, const char *file, const Scene &scene,
                        const ScenePieces &pieces);

// The picture at `path`, borrowed from the texture manager (which keeps it for the whole run);
// none, with `missing` reported, when it cannot be loaded.
Texture *texture(const std::string &path, const std::string &missing);
// The same without a line of the part's own: the picture reader names the file.
Texture *texture(const std::string &path);
// Looked for quietly: none, and nothing read or printed, when the file does not exist.
Texture *optional_texture(const std::string &path);

// Where `part` started on the demo clock, which places its time on the synced tracks' rows;
// `script_start`, where the demo script starts it, while no demo runs (a part drawn on its own,
// or warmed up before the demo starts).
unsigned long demo_start(const dsys::Part &part, unsigned long script_start);

}  // namespace partcontent

#endif
