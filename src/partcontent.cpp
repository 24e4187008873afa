// How a part takes its content and reports what is missing (see partcontent.h).
#include "partcontent.h"

#include <cstdio>

#include "orvalis/aseimport.h"
#include "orvalis/object.h"
#include "orvalis/scene.h"
#include "orvalis/sceneloader.h"
#include "orvalis/textures.h"
#include "orvalis/printable.h"

namespace partcontent {

void report_missing(const std::string &line)
{
    std::fprintf(stderr, "%s\n", printable(line).c_str());  // names come from the files
}

std::unique_ptr<SceneObject> ase_object(const char *name, const char *file,
                                        const std::string &missing)
{
    std::unique_ptr<SceneObject> object(load_object_ase(name, file, ASE_FROM_FILE));
    if (!object)
        report_missing(missing);
    return object;
}

std::unique_ptr<Scene> scene(const char *path, const std::string &missing)
{
    Scene *loaded = nullptr;
    if (!LoadScene(path, &loaded)) {
        report_missing(missing);
        return nullptr;
    }
    return std::unique_ptr<Scene>(loaded);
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
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f)
        return nullptr;
    std::fclose(f);
    return get_texture(path);
}

}  // namespace partcontent
