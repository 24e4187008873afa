// How a part takes its content and reports what is missing (see partcontent.h).
#include "partcontent.h"

#include <cstdio>

#include "dsys/part.h"
#include "orvalis/aseimport.h"
#include "orvalis/object.h"
#include "orvalis/scene.h"
#include "orvalis/sceneloader.h"
#include "orvalis/printable.h"
#include "orvalis/textures.h"

namespace partcontent {

namespace {
// Written only by report_missing, on the GL thread that makes the parts.
unsigned long reported = 0;
}  // namespace

void report_missing(const std::string &line)
{
    // The line goes in as an argument, not as the format, so a percent sign in a file name is
    // printed as it is.
    std::fprintf(stderr, "%s\n", printable(line).c_str());  // names come from the files
    ++reported;
}

unsigned long missing_reports()
{
    return reported;
}

std::unique_ptr<SceneObject> ase_object(const char *name, const char *file,
                                        const std::string &missing)
{
    // The loader's raw pointer gets its owner at once; a null one leaves the unique_ptr empty,
    // which the test below reports.
    std::unique_ptr<SceneObject> object(load_object_ase(name, file, ASE_FROM_FILE));
    if (!object)
        report_missing(missing);
    return object;
}

std::unique_ptr<Scene> scene(const char *path, const std::string &missing)
{
    Scene *loaded = nullptr;
    // The return value decides, not the pointer: `loaded` is given an owner only after a success.
    if (!LoadScene(path, &loaded)) {
        report_missing(missing);
        return nullptr;
    }
    return std::unique_ptr<Scene>(loaded);
}

bool report_scene_lacks(const char *part, const char *file, const Scene &scene,
                        const ScenePieces &pieces)
{
    // Everything lacking is gathered first, so a scene with several gaps still gives one line and
    // adds one to the count of missing_reports.
    std::vector<std::string> lacks;
    if (pieces.camera && !scene.get_active_camera())
        lacks.push_back("no camera");
    if (pieces.light) {
        bool any = false;
        // A light may sit in any slot, so empty ones are passed over and the search ends at the
        // first one filled.
        for (int slot = 0; slot < SCENE_MAX_LIGHTS && !any; ++slot)
            any = scene.get_light_slot(slot) != nullptr;
        if (!any)
            lacks.push_back("no light");
    }
    for (const char *name : pieces.curves)
        if (!scene.get_curve(name))
            lacks.push_back(std::string("no curve \"") + name + "\"");
    for (const char *name : pieces.objects)
        if (!scene.get_object(name))
            lacks.push_back(std::string("no object \"") + name + "\"");
    // A complete scene leaves here, with nothing printed and the count unchanged.
    if (lacks.empty())
        return true;
    std::string line = std::string(part) + ": scene \"" + file + "\" has ";
    // The separator goes before each entry but the first: "no camera, no light".
    for (std::size_t i = 0; i < lacks.size(); ++i)
        line += (i ? ", " : "") + lacks[i];
    report_missing(line);
    return false;
}

Texture *texture(const std::string &path, const std::string &missing)
{
    Texture *picture = get_texture(path);
    if (!picture)
        report_missing(missing);
    return picture;
}

Texture *texture(const std::string &path)
{
    return get_texture(path);
}

Texture *optional_texture(const std::string &path)
{
    // Opening the file is only a test that it exists. Without it get_texture would be asked for an
    // absent picture, and the picture reader would name it on stderr. A file that exists but
    // cannot be read as a picture still goes that way.
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f)
        return nullptr;
    std::fclose(f);
    return get_texture(path);
}

unsigned long demo_start(const dsys::Part &part, unsigned long script_start)
{
    // The part is asked for its start only while a demo runs; otherwise the script's time stands
    // in, so the tracks are still read at the rows meant for this part.
    return dsys::demo_running() ? part.demo_time_of_start() : script_start;
}

}  // namespace partcontent
