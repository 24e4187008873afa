// ASE objects: one *GEOMOBJECT block read into an AseObject record.
#include "orvalis/ase/ase.h"
#include "orvalis/ase/asenumber.h"
#include "orvalis/printable.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Reads the keys of one object block [begin, end). Every search stays inside the block, so a
// key the block lacks is reported instead of being taken from a later object.
class ObjectReader {
public:
    ObjectReader(const AseFile *file, const char *begin, const char *end, int number)
        : file(file), begin(begin), end(end), number(number)
    {
    }

    std::unique_ptr<AseObject> read();

private:
    bool fail(const char *format, ...) __attribute__((format(printf, 2, 3)));
    const char *value_of(int key);  // one of header_keys; reports a missing key
    bool read_vector_of(int key, Vector3 *out);
    template <std::size_t N>
    bool key_at(const char *p, const char (&key)[N]) const;
    bool read_entries(AseObject *object);
    bool read_count(int key, const char *entry_key, int32_t *out);
    void find_header_keys();

    // The keys read once each, and the first place (followed by whitespace) each is found in
    // the block, or none.
    enum {
        NODE_NAME,
        TM_ROTAXIS,
        TM_ROTANGLE,
        TM_POS,
        TM_SCALE,
        MESH_NUMVERTEX,
        MESH_NUMFACES,
        TM_ROW0,
        TM_ROW1,
        TM_ROW2,
        TM_ROW3,
        HEADER_KEYS
    };
    static const char *const header_keys[HEADER_KEYS];
    const char *header_hits[HEADER_KEYS] = {};

    const AseFile *file;
    const char *begin;
    const char *end;
    int number;  // position among the file's objects, for messages before the name is known
    std::string name;
};

const char *const ObjectReader::header_keys[HEADER_KEYS] = {
    "*NODE_NAME",     "*TM_ROTAXIS", "*TM_ROTANGLE", "*TM_POS",  "*TM_SCALE", "*MESH_NUMVERTEX",
    "*MESH_NUMFACES", "*TM_ROW0",    "*TM_ROW1",     "*TM_ROW2", "*TM_ROW3"};

// One walk for all of them instead of a search from the block's start for each.
void ObjectReader::find_header_keys()
{
    ase_find_keys(begin, end, header_keys, HEADER_KEYS, header_hits);
}

