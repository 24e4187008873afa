// Writing the editor's document.
#include "dsys/sync/rocketdoc.h"

#include <cstdio>

namespace dsys {
namespace sync {

namespace {

// Escapes text for use between double quotes, which is why an apostrophe can stay as it is. Each
// input character is looked at once, so the ampersand of an added entity is not escaped again: a<b
// becomes a&lt;b.
std::string attribute(const std::string &text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

}  // namespace

// Tracks and keys are written in the order the vectors hold them; a track without keys still gets
// its element.
std::string rocket_document(const std::vector<Track> &tracks, std::uint32_t rows)
{
    const std::string n = std::to_string(rows);
    std::string doc = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rocket>\n";
    doc += "  <tracks rows=\"" + n + "\" startRow=\"0\" endRow=\"" + n + "\">\n";
    for (const Track &t : tracks) {
        doc += "    <track name=\"" + attribute(t.name()) +
               "\" folded=\"0\" muteKeyCount=\"0\" color=\"ff000000\">\n";
        for (const Key &k : t.keys()) {
            // Nine digits give the float back exactly.
            char value[32];
            // At most 15 characters, as in -1.17549435e-38, so the buffer has room to spare.
            std::snprintf(value, sizeof value, "%.9g", double(k.value));
            // The interpolation goes out as its enum number, so renumbering the enum changes what
            // the document says.
            doc += "      <key row=\"" + std::to_string(k.row) + "\" value=\"" + value +
                   "\" interpolation=\"" + std::to_string(int(k.interpolation)) + "\"/>\n";
        }
        doc += "    </track>\n";
    }
    doc += "  </tracks>\n</rocket>\n";
    return doc;
}

}  // namespace sync
}  // namespace dsys
