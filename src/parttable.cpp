// How each part of the show's table is made. The names and the files are the GL-free half in
// showcontent.h; this half adds the factories, row for row in the same order.
#include "parttable.h"

#include <iterator>

#include "part_hairy.h"
#include "part_pic.h"
#include "part_start.h"
#include "part_statues.h"
#include "part_tunnel.h"
#include "part_tunnel2.h"
#include "part_volsph.h"
#include "showcontent.h"

namespace {

namespace sc = showcontent;

// Gives every part class a plain function of one signature, so that makers of different classes
// fit the same pointer in PartMaker. Nothing is constructed until that pointer is called.
template <class P>
std::unique_ptr<dsys::Part> make()
{
    return std::make_unique<P>();
}

struct PartMaker {
    const char *name;  // the row of showcontent::SHOW_PARTS it makes
    std::unique_ptr<dsys::Part> (*make)();
};

// make_table pairs these rows with SHOW_PARTS by index alone; the names here serve only the check
// below. A new part needs its row at the same position in both tables.
constexpr PartMaker MAKERS[] = {
    {sc::volsph::PART, make<PartVolSph>},   {sc::start::PART, make<PartStart>},
    {sc::hairy::PART, make<PartHairy>},     {sc::tunnel::PART, make<PartTunnel>},
    {sc::statues::PART, make<PartStatues>}, {sc::tunnel2::PART, make<PartTunnel2>},
    {sc::pic::PART, make<PartPic>},
};

constexpr bool rows_match()
{
    // The sizes are compared first, so the loop never indexes past the end of MAKERS.
    if (std::size(MAKERS) != sc::SHOW_PART_COUNT)
        return false;
    for (std::size_t i = 0; i < sc::SHOW_PART_COUNT; ++i)
        if (!sc::detail::same_text(MAKERS[i].name, sc::SHOW_PARTS[i].name))
            return false;
    return true;
}
static_assert(rows_match(), "every row of showcontent::SHOW_PARTS needs its maker here, in order");

std::vector<PartEntry> make_table()
{
    std::vector<PartEntry> t;
    for (std::size_t i = 0; i < sc::SHOW_PART_COUNT; ++i) {
        const sc::PartContent &p = sc::SHOW_PARTS[i];
        PartEntry e{p.name, MAKERS[i].make, {}};
        // A scene counts as two files, its own path and the same path with ".normals" added, so a
        // change to either finds the part.
        if (p.has_scene()) {
            e.files.push_back(p.scene->path());
            e.files.push_back(std::string(p.scene->path()) + ".normals");  // the normals cache
        }
        // Each run is a pointer to its first file and a count, so a part can list several separate
        // stretches of files.
        for (const sc::FileRun &run : p.files)
            for (std::size_t k = 0; k < run.count; ++k)
                e.files.push_back(run.first[k].path());
        t.push_back(std::move(e));
    }
    return t;
}

}  // namespace

// Built on the first call and constant from then on, which keeps the entry pointers handed out by
// parts_reading valid.
const std::vector<PartEntry> &show_parts()
{
    static const std::vector<PartEntry> table = make_table();
    return table;
}

std::vector<const PartEntry *> parts_reading(const std::string &path)
{
    std::vector<const PartEntry *> readers;
    // Paths are compared as exact text, so `path` must be spelled as the table has it. Readers
    // come out in construction order.
    for (const PartEntry &e : show_parts())
        for (const std::string &f : e.files)
            if (f == path) {
                readers.push_back(&e);
                // One match is enough: a part that lists the same file twice is still returned
                // once.
                break;
            }
    return readers;
}
