// orvalis-info FILE...: prints what the loaders see in 3DS scenes, ASE files and PNG pictures, for
// people who make content and want to know why a part does not show it. --json: JSON Lines, one
// document per file.
#include <getopt.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "math/orvmath.h"
#include "orvalis/ase/ase.h"
#include "orvalis/aseimport.h"
#include "orvalis/camera.h"
#include "orvalis/contentfile.h"
#include "orvalis/curve.h"
#include "orvalis/image.h"
#include "orvalis/light.h"
#include "orvalis/object.h"
#include "orvalis/printable.h"
#include "orvalis/scene.h"
#include "orvalis/sceneloader.h"
#include "report.h"

namespace {

// The text report and the messages on the terminal: bytes of names and paths taken from the
// files or the command line that a terminal would act on, or that are not UTF-8, as \xNN.
#if defined(__GNUC__)
__attribute__((format(printf, 2, 3)))
#endif
void say(std::FILE *out, const char *format, ...)
{
    char fixed[1024];
    std::va_list args;
    va_start(args, format);
    std::va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(fixed, sizeof fixed, format, args);
    va_end(args);
    std::string text;
    if (n >= 0 && std::size_t(n) < sizeof fixed) {
        text.assign(fixed, std::size_t(n));
    } else if (n >= 0) {
        text.resize(std::size_t(n) + 1);
        std::vsnprintf(&text[0], text.size(), format, again);
        text.resize(std::size_t(n));
    }
    va_end(again);
    std::fputs(printable_lines(text).c_str(), out);
}

// Runs a command-line checker that loads scene and picture files with the engine's own loaders and
// prints what came out, as text or as one JSON document per file. The options are parsed first,
// then each file goes through a dispatcher that picks a reporter by content and extension. The two
// scene reporters print text while they walk the loaded data and build the JSON alongside it,
// writing that out only at the end. Problems gather in a list of their own, while a reporter's
// boolean result feeds the exit status, so a missing texture can be a problem without being a
// failure.
struct Options {
    bool json = false;
    // Kept apart from the string because an empty --textures value is a choice too: file names are
    // then taken as they stand instead of relative to the content file's folder.
    bool textures_set = false;
    std::string textures;  // put in front of texture file names; default: the content file's folder
    bool help = false;
};

// One option of the command line; the usage, the help and the parser follow this table.
struct OptionRow {
    const char *name;  // without the leading "--"
    const char *value;  // the value's name in the help; nullptr for a switch
    const char *meaning;
    // Receives getopt's optarg, which is null for a switch, so only a row with a value name may
    // read its first argument.
    void (*take)(const char *value, Options &o);
};

// What ends a folder in a path: on Windows also a backslash and a drive's colon (C:file).
#ifdef _WIN32
constexpr const char *SEPARATORS = "/\\:";
#else
constexpr const char *SEPARATORS = "/";
#endif

bool is_separator(char c)
{
    return std::strchr(SEPARATORS, c) != nullptr;
}

const OptionRow option_table[] = {
    {"json", nullptr, "JSON Lines: one JSON document per file, each on one line",
     [](const char *, Options &o) { o.json = true; }},
    {"textures", "DIR", "where texture files are looked for (default: the content file's folder)",
     [](const char *v, Options &o) {
         o.textures = v;
         if (!o.textures.empty() && !is_separator(o.textures.back()))
             o.textures += '/';
         o.textures_set = true;
     }},
    {"help", nullptr, "print this help and exit (also -h)",
     [](const char *, Options &o) { o.help = true; }},
};

// What is wrong with a file that loads: one line each, in the JSON and the text output.
using Problems = std::vector<std::string>;

Json problems_json(const Problems &problems)
{
    Json list = Json::array();
    for (const std::string &p : problems)
        list.add(text_json(p));
    return list;
}

void print_problems(const Problems &problems)
{
    if (problems.empty())
        return;
    say(stdout, "  %zu problem%s:\n", problems.size(), problems.size() == 1 ? "" : "s");
    for (const std::string &p : problems)
        say(stdout, "    %s\n", p.c_str());
}

// The 3DS and ASE loaders take files up to this size; the tool reads no more of a file than they
// would, so that its kind can be told by content.
constexpr std::uint64_t READ_BOUND = std::max(MAX_3DS_FILE_BYTES, ASE_MAX_FILE_BYTES);
// Enough of a bigger file to tell a PNG picture (whose reader has no size bound) by its header.
constexpr std::size_t HEAD_BYTES = 4096;

// What the tool read of a file through the show's bounded opener.
struct FileImage {
    std::vector<unsigned char> bytes;  // the whole file, or its head when too_big is set
    std::string too_big;  // why the 3DS and ASE loaders would refuse it, when it is bigger
};

// Reads `path` into *image; "" when it could be read, else the reason (a folder, a FIFO or a
// device is refused without being waited on or read).
std::string read_file_image(const std::string &path, FileImage *image)
{
    std::string why;
    std::FILE *f = open_content_file(path.c_str(), "rb", READ_BOUND, &why);
    std::uint64_t limit = READ_BOUND;
    if (!f && errno == EFBIG) {
        image->too_big = why;
        f = open_content_file(path.c_str(), "rb", UINT64_MAX, &why);
        limit = HEAD_BYTES;
    }
    if (!f)
        return why;
    unsigned char block[65536];
    std::size_t got;
    // Bounded again while reading: the file may grow after its size was checked.
    while (image->bytes.size() <= limit && (got = std::fread(block, 1, sizeof block, f)) > 0)
        image->bytes.insert(image->bytes.end(), block, block + got);
    if (std::ferror(f)) {
        why = std::strerror(errno);
        std::fclose(f);
        return why;
    }
    std::fclose(f);
    if (image->too_big.empty() && image->bytes.size() > READ_BOUND)
        image->too_big =
            "it grew beyond " + std::to_string(READ_BOUND >> 20) + " MB while being read";
    return "";
}

// The first bytes of a file, through the bounded opener: "" when read, else the reason.
std::string read_head(const std::string &path, std::size_t count, std::vector<unsigned char> *bytes)
{
    std::string why;
    std::FILE *f = open_content_file(path.c_str(), "rb", UINT64_MAX, &why);
    if (!f)
        return why;
    bytes->resize(count);
    bytes->resize(std::fread(bytes->data(), 1, count, f));
    if (std::ferror(f))
        why = std::strerror(errno);
    std::fclose(f);
    return why;
}

std::string folder_of(const std::string &path)
{
    std::size_t slash = path.find_last_of(SEPARATORS);
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// What the PNG header says, and whether (or why not) the image loader takes the picture.
struct PictureInfo {
    // True as soon as the signature matches, even if the rest is damaged; report_png uses it to
    // tell a broken PNG from a file of another kind.
    bool png = false;
    unsigned width = 0, height = 0;
    // -1 means the header was not reached; color_type_name turns that into "unknown".
    int color_type = -1, bit_depth = -1;
    bool loads = false;
    // Filled on every path that leaves loads false.
    std::string reason;
};

const char *color_type_name(int t)
{
    switch (t) {
    case 0:
        return "grey";
    case 2:
        return "RGB";
    case 3:
        return "palette";
    case 4:
        return "grey and alpha";
    case 6:
        return "RGBA";
    default:
        return "unknown";
    }
}

PictureInfo inspect_picture(const std::string &path)
{
    PictureInfo info;
    std::vector<unsigned char> b;  // the signature and the IHDR chunk are all that is read here
    std::string why = read_head(path, 33, &b);
    if (!why.empty()) {
        info.reason = "cannot be read: " + why;
        return info;
    }
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (b.size() < 8 || std::memcmp(b.data(), signature, 8) != 0) {
        info.reason = "not a PNG file";
        return info;
    }
    info.png = true;
    if (b.size() < 33 || std::memcmp(b.data() + 12, "IHDR", 4) != 0) {
        info.reason = "damaged: no IHDR header";
        return info;
    }
    auto be32 = [&b](std::size_t at) {
        return (unsigned(b[at]) << 24) | (unsigned(b[at + 1]) << 16) | (unsigned(b[at + 2]) << 8) |
               unsigned(b[at + 3]);
    };
    info.width = be32(16);
    info.height = be32(20);
    info.bit_depth = b[24];
    info.color_type = b[25];
    unsigned w = 0, h = 0;
    uint32_t *pixels = load_image(path.c_str(), &w, &h);
    info.loads = pixels != nullptr;
    free_image(pixels);
    if (!info.loads) {
        if (info.bit_depth == 1)
            info.reason = "1 bit per sample: two-colour pictures do not load";
        else if (info.width > IMAGE_MAX_SIDE || info.height > IMAGE_MAX_SIDE)
            info.reason = "larger than " + std::to_string(IMAGE_MAX_SIDE) + " pixels on a side";
        else
            info.reason = "damaged";
    }
    return info;
}

std::string load_text(const PictureInfo &p)
{
    return p.loads ? "loads" : "does not load (" + p.reason + ")";
}

Json texture_json(int slot, const std::string &file, const std::string &path, const PictureInfo &p)
{
    Json t = Json::object();
    t.set("slot", Json::number(slot));
    set_name(&t, "file", file);
    set_name(&t, "path", path);
    t.set("loads", Json::boolean(p.loads));
    if (!p.loads)
        t.set("reason", text_json(p.reason));
    return t;
}

// `format` none when the kind of file could not be told: null.
Json base_json(const std::string &path, const char *format)
{
    Json j = Json::object();
    set_name(&j, "file", path);
    j.set("format", format ? Json::string(format) : Json::null());
    return j;
}

// The end of every document: whether the loader takes the file (it may still leave parts of it
// out, which the problems say) and what is wrong.
void finish_json(Json *j, bool loads, const Problems &problems)
{
    j->set("loads", Json::boolean(loads));
    if (!loads)
        j->set("reason", text_json(problems.empty() ? "refused" : problems.front()));
    j->set("problems", problems_json(problems));
}

// A file that no loader takes: with --json its document all the same, with "loads": false.
void print_refused_json(const std::string &path, const char *format, const Problems &problems,
                        const Options &o)
{
    if (!o.json)
        return;
    Json j = base_json(path, format);
    finish_json(&j, false, problems);
    std::printf("%s\n", j.text().c_str());
}

bool report_3ds(const std::string &path, const std::vector<unsigned char> &bytes, const Options &o)
{
    std::vector<SceneMaterialInfo> materials;
    Problems problems;  // the loader's first, then those of the textures
    SceneLoadOptions lo;
    lo.load_textures = false;
    lo.normals_cache = false;
    lo.materials = &materials;
    lo.problem_lines = &problems;
    std::vector<const SceneObject *> without_texcoords;
    lo.without_texcoords = &without_texcoords;
    Scene *raw = nullptr;
    if (!LoadSceneFromMemory(bytes.data(), bytes.size(), path.c_str(), &raw, lo)) {
        print_refused_json(path, "3ds", problems, o);  // the loader has said why on stderr
        return false;
    }
    std::unique_ptr<Scene> scene(raw);
    const bool file_loads_whole = problems.empty();
    std::string tex_dir = o.textures_set ? o.textures : folder_of(path);

    Json j = base_json(path, "3ds");
    const Color &a = scene->get_ambient_light();
    j.set("ambient", json_vector(Vector3(a.r, a.g, a.b)));
    if (!o.json)
        say(stdout, "%s: 3DS scene\n  ambient light (%g, %g, %g)\n", path.c_str(), a.r, a.g, a.b);

    Json objects = Json::array();
    for (const SceneObject *object : scene->get_object_list()) {
        const Mesh &mesh = object->get_mesh();
        const std::string &material = object->get_material().name;
        Json oj = Json::object();
        set_name(&oj, "name", object->name);
        oj.set("vertices", Json::number(mesh.get_vertex_array().get_count()));
        oj.set("triangles", Json::number(mesh.get_triangle_array().get_count()));
        set_name(&oj, "material", material);
        bool has_uv = std::find(without_texcoords.begin(), without_texcoords.end(), object) ==
                      without_texcoords.end();
        ObjectExtent extent = object_extent(*object, has_uv);
        set_extent(&oj, extent);
        if (!o.json)
            say(stdout, "  object \"%s\": %u vertices, %u triangles, material \"%s\"\n    %s\n",
                object->name.c_str(), mesh.get_vertex_array().get_count(),
                mesh.get_triangle_array().get_count(), material.c_str(),
                extent_text(extent).c_str());
        Json textures = Json::array();
        for (const SceneMaterialInfo &m : materials) {
            if (m.name != material)
                continue;
            for (const SceneMapInfo &map : m.maps) {
                std::string file_path = tex_dir + map.file;
                PictureInfo p = inspect_picture(file_path);
                textures.add(texture_json(map.slot, map.file, file_path, p));
                if (!o.json)
                    say(stdout, "    texture slot %d: %s: %s\n", map.slot, file_path.c_str(),
                        load_text(p).c_str());
                if (!p.loads)
                    problems.push_back("object \"" + object->name + "\": texture slot " +
                                       std::to_string(map.slot) + ": " + file_path + " " +
                                       load_text(p));
            }
            break;  // the object took the first material of its name
        }
        oj.set("textures", textures);
        objects.add(oj);
    }
    j.set("objects", objects);

    Json lights = Json::array();
    for (int slot = 0; slot < SCENE_MAX_LIGHTS; ++slot) {
        const Light *light = scene->get_light_slot(slot);
        if (!light)
            continue;
        Vector3 p = light->get_prs(XFORM_LOCAL_PRS).position;
        Json lj = Json::object();
        set_name(&lj, "name", light->name);
        lights.add(lj.set("position", json_vector(p)));
        if (!o.json)
            say(stdout, "  light \"%s\" at %s\n", light->name.c_str(), format_vector(p).c_str());
    }
    j.set("lights", lights);

    Json cameras = Json::array();
    for (const Camera *camera : scene->get_camera_list()) {
        Vector3 p = camera->get_prs(XFORM_LOCAL_PRS).position;
        const TargetCamera *tc = dynamic_cast<const TargetCamera *>(camera);
        Vector3 target = tc ? tc->get_target(XFORM_LOCAL_PRS) : Vector3();
        Json cj = Json::object();
        set_name(&cj, "name", camera->name);
        cj.set("position", json_vector(p));
        cj.set("target", json_vector(target)).set("fov", Json::number(camera->get_fov()));
        cameras.add(cj);
        if (!o.json)
            say(stdout, "  camera \"%s\" at %s, target %s, field of view %g rad\n",
                camera->name.c_str(), format_vector(p).c_str(), format_vector(target).c_str(),
                camera->get_fov());
    }
    j.set("cameras", cameras);

    Json curves = Json::array();
    for (const Curve *curve : scene->get_curve_list()) {
        Json points = Json::array();
        if (!o.json)
            say(stdout, "  curve \"%s\": %d control points\n", curve->name.c_str(),
                curve->get_point_count());
        for (int i = 0; i < curve->get_point_count(); ++i) {
            points.add(json_vector(curve->get_control_point(i)));
            if (!o.json)
                say(stdout, "    %s\n", format_vector(curve->get_control_point(i)).c_str());
        }
        Json kj = Json::object();
        set_name(&kj, "name", curve->name);
        curves.add(kj.set("points", points));
    }
    j.set("curves", curves);
    finish_json(&j, true, problems);
    if (o.json)
        std::printf("%s\n", j.text().c_str());
    else
        print_problems(problems);
    return file_loads_whole;
}

// `text_is_ase`: whether the ASE reader would find its mark in the text (it reads up to the first
// zero byte), so the document of a refused file says why.
bool report_ase(const std::string &path, bool text_is_ase, const Options &o)
{
    AseFile *file = ase_open(path.c_str());
    if (!file) {  // the reader has said why on stderr
        print_refused_json(path, "ase",
                           {text_is_ase ? "cannot be read by the ASE reader"
                                        : "not an ASE file: no \"ASCIIEXPORT\" in its text"},
                           o);
        return false;
    }
    std::string tex_dir = o.textures_set ? o.textures : folder_of(path);
    int count = ase_get_object_count(file);
    bool ok = true;
    Problems problems;
    Json j = base_json(path, "ase");
    if (!o.json)
        say(stdout, "%s: ASE file, %d objects, material count %d\n", path.c_str(), count,
            ase_get_material_count(file));
    Json objects = Json::array(), refused = Json::array();
    for (int i = 0; i < count; ++i) {
        AseObject *object = ase_get_object(file, nullptr, i);
        if (!object) {
            ok = false;
            refused.add(Json::number(i));
            problems.push_back("object " + std::to_string(i) + ": refused");
            if (!o.json)
                say(stdout, "  object %d: refused (see the message above)\n", i);
            continue;
        }
        Json oj = Json::object();
        set_name(&oj, "name", object->name);
        oj.set("vertices", Json::number(object->vertex_count))
            .set("triangles", Json::number(object->face_count));
        oj.set("material_ref", Json::number(object->material_ref));
        // Placed as the import places it, without its pictures (no GL here).
        std::unique_ptr<SceneObject> built(build_ase_object(*object, nullptr, path.c_str(), false));
        ObjectExtent extent;
        if (built)
            extent = object_extent(*built, object->channels[0].tvert_count() > 0);
        set_extent(&oj, extent);
        if (!o.json)
            say(stdout, "  object \"%s\": %d vertices, %d faces, material %d\n    %s\n",
                object->name.c_str(), object->vertex_count, object->face_count,
                object->material_ref, extent_text(extent).c_str());
        Json maps = Json::array();
        if (object->material_ref != -1) {
            AseMaterial *m = ase_get_material(file, nullptr, object->material_ref);
            if (!m) {
                ok = false;
                problems.push_back("object \"" + object->name + "\": material " +
                                   std::to_string(object->material_ref) + " not found or refused");
                if (!o.json)
                    say(stdout, "    material %d: not found or refused\n", object->material_ref);
            } else {
                set_name(&oj, "material", m->name);
                // Slot 0 becomes the texture map, slot 1 the environment map (texture slot 2).
                static const int texture_slot[2] = {0, 2};
                for (int s = 0; s < 2; ++s) {
                    if (!m->maps[s])
                        continue;
                    std::string file_path = tex_dir + m->maps[s]->file;
                    PictureInfo p = inspect_picture(file_path);
                    maps.add(texture_json(texture_slot[s], m->maps[s]->file, file_path, p));
                    if (!o.json)
                        say(stdout, "    %s map \"%s\": %s: %s\n",
                            s == 0 ? "diffuse" : "reflection", m->maps[s]->name.c_str(),
                            file_path.c_str(), load_text(p).c_str());
                    if (!p.loads)
                        problems.push_back("object \"" + object->name +
                                           "\": " + (s == 0 ? "diffuse" : "reflection") +
                                           " map: " + file_path + " " + load_text(p));
                }
                ase_free_material(m);
            }
        }
        oj.set("textures", maps);
        objects.add(oj);
        ase_free_object(object);
    }
    ase_close(file);
    j.set("objects", objects).set("refused_objects", refused);
    j.set("lights", Json::array()).set("cameras", Json::array()).set("curves", Json::array());
    finish_json(&j, true, problems);
    if (o.json)
        std::printf("%s\n", j.text().c_str());
    else
        print_problems(problems);
    return ok;
}

bool report_png(const std::string &path, const Options &o)
{
    PictureInfo p = inspect_picture(path);
    if (!p.png) {
        say(stderr, "orvalis-info: %s: %s\n", path.c_str(), p.reason.c_str());
        print_refused_json(path, "png", {p.reason}, o);
        return false;
    }
    if (o.json) {
        Json j = base_json(path, "png");
        j.set("width", Json::number(p.width)).set("height", Json::number(p.height));
        j.set("color_type", Json::string(color_type_name(p.color_type)))
            .set("bit_depth", Json::number(p.bit_depth));
        finish_json(&j, p.loads, p.loads ? Problems() : Problems{p.reason});
        std::printf("%s\n", j.text().c_str());
    } else {
        say(stdout, "%s: PNG picture, %u x %u, %s, %d bits per channel; the image loader %s\n",
            path.c_str(), p.width, p.height, color_type_name(p.color_type), p.bit_depth,
            p.loads ? "takes it" : "refuses it");
    }
    if (!p.loads)
        say(stderr, "orvalis-info: %s: %s\n", path.c_str(), p.reason.c_str());
    return p.loads;
}

std::string lower_extension(const std::string &path)
{
    std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || path.find_first_of(SEPARATORS, dot) != std::string::npos)
        return std::string();
    std::string ext = path.substr(dot + 1);
    for (char &c : ext)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

// A file refused before its loader sees it: one line on stderr, and its document.
bool report_unread(const std::string &path, const char *format, const std::string &problem,
                   const Options &o)
{
    say(stderr, "orvalis-info: %s: %s\n", path.c_str(), problem.c_str());
    print_refused_json(path, format, {problem}, o);
    return false;
}

// By content first, then by the file name, so that a damaged file gets its loader's own reason.
bool report_file(const std::string &path, const Options &o)
{
    FileImage image;
    std::string why = read_file_image(path, &image);
    std::string ext = lower_extension(path);
    if (!why.empty()) {
        const char *format = ext == "png"   ? "png"
                             : ext == "3ds" ? "3ds"
                             : ext == "ase" ? "ase"
                                            : nullptr;
        return report_unread(path, format, "cannot be read: " + why, o);
    }
    const std::vector<unsigned char> &bytes = image.bytes;
    static const char MARK[] = "ASCIIEXPORT";
    auto text_has_mark = [&bytes](std::vector<unsigned char>::const_iterator end) {
        return std::search(bytes.begin(), end, MARK, MARK + sizeof MARK - 1) != end;
    };
    bool is_png = bytes.size() >= 4 && bytes[0] == 0x89 && bytes[1] == 'P' && bytes[2] == 'N' &&
                  bytes[3] == 'G';
    bool is_3ds = bytes.size() >= 2 && bytes[0] == 0x4D && bytes[1] == 0x4D;
    bool is_ase = text_has_mark(bytes.end());
    if (is_png || (!is_3ds && !is_ase && ext == "png"))
        return report_png(path, o);
    if (!image.too_big.empty()) {
        const char *format = is_3ds || ext == "3ds"   ? "3ds"
                             : is_ase || ext == "ase" ? "ase"
                                                      : nullptr;
        return report_unread(path, format, "cannot be read: " + image.too_big, o);
    }
    if (is_3ds || (!is_ase && ext == "3ds"))
        return report_3ds(path, bytes, o);
    if (is_ase || ext == "ase")
        return report_ase(path, text_has_mark(std::find(bytes.begin(), bytes.end(), 0)), o);
    return report_unread(path, nullptr, "not a 3DS, ASE or PNG file", o);
}

// Built from the table without the help row; as the table stands it gives "usage: orvalis-info
// [--json] [--textures DIR] FILE...".
std::string usage_line()
{
    std::string text = "usage: orvalis-info";
    for (const OptionRow &row : option_table)
        if (std::strcmp(row.name, "help") != 0)
            text += std::string(" [--") + row.name +
                    (row.value ? std::string(" ") + row.value : "") + "]";
    return text + " FILE...";
}

void print_help()
{
    say(stdout,
        "%s\n"
        "Prints what the loaders see in 3DS scenes, ASE files and PNG pictures, and what is wrong\n"
        "with them: parts of a file the loader leaves out, textures that are missing or "
        "refused.\n\n",
        usage_line().c_str());
    for (const OptionRow &row : option_table) {
        std::string left =
            std::string("  --") + row.name + (row.value ? std::string(" ") + row.value : "");
        left.resize(left.size() < 18 ? 18 : left.size() + 2, ' ');
        say(stdout, "%s%s\n", left.c_str(), row.meaning);
    }
    say(stdout,
        "\nExit status: 0 when every file loads, 1 when one cannot be read or its loader refuses "
        "it\n"
        "or a part of it (textures it names that do not load are listed, but do not count), 2 for\n"
        "a bad command line.\n");
}

// Reads the command line into `o` and `files`; "" when it is good, else why not.
std::string parse_command_line(int argc, char **argv, Options &o, std::vector<std::string> &files)
{
    constexpr int LONG_CODE = 256;  // past every character, so no short option collides
    std::vector<option> longs;
    // With a null flag pointer getopt_long returns the code itself, so row 0 comes back as 256 and
    // row 1 as 257.
    for (std::size_t i = 0; i < sizeof option_table / sizeof option_table[0]; ++i)
        longs.push_back({option_table[i].name,
                         option_table[i].value ? required_argument : no_argument, nullptr,
                         LONG_CODE + int(i)});
    // getopt_long finds the end of the array by this zeroed entry.
    longs.push_back({nullptr, 0, nullptr, 0});
    opterr = 0;  // one line of our own instead of getopt's
    int code;
    // The leading colon in ":h" makes a missing value come back as ':' instead of '?', so the two
    // can get different messages.
    while ((code = getopt_long(argc, argv, ":h", longs.data(), nullptr)) != -1) {
        if (code == 'h') {
            o.help = true;
        } else if (code == ':' || code == '?') {
            // optopt holds a long option's code when a known option has a missing or unwanted
            // value, the character of an unknown short option, and 0 for an unknown long one. That
            // last text comes from argv, where optind has already moved past it.
            std::string text = optopt >= LONG_CODE
                                   ? std::string("--") + option_table[optopt - LONG_CODE].name
                               : optopt > 0 ? std::string("-") + char(optopt)
                                            : std::string(argv[optind - 1]);
            if (code == ':')
                return text + " needs a value";
            // A known long option gets here with '?' when a switch was given a value, as in
            // --json=1.
            if (optopt >= LONG_CODE)
                return text + " takes no value";
            return "unknown option '" + text + "'";
        } else {
            // Options are applied as they are met, so a later --textures replaces an earlier one.
            option_table[code - LONG_CODE].take(optarg, o);
        }
    }
    for (int i = optind; i < argc; ++i)
        files.push_back(argv[i]);
    if (!o.help && files.empty())
        return "no file given";
    return "";
}

}  // namespace

int main(int argc, char **argv)
{
    Options o;
    std::vector<std::string> files;
    std::string why = parse_command_line(argc, argv, o, files);
    if (!why.empty()) {
        say(stderr, "orvalis-info: %s\n%s\n", why.c_str(), usage_line().c_str());
        return 2;
    }
    if (o.help) {
        print_help();
        return 0;
    }
    int failed = 0;
    for (const std::string &f : files) {
        std::fflush(stdout);
        if (!report_file(f, o))
            ++failed;
        std::fflush(stdout);
    }
    return failed ? 1 : 0;
}
