// The 3DS loader's scene pass: objects (meshes, curves, lights, cameras), the ambient light and
// the keyframer, read as a flat stream of chunks, then the keyframer's placements applied.
#include "orvalis/chunkreader3ds.h"

#include "orvalis/placement.h"

namespace loader3ds {

bool Loader::read_mesh(std::size_t pos, std::size_t end, const std::string &object_name,
                       Built *built, Fault *fault) const
{
    std::vector<Vertex> vertices;
    std::vector<Triangle> triangles;
    Material material;
    Vector3 axis_x(1, 0, 0), axis_y(0, 1, 0), axis_z(0, 0, 1), origin(0, 0, 0);
    bool has_faces = false, has_texcoords = false;
    // The children of 0x4100 and of 0x4120 are all read at this one level.
    while (pos < end) {
        Header s;
        if (!sub_chunk(pos, end, &s, fault))
            return false;
        const unsigned char *p = data + s.data();
        std::size_t room = s.length - HEADER_SIZE;
        pos = s.end();
        switch (s.id) {
        case Chunk_Mesh_Vertices: {
            std::size_t n = room >= 2 ? get16(p) : 0;
            if (room < 2 || n * 12 > room - 2)
                return fail(fault, "vertex chunk at offset %zu too short for its %zu vertices",
                            s.start, n);
            vertices.assign(n, Vertex());
            for (std::size_t i = 0; i < n; ++i)
                vertices[i].pos = getv(p + 2 + i * 12);
            break;
        }
        case Chunk_Mesh_Faces: {
            std::size_t m = room >= 2 ? get16(p) : 0;
            if (room < 2 || m * 8 > room - 2)
                return fail(fault, "face chunk at offset %zu too short for its %zu faces", s.start,
                            m);
            triangles.assign(m, Triangle());
            for (std::size_t i = 0; i < m; ++i) {
                const unsigned char *f = p + 2 + i * 8;
                // i0, i2, i1: the winding turns over together with the axis swap.
                triangles[i] = Triangle(get16(f), get16(f + 4), get16(f + 2));
            }
            has_faces = true;
            pos = s.data() + 2 + m * 8;  // its face-material and smoothing chunks follow
            break;
        }
        case Chunk_Mesh_FaceMaterial: {
            std::string material_name;
            std::size_t after;
            if (!read_string(s.data(), s.end(), &material_name, &after) || s.end() - after < 2 ||
                static_cast<std::size_t>(get16(data + after)) * 2 > s.end() - after - 2)
                return fail(fault, "face-material chunk at offset %zu damaged", s.start);
            for (const Material &m : material_table)
                if (m.name == material_name) {
                    material = m;
                    break;
                }
            break;
        }
        case Chunk_Mesh_TexCoords: {
            std::size_t t = room >= 2 ? get16(p) : 0;
            if (room < 2 || t != vertices.size())
                return fail(fault, "texture-coordinate count %zu differs from the vertex count %zu",
                            t, vertices.size());
            if (t * 8 > room - 2)
                return fail(fault, "texture-coordinate chunk at offset %zu too short", s.start);
            for (std::size_t i = 0; i < t; ++i) {
                float u = getf(p + 2 + i * 8), v = -getf(p + 6 + i * 8);
                vertices[i].tex[0] = TexCoord(u, v);
                vertices[i].tex[1] = TexCoord(u, v);
            }
            has_texcoords = true;
            break;
        }
        case Chunk_Mesh_LocalAxes:
            if (room < 48)
                return fail(fault, "local-axes chunk at offset %zu too short", s.start);
            // The rows follow the same Y/Z swap as the coordinates.
            axis_x = getv(p);
            axis_z = getv(p + 12);
            axis_y = getv(p + 24);
            origin = getv(p + 36);
            break;
        default:
            break;
        }
    }

    if (!has_faces) {
        auto curve = std::make_unique<CatmullRomSpline>();
        curve->name = object_name;
        for (const Vertex &v : vertices)
            curve->add_control_point(v.pos);
        built->curves.push_back(std::move(curve));
        return true;
    }
    // Drawing a corner outside the vertex array would read past it.
    for (std::size_t i = 0; i < triangles.size(); ++i)
        for (int c = 0; c < 3; ++c)
            if (triangles[i].v[c] >= vertices.size())
                return fail(fault, "face %zu uses vertex %u, outside the %zu vertices", i,
                            static_cast<unsigned>(triangles[i].v[c]), vertices.size());

    // The vertices are stored in world space; the mesh matrix places the object's own space.
    const Vector3 axes[3] = {axis_x, axis_y, axis_z};
    Placement placement = place_axes(axes, origin);
    for (Vertex &v : vertices)
        v.pos = placement.to_local(v.pos);
    // A mirrored object's faces are stored wound the other way round.
    if (placement.mirrored)
        for (Triangle &t : triangles)
            std::swap(t.v[1], t.v[2]);
    auto object = std::make_unique<SceneObject>();
    object->name = object_name;
    object->get_mod_mesh().set_data(vertices.data(), static_cast<unsigned>(vertices.size()),
                                    triangles.data(), static_cast<unsigned>(triangles.size()));
    object->set_material(material);
    object->set_position(placement.prs.position, XFORM_LOCAL_PRS);
    object->set_rotation(placement.prs.rotation, XFORM_LOCAL_PRS);
    object->set_scaling(placement.prs.scale, XFORM_LOCAL_PRS);
    if (!has_texcoords)
        built->without_texcoords.push_back(object.get());
    built->objects.push_back(std::move(object));
    return true;
}

bool Loader::read_light(const Header &light, std::size_t end, const std::string &object_name,
                        Built *built, Fault *fault) const
{
    if (light.length - HEADER_SIZE < 12)
        return fail(fault, "light chunk at offset %zu too short for its position", light.start);
    Vector3 position = getv(data + light.data());
    std::size_t pos = light.data() + 12;
    // The colour sub-chunk comes first; it is read, but loaded lights are white.
    Header c;
    Fault ignored;
    if (sub_chunk(pos, end, &c, &ignored) && c.id >= Chunk_Color_Float &&
        c.id <= Chunk_Color_LinFloat)
        pos = c.end();
    bool attenuate = false;
    float range = 10000.0f, multiplier = 1.0f;
    while (pos < end) {
        Header s;
        if (!sub_chunk(pos, end, &s, fault))
            return false;
        std::size_t room = s.length - HEADER_SIZE;
        pos = s.end();
        switch (s.id) {
        case Chunk_Light_Spot:
            // Target, hotspot and falloff, not used; the spot's own sub-chunks follow.
            if (room < 20)
                return fail(fault, "spot chunk at offset %zu too short", s.start);
            pos = s.data() + 20;
            break;
        case Chunk_Light_Attenuate:
            attenuate = true;
            break;
        case Chunk_Light_OuterRange:
        case Chunk_Light_Multiplier:
            if (room < 4)
                return fail(fault, "chunk 0x%04X at offset %zu too short for its value", s.id,
                            s.start);
            (s.id == Chunk_Light_OuterRange ? range : multiplier) = getf(data + s.data());
            break;
        default:
            break;
        }
    }
    auto result = std::make_unique<PointLight>(position, Color(1.0f, 1.0f, 1.0f, 1.0f));
    result->set_intensity(multiplier);
    if (attenuate)
        result->set_attenuation(0.0f, 1.0f / (range / 3.0f), 0.0f);
    result->name = object_name;
    built->lights.push_back(std::move(result));
    return true;
}

// One 0x4000 chunk (lying whole inside the file). Returns where the scene walk goes on: after
// a mesh or light, the end of the chunk; after a camera or an unknown kind, inside it, where the
// walk meets the rest as chunks of its own and skips them.
std::size_t Loader::read_object(const Header &h, Built *built)
{
    std::string object_name;
    std::size_t pos;
    if (!read_string(h.data(), h.end(), &object_name, &pos)) {
        report(h.start, "object at offset %zu left out: its name has no zero byte", h.start);
        return h.end();
    }
    if (h.end() - pos < HEADER_SIZE)
        return h.end();  // a name and nothing else
    Header s;
    Fault fault;
    std::size_t resume = h.end();
    bool ok = sub_chunk(pos, h.end(), &s, &fault);
    if (ok) {
        switch (s.id) {
        case Chunk_Obj_TriMesh:
            ok = read_mesh(s.data(), h.end(), object_name, built, &fault);
            break;
        case Chunk_Obj_Light:
            ok = read_light(s, h.end(), object_name, built, &fault);
            break;
        case Chunk_Obj_Camera: {
            if (s.length - HEADER_SIZE < 32) {
                ok = fail(&fault, "camera chunk too short for its position, target, roll and lens");
                break;
            }
            const unsigned char *p = data + s.data();
            Vector3 position = getv(p), target = getv(p + 12);
            float roll = getf(p + 24), lens = getf(p + 28);
            auto camera = std::make_unique<TargetCamera>(Vector3(0, 0, -10), Vector3(0, 0, 0));
            Vector3 up =
                Vector3(0, 1, 0).transformed(Quaternion((target - position).normalized(), roll));
            camera->set_position(position, XFORM_LOCAL_PRS);
            camera->set_target(target);
            camera->set_up_vector(up);
            camera->name = object_name;
            camera->set_fov(lens * PI / 360.0f / 1.33333f);
            built->cameras.push_back(std::move(camera));
            resume = s.data() + 32;
            break;
        }
        default:
            resume = s.data();
            break;
        }
    }
    if (!ok)
        report(h.start, "object \"%s\" left out: %s", object_name.c_str(), fault.what.c_str());
    return resume;
}

// The scene pass: the file read as a flat stream of chunks from the first one inside 0x4D4D.
void Loader::read_scene(Built *built)
{
    const Header *cut = nullptr;  // a container that claims more bytes than the file has
    Header main = header_at(0), edit;
    if (main.length > size)
        cut = &main;
    std::size_t pos = HEADER_SIZE;
    std::size_t reports = reported.size();
    while (size - pos >= HEADER_SIZE) {
        Header h = header_at(pos);
        if (h.length < HEADER_SIZE) {
            report(pos,
                   "chunk 0x%04X at offset %zu has length %u, below 6; the rest of the file is not "
                   "read",
                   h.id, pos, static_cast<unsigned>(h.length));
            break;
        }
        bool past_end = h.length > size - pos;
        if (h.id == Chunk_Edit) {
            if (past_end && !cut) {
                edit = h;
                cut = &edit;
            }
            pos = h.data();
            continue;
        }
        if (past_end) {
            if (h.id == Chunk_Edit_Object) {
                std::string object_name;
                std::size_t after;
                if (!read_string(h.data(), size, &object_name, &after))
                    object_name = "?";
                report(pos,
                       "file ends inside object \"%s\" (chunk at offset %zu, length %u, %zu bytes "
                       "left)",
                       object_name.c_str(), pos, static_cast<unsigned>(h.length), size - pos);
            } else {
                report(pos,
                       "chunk 0x%04X at offset %zu (length %u) reaches past the end of the file",
                       h.id, pos, static_cast<unsigned>(h.length));
            }
            break;
        }
        if (h.id == Chunk_AmbientLight) {
            Color ambient;
            Fault fault;
            if (read_color(h, &ambient, &fault)) {
                built->ambient = ambient;
                built->has_ambient = true;
            } else {
                report(pos, "ambient light left out: %s", fault.what.c_str());
            }
            pos = h.end();
        } else if (h.id == Chunk_Edit_Object) {
            pos = read_object(h, built);
        } else if (h.id == Chunk_Keyframer) {
            std::string fault;
            built->nodes.clear();
            if (!read_keyframer(data, pos, h.end(), &built->nodes, &fault)) {
                report(pos, "keyframer left out (objects keep their mesh matrices): %s",
                       fault.c_str());
                built->nodes.clear();
            }
            pos = h.end();
        } else {
            // Everything else, the fog chunk (whose data are not sub-chunks) included, is skipped whole.
            pos = h.end();
        }
    }
    if (cut && reported.size() == reports)
        report(cut->start,
               "the file is cut short: chunk 0x%04X at offset %zu claims %u bytes, %zu are there",
               cut->id, cut->start, static_cast<unsigned>(cut->length), size - cut->start);
}

// An object the keyframer names takes its frame-0 placement from there: the hierarchy and pivot
// the mesh matrix does not hold. Its vertices stay in the mesh matrix's own space.
void place_by_keyframer(Built *built)
{
    std::vector<bool> placed(built->objects.size(), false);
    for (std::size_t i = 0; i < built->nodes.size(); ++i) {
        const KeyframerNode &node = built->nodes[i];
        if (!node.object)
            continue;
        std::size_t k = 0;
        while (k < built->objects.size() && (placed[k] || built->objects[k]->name != node.name))
            ++k;
        if (k == built->objects.size())
            continue;  // a dummy, or a node of a mesh left out
        placed[k] = true;
        FileAffine w;
        if (!keyframer_mesh_placement(built->nodes, i, &w))
            continue;
        // Into the engine's axes as the loader reads vectors: file (x, y, z) is engine (x, z, y).
        const Vector3 axes[3] = {Vector3(float(w.m[0][0]), float(w.m[2][0]), float(w.m[1][0])),
                                 Vector3(float(w.m[0][2]), float(w.m[2][2]), float(w.m[1][2])),
                                 Vector3(float(w.m[0][1]), float(w.m[2][1]), float(w.m[1][1]))};
        Placement p = place_axes(axes, Vector3(float(w.t[0]), float(w.t[2]), float(w.t[1])));
        SceneObject &object = *built->objects[k];
        object.set_position(p.prs.position, XFORM_LOCAL_PRS);
        object.set_rotation(p.prs.rotation, XFORM_LOCAL_PRS);
        object.set_scaling(p.prs.scale, XFORM_LOCAL_PRS);
    }
}

}  // namespace loader3ds
