// The table of the show's parts.
#include "parttable.h"

#include "part_hairy.h"
#include "part_pic.h"
#include "part_start.h"
#include "part_statues.h"
#include "part_tunnel.h"
#include "part_tunnel2.h"
#include "part_volsph.h"
#include "showcontent.h"

namespace {

template <class P>
std::unique_ptr<dsys::Part> make()
{
    return std::make_unique<P>();
}

// A 3DS scene with the normals cache read beside it.
std::vector<std::string> scene_files(const showcontent::DataFile &scene)
{
    return {scene.path(), std::string(scene.path()) + ".normals"};
}

std::vector<std::string> with(std::vector<std::string> files,
                              std::initializer_list<showcontent::DataFile> more)
{
    for (const showcontent::DataFile &f : more)
        files.push_back(f.path());
    return files;
}

std::vector<PartEntry> make_table()
{
    namespace sc = showcontent;
    std::vector<PartEntry> t;
    t.push_back({sc::volsph::PART, make<PartVolSph>,
                 with({sc::spheres::MODELS.path()},
                      {sc::volsph::SHELL_TEXTURE, sc::volsph::CORE_TEXTURE, sc::volsph::CREDITS[0],
                       sc::volsph::CREDITS[1], sc::volsph::CREDITS[2], sc::volsph::CREDITS[3],
                       sc::volsph::CREDITS[4]})});
    t.push_back({sc::start::PART, make<PartStart>,
                 with({sc::start::MODELS.path()},
                      {sc::start::TEXTURES[0], sc::start::TEXTURES[1], sc::start::TEXTURES[2],
                       sc::start::TEXTURES[3], sc::start::REFLECTION})});
    t.push_back(
        {sc::hairy::PART, make<PartHairy>,
         with({sc::spheres::MODELS.path()}, {sc::hairy::FUR, sc::hairy::GREETZ_BACKGROUND,
                                             sc::hairy::GREETZ_TEXT, sc::hairy::GREETZ_SURROUND})});
    t.push_back({sc::tunnel::PART, make<PartTunnel>,
                 with(scene_files(sc::tunnel::SCENE),
                      {sc::tunnel::WALL_TEXTURE, sc::tunnel::RIB_TEXTURE, sc::tunnel::OVERLAY})});
    t.push_back(
        {sc::statues::PART, make<PartStatues>,
         with(scene_files(sc::statues::SCENE),
              {sc::statues::PLAZA_TEXTURE, sc::statues::MARBLE_TEXTURE, sc::statues::ONYX_TEXTURE,
               sc::statues::PLINTH_TEXTURE, sc::statues::KNOT_TEXTURE,
               sc::statues::STAR_TEXTURES[0], sc::statues::STAR_TEXTURES[1]})});
    t.push_back({sc::tunnel2::PART, make<PartTunnel2>,
                 with(scene_files(sc::tunnel2::SCENE),
                      {sc::tunnel2::THING_TEXTURE, sc::tunnel2::TORUS_TEXTURE,
                       sc::tunnel2::HALL_TEXTURE, sc::tunnel2::OVERLAY})});
    t.push_back({sc::pic::PART, make<PartPic>,
                 with({}, {sc::pic::PAINTING, sc::pic::TITLE, sc::pic::PARTICLE})});
    return t;
}

}  // namespace

const std::vector<PartEntry> &show_parts()
{
    static const std::vector<PartEntry> table = make_table();
    return table;
}

std::vector<const PartEntry *> parts_reading(const std::string &path)
{
    std::vector<const PartEntry *> readers;
    for (const PartEntry &e : show_parts())
        for (const std::string &f : e.files)
            if (f == path) {
                readers.push_back(&e);
                break;
            }
    return readers;
}
