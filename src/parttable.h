// The show's parts in one table: the name each registers under, how it is made, and the content
// files it reads, in construction order. Start-up makes the parts from it; the working mode's
// reload rebuilds the part whose file changed.
#ifndef BRAKMOOR_PARTTABLE_H
#define BRAKMOOR_PARTTABLE_H

#include <memory>
#include <string>
#include <vector>

namespace dsys {
class Part;
}

struct PartEntry {
    const char *name;  // the name it registers under, as the script spells it
    std::unique_ptr<dsys::Part> (*make)();  // loads its content; reports what is missing
    std::vector<std::string> files;  // content files it reads, as the show opens them
};

// The show's parts, in construction order (the rows of showcontent::SHOW_PARTS).
const std::vector<PartEntry> &show_parts();

// The entries that read `path`; none for a file no part reads.
std::vector<const PartEntry *> parts_reading(const std::string &path);

#endif