// One line: the file, the object (by name once it is known) and what is wrong with it.
bool ObjectReader::fail(const char *format, ...)
{
    char what[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(what, sizeof what, format, args);
    va_end(args);
    if (name.empty())
        std::fprintf(stderr, "(keldASE) %s: object %d: %s\n", printable(file->path).c_str(), number,
                     printable(what).c_str());
    else
        std::fprintf(stderr, "(keldASE) %s: object \"%s\": %s\n", printable(file->path).c_str(),
                     printable(name).c_str(), printable(what).c_str());
    return false;
}

const char *ObjectReader::value_of(int key)
{
    if (!header_hits[key]) {
        fail("no %s", header_keys[key]);
        return nullptr;
    }
    return ase_number::skip_space(header_hits[key] + std::strlen(header_keys[key]));
}

__attribute__((always_inline)) inline bool read_vector3(const char *p, Vector3 *out,
                                                        const char **next, const char *limit);

bool ObjectReader::read_vector_of(int key, Vector3 *out)
{
    const char *value = value_of(key);
    const char *after;
    if (!value)
        return false;
    if (!read_vector3(value, out, &after, end))
        return fail("text ends inside %s", header_keys[key]);
    return true;
}

// A count of entries, each written as its own key: more than the block could hold is refused
// before anything is allocated.
bool ObjectReader::read_count(int key, const char *entry_key, int32_t *out)
{
    const char *value = value_of(key);
    if (!value)
        return false;
    const char *name = header_keys[key];
    if (!ase_read_int(value, out))
        return fail("text ends inside %s", name);
    if (*out < 0)
        return fail("%s is negative (%d)", name, static_cast<int>(*out));
    std::size_t room = static_cast<std::size_t>(end - begin) / std::strlen(entry_key);
    if (static_cast<std::size_t>(*out) > room)
        return fail("%s %d is more than the block holds", name, static_cast<int>(*out));
    return true;
}

// The key at p (inside the block), followed by whitespace as ase_find_key requires. Compared a
// word at a time (every key is at least eight bytes long; the last word may overlap the one
// before), which a call to memcmp costs several times over.
template <std::size_t N>
bool ObjectReader::key_at(const char *p, const char (&key)[N]) const
{
    static_assert(N - 1 >= 8, "keys of eight bytes or more");
    using ase_number::load_word;
    if (static_cast<std::size_t>(end - p) < N - 1)
        return false;
    for (std::size_t i = 0; i + 8 < N - 1; i += 8)
        if (load_word(p + i) != load_word(key + i))
            return false;
    return load_word(p + N - 9) == load_word(key + N - 9) && is_space(p[N - 1]);
}

// Three numbers stored Y-up, as ase_read_vector does; *next is where reading stopped. `limit`
// as for ase_parse_float.
__attribute__((always_inline)) inline bool read_vector3(const char *p, Vector3 *out,
                                                        const char **next,
                                                        const char *limit = nullptr)
{
    float c[3];
    for (int i = 0; i < 3; ++i)
        if (!ase_parse_float(p, &c[i], &p, limit))
            return false;
    *out = Vector3(c[0], c[2], c[1]);
    *next = p;
    return true;
}

// An index in the exporter's usual layout, blanks and then one to eight digits, read in one
// look; false (nothing read) where the look cannot decide, which read_index then does.
__attribute__((always_inline)) inline bool quick_index(const char *p, const char *end, int32_t *out,
                                                       const char **next)
{
    const char *at;
    unsigned n;
    // The byte after the digits is inside the block, so it is not the text's zero byte (the
    // text has none before its end).
    if (!ase_number::blanks_then_digits(p, end, &at, &n) || n == 0 || n > 8)
        return false;
    *out = static_cast<int32_t>(
        ase_number::digits_value(ase_number::load_word(at) - ase_number::ZEROS, n));
    *next = at + n;
    return true;
}

// A small non-negative integer after blanks, the layout of every index an exporter writes, read
// straight; anything else (signs, long numbers, other whitespace) goes through ase_parse_int.
// p lies in the block [.., end); the byte at end is a key's '*' or the text's zero byte, so
// neither blanks nor digits run past it.
__attribute__((always_inline)) inline bool read_index(const char *p, const char *end, int32_t *out,
                                                      const char **next)
{
    if (quick_index(p, end, out, next))
        return true;
    const char *q = ase_number::skip_blanks(p, end);
    const char *digits = q;
    uint32_t value = 0;
    for (unsigned d; (d = static_cast<unsigned char>(*q - '0')) <= 9; ++q)
        value = value * 10 + d;
    // Nine digits at most fit without overflow; the text's zero byte is not a number's end.
    if (q == digits || q - digits > 9 || !*q)
        return ase_parse_int(p, out, next);
    *out = static_cast<int32_t>(value);
    *next = q;
    return true;
}

// The exporter's own layout after a face number, ":  A: a B: b C: c" with only blanks between,
// read straight through; the corners are then (a, c, b), the same as the first A:, C: and B: of
// the line would give. Returns where reading stopped, or none when the line is laid out otherwise.
const char *canonical_corners(const char *p, const char *end, int32_t corner[3])
{
    static const char letters[3] = {'A', 'B', 'C'};
    static const int slot[3] = {0, 2, 1};
    if (p < end && *p == ':')
        ++p;
    for (int c = 0; c < 3; ++c) {
        p = ase_number::skip_blanks(p, end);
        if (end - p < 3 || p[0] != letters[c] || p[1] != ':')
            return nullptr;
        p += 2;
        // The same digits as the path below finds, where one look finds them.
        if (quick_index(p, end, &corner[slot[c]], &p))
            continue;
        p = ase_number::skip_blanks(p, end);
        if (p >= end || !(ase_number::is_digit(*p) || *p == '-' || *p == '+'))
            return nullptr;
        if (!read_index(p, end, &corner[slot[c]], &p))
            return nullptr;
    }
    return p;
}

// The first "A:", "C:" and "B:" in [p, end), in one pass; a corner not found stays null.
void find_corners(const char *p, const char *end, const char *corners[3])
{
    corners[0] = corners[1] = corners[2] = nullptr;
    int found = 0;
    for (const char *q = p + 1; q < end && found < 3; ++q) {
        if (*q != ':')
            continue;
        int c = q[-1] == 'A' ? 0 : q[-1] == 'C' ? 1 : q[-1] == 'B' ? 2 : -1;
        if (c >= 0 && !corners[c]) {
            corners[c] = q - 1;
            ++found;
        }
    }
}

// A key's first eight bytes as ase_number::load_word reads them from the text.
constexpr uint64_t head_of(const char *key)
{
    uint64_t w = 0;
    for (int i = 7; i >= 0; --i)
        w = w << 8 | static_cast<unsigned char>(key[i]);
    return w;
}

// Where the block opened by the first '{' at or after p ends (its matching '}'), or `end`.
const char *block_end(const char *p, const char *end)
{
    p = static_cast<const char *>(std::memchr(p, '{', static_cast<std::size_t>(end - p)));
    if (!p)
        return end;
    int depth = 0;
    for (; p < end; ++p) {
        if (*p == '{')
            ++depth;
        else if (*p == '}' && --depth == 0)
            return p;
    }
    return end;
}

// One pass over the block for every vertex, face, texture vertex and face (of mapping channels 1
// and 2) and the material reference: the same entries, in the same order, as a
// search for each key from the block's start would find (every key begins with '*').
bool ObjectReader::read_entries(AseObject *object)
{
    static constexpr char VERTEX[] = "*MESH_VERTEX", TVERT[] = "*MESH_TVERT", FACE[] = "*MESH_FACE",
                          TFACE[] = "*MESH_TFACE", CHANNEL[] = "*MESH_MAPPINGCHANNEL",
                          REF[] = "*MATERIAL_REF";
    static const char *const corner_keys[3] = {"A:", "C:", "B:"};
    bool ref_done = false;
    // Entries inside a *MESH_MAPPINGCHANNEL block belong to that channel (-1: one not kept).
    const char *channel_end = begin;
    int channel_block = 0;
    // A texture vertex index is its entry's place at most: no more entries fit the block.
    const int32_t tvert_limit =
        static_cast<int32_t>((end - begin) / static_cast<std::ptrdiff_t>(sizeof TVERT - 1));
    // The next key starts at the next '*' from `from`; after an entry's numbers that is usually
    // the first character after the whitespace and any further numbers (which hold no '*').
    const char *from = begin;
    for (const char *p;;) {
        p = ase_number::find_star(from, end);
        if (!p)
            break;
        from = p + 1;
        // Which key it can be, from its first eight bytes as one word (all keys are at least ten
        // bytes long, so those lie inside the block).
        if (end - p < 10)
            continue;
        const uint64_t head = ase_number::load_word(p);
        const int channel = p < channel_end ? channel_block : 0;
        const char *after;
        if (head == head_of(FACE) && key_at(p, FACE)) {
            int32_t k;
            if (!read_index(p + sizeof FACE - 1, end, &k, &after))
                return fail("text ends inside %s", FACE);
            int32_t corner[3];
            const char *corners_end = canonical_corners(after, end, corner);
            if (corners_end) {
                from = corners_end;
            } else {
                // The corners are looked for on the face's own line only.
                const char *line_end = static_cast<const char *>(
                    std::memchr(after, '\n', static_cast<std::size_t>(end - after)));
                if (!line_end)
                    line_end = end;
                const char *hits[3];
                find_corners(after, line_end, hits);
                for (int c = 0; c < 3; ++c) {
                    if (!hits[c])
                        return fail("*MESH_FACE %d has no corner %s", static_cast<int>(k),
                                    corner_keys[c]);
                    if (!ase_parse_int(hits[c] + 2, &corner[c]))
                        return fail("text ends inside %s", FACE);
                }
            }
            if (k < 0 || k >= object->face_count)
                continue;
            for (int c = 0; c < 3; ++c)
                object->faces[k].v[c] = corner[c];
        } else if (head == head_of(TFACE) && key_at(p, TFACE)) {
            int32_t k, a, b, c;
            if (!read_index(p + sizeof TFACE - 1, end, &k, &after) ||
                !read_index(after, end, &a, &after) || !read_index(after, end, &b, &after) ||
                !read_index(after, end, &c, &after))
                return fail("text ends inside %s", TFACE);
            from = after;
            if (channel < 0 || k < 0 || k >= object->face_count)
                continue;
            std::vector<int32_t> &faces = object->channels[channel].faces;
            if (faces.empty())
                faces.assign(3 * static_cast<std::size_t>(object->face_count), -1);
            // The faces' own corner order.
            int32_t *f = &faces[3 * static_cast<std::size_t>(k)];
            f[0] = a;
            f[1] = c;
            f[2] = b;
        } else if (head == head_of(VERTEX) && key_at(p, VERTEX)) {
            int32_t i;
            Vector3 position;
            const char *after_vector;
            if (!read_index(p + sizeof VERTEX - 1, end, &i, &after) ||
                !read_vector3(after, &position, &after_vector, end))
                return fail("text ends inside %s", VERTEX);
            if (i >= 0 && i < object->vertex_count)
                object->vertices[i].position = position;
            from = after_vector;
        } else if (head == head_of(TVERT) && key_at(p, TVERT)) {
            int32_t i;
            float u, v;
            if (!read_index(p + sizeof TVERT - 1, end, &i, &after) ||
                !ase_parse_float(after, &u, &after, end) ||
                !ase_parse_float(after, &v, &after, end))
                return fail("text ends inside %s", TVERT);
            from = after;
            if (channel < 0 || i < 0 || i >= tvert_limit)
                continue;
            std::vector<float> &uv = object->channels[channel].uv;
            const std::size_t at = 2 * static_cast<std::size_t>(i);
            if (uv.size() == at) {  // the usual order: the next in the list
                uv.push_back(u);
                uv.push_back(v);
                continue;
            }
            if (uv.size() < at)
                uv.resize(at + 2, 0.0f);
            uv[at] = u;
            uv[at + 1] = v;
        } else if (head == head_of(CHANNEL) && key_at(p, CHANNEL)) {
            int32_t number;
            if (!ase_parse_int(p + sizeof CHANNEL - 1, &number, &after))
                return fail("text ends inside %s", CHANNEL);
            channel_block = number >= 1 && number <= ASE_MAP_CHANNELS ? number - 1 : -1;
            channel_end = block_end(after, end);
            from = after;
        } else if (head == head_of(REF) && !ref_done && key_at(p, REF)) {
            ref_done = true;
            if (!ase_parse_int(p + sizeof REF - 1, &object->material_ref))
                return fail("text ends inside %s", REF);
        }
    }
    for (int32_t k = 0; k < object->face_count; ++k)
        for (int c = 0; c < 3; ++c) {
            int32_t v = object->faces[k].v[c];
            if (v < 0 || v >= object->vertex_count)
                return fail("face %d uses vertex %d, outside the %d vertices", static_cast<int>(k),
                            static_cast<int>(v), static_cast<int>(object->vertex_count));
        }
    return true;
}

std::unique_ptr<AseObject> ObjectReader::read()
{
    find_header_keys();
    const char *name_value = value_of(NODE_NAME);
    if (!name_value)
        return nullptr;
    if (!ase_read_string(name_value, &name)) {
        fail("*NODE_NAME is not a quoted string on one line");
        return nullptr;
    }

    auto object = std::make_unique<AseObject>();
    object->name = name;

    Vector3 axis;
    float angle;
    const char *angle_value;
    if (!read_vector_of(TM_ROTAXIS, &axis) || !(angle_value = value_of(TM_ROTANGLE)))
        return nullptr;
    if (!ase_read_float(angle_value, &angle)) {
        fail("text ends inside %s", "*TM_ROTANGLE");
        return nullptr;
    }
    object->rotation = Quaternion(std::cos(angle / 2.0f), axis * std::sin(angle / 2.0f));
    if (!read_vector_of(TM_POS, &object->position) || !read_vector_of(TM_SCALE, &object->scale))
        return nullptr;
    // The whole matrix, when the node has all four rows; without them the parts above make it.
    object->has_tm_rows = header_hits[TM_ROW0] && header_hits[TM_ROW1] && header_hits[TM_ROW2] &&
                          header_hits[TM_ROW3];
    for (int r = 0; r < 4 && object->has_tm_rows; ++r)
        if (!read_vector_of(TM_ROW0 + r, &object->tm_rows[r]))
            return nullptr;

    if (!read_count(MESH_NUMVERTEX, "*MESH_VERTEX", &object->vertex_count) ||
        !read_count(MESH_NUMFACES, "*MESH_FACE", &object->face_count))
        return nullptr;
    object->vertices.resize(static_cast<std::size_t>(object->vertex_count));
    object->channels[0].uv.reserve(2 * static_cast<std::size_t>(object->vertex_count));
    object->faces.resize(static_cast<std::size_t>(object->face_count));
    if (!read_entries(object.get()))
        return nullptr;
    return object;
}

}  // namespace

AseObject *ase_get_object(AseFile *file, const char *name, int index)
{
    if (!file || !file->data)
        return nullptr;
    if (!name && index < 0)
        return nullptr;
    const char *text = file->data;
    const std::vector<std::size_t> &starts = ase_object_starts(file);
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const char *p = text + starts[i];
        // An object's block runs to the next *GEOMOBJECT, or to the end of the text.
        const char *end = i + 1 < starts.size() ? text + starts[i + 1] : text + file->size;
        bool match;
        if (name) {
            std::string object_name;
            const char *value = ase_find_value(p, "*NODE_NAME", end);
            match = value && ase_read_string(value, &object_name) && object_name == name;
        } else {
            match = static_cast<int>(i) == index;
        }
        if (match)
            return ObjectReader(file, p, end, static_cast<int>(i)).read().release();
    }
    return nullptr;
}

void ase_free_object(AseObject *object)
{
    delete object;
}
