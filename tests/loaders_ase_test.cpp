// Object import from ASE data: load paths, file and memory sources, materials, meshes with
// recomputed normals, refusals, and every object of Debian's ASE test models.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>

#include "orvalis/ase/ase.h"
#include "orvalis/aseimport.h"
#include "orvalis/object.h"
#include "support/glcontext.h"
#include "support/pngfixture.h"

namespace {

// Checks how named objects in ASE text become engine scene objects, by comparing the results with
// numbers worked out from that text. Apart from the plain load path test, the tests go through
// import(), which loads one object by name from a file or from memory and returns it with whatever
// was printed on stderr. Load paths are process-wide state, so a test that sets one puts it back
// to null for the tests after it. Expected values carry the axis swap (the file's z is the
// engine's y) and the corner order A, C, B. Tests on the Debian models skip themselves when those
// files are absent.
const char *const SPHERES = R"(*3DSMAX_ASCIIEXPORT	200
*MATERIAL_LIST {
	*MATERIAL_COUNT 1
	*MATERIAL 0 {
		*MATERIAL_NAME "Shiny"
		*MATERIAL_AMBIENT 0.2000	0.3000	0.4000
		*MATERIAL_DIFFUSE 0.5000	0.6000	0.7000
		*MATERIAL_SPECULAR 1.0000	1.0000	1.0000
		*MATERIAL_SHINE 0.2500
		*MATERIAL_SHINESTRENGTH 0.5000
		*MATERIAL_TRANSPARENCY 0.5000
		*MATERIAL_SELFILLUM 0.0000
	}
}
*GEOMOBJECT {
	*NODE_NAME "Ball"
	*NODE_TM {
		*TM_POS 1.0000	2.0000	3.0000
		*TM_ROTAXIS 0.0000	0.0000	1.0000
		*TM_ROTANGLE 1.5708
		*TM_SCALE 2.0000	2.0000	2.0000
	}
	*MESH {
		*MESH_NUMVERTEX 4
		*MESH_NUMFACES 2
		*MESH_VERTEX_LIST {
			*MESH_VERTEX    0	0.0000	0.0000	0.0000
			*MESH_VERTEX    1	1.0000	0.0000	0.0000
			*MESH_VERTEX    2	0.0000	1.0000	0.0000
			*MESH_VERTEX    3	1.0000	1.0000	0.0000
		}
		*MESH_FACE_LIST {
			*MESH_FACE    0:    A:    0 B:    1 C:    2 AB:    1 BC:    1 CA:    0
			*MESH_FACE    1:    A:    1 B:    3 C:    2 AB:    1 BC:    1 CA:    0
		}
		*MESH_TVERTLIST {
			*MESH_TVERT 0	0.2500	0.5000	0.0000
		}
		*MESH_NORMALS {
			*MESH_FACENORMAL 0	0.0000	0.0000	1.0000
			*MESH_VERTEXNORMAL 0	0.0000	0.0000	1.0000
		}
	}
	*MATERIAL_REF 0
}
*GEOMOBJECT {
	*NODE_NAME "Plain"
	*NODE_TM {
		*TM_POS 0.0000	0.0000	0.0000
		*TM_ROTAXIS 0.0000	0.0000	1.0000
		*TM_ROTANGLE 0.0000
		*TM_SCALE 1.0000	1.0000	1.0000
	}
	*MESH {
		*MESH_NUMVERTEX 3
		*MESH_NUMFACES 1
		*MESH_VERTEX_LIST {
			*MESH_VERTEX    0	0.0000	0.0000	0.0000
			*MESH_VERTEX    1	1.0000	0.0000	0.0000
			*MESH_VERTEX    2	0.0000	1.0000	0.0000
		}
		*MESH_FACE_LIST {
			*MESH_FACE    0:    A:    0 B:    1 C:    2
		}
	}
}
*GEOMOBJECT {
	*NODE_NAME "Lost"
	*NODE_TM {
		*TM_POS 0.0000	0.0000	0.0000
		*TM_ROTAXIS 0.0000	0.0000	1.0000
		*TM_ROTANGLE 0.0000
		*TM_SCALE 1.0000	1.0000	1.0000
	}
	*MESH {
		*MESH_NUMVERTEX 0
		*MESH_NUMFACES 0
	}
	*MATERIAL_REF 4
}
)";

// Outcome of one import. The object is null when the import gave none, and err is then the place
// to look for a reason, though some refusals leave it empty as well.
struct Captured {
    std::unique_ptr<SceneObject> object;
    std::string err;
};

// Runs one load with stderr redirected. The capture is set up before the load and finished after
// it, so err holds what that call printed and nothing from an earlier one. The returned Captured
// owns the object, so references taken from it (mesh, material) are good only while it lives.
Captured import(const char *name, const char *source, unsigned flags)
{
    Captured c;
    StderrCapture capture;
    c.object.reset(load_object_ase(name, source, flags));
    c.err = capture.finish();
    return c;
}

}  // namespace

// Index 2 lies past the path kinds: setting it is ignored, reading it gives null, and the
// neighbouring models path must come through unchanged. The first expectation needs the models
// path to be null on entry, which is why the tests that set it clear it again.
TEST(LoadersAse, LoadPaths)
{
    EXPECT_EQ(get_load_path(PATH_MODELS), nullptr);
    set_load_path("data/", PATH_MODELS);
    EXPECT_STREQ(get_load_path(PATH_MODELS), "data/");
    set_load_path("ignored/", 2);
    EXPECT_EQ(get_load_path(2), nullptr);
    EXPECT_STREQ(get_load_path(PATH_MODELS), "data/");
    set_load_path(nullptr, PATH_MODELS);
    EXPECT_EQ(get_load_path(PATH_MODELS), nullptr);
}

TEST(LoadersAse, ModelPrefixGoesInFrontOfTheFileName)
{
    // The result is not checked because the directory may be left from an earlier run; if it
    // really cannot be made, the write on the next line fails the test.
    mkdir("models", 0755);
    ASSERT_TRUE(pngfixture::write_bytes("models/spheres.ase", SPHERES));
    // With no prefix set, the bare name is looked up in the working directory, where it does not
    // exist.
    Captured bare = import("Ball", "spheres.ase", ASE_FROM_FILE);
    EXPECT_EQ(bare.object, nullptr);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The system's reason after the colon is left open.
    EXPECT_EQ(bare.err.rfind("(keldASE) error opening file spheres.ase: ", 0), 0u) << bare.err;

    // The prefix is joined to the name as it stands, so it has to bring its own slash.
    set_load_path("models/", PATH_MODELS);
    Captured found = import("Ball", "spheres.ase", ASE_FROM_FILE);
    // Cleared before the assertion below, because a failing ASSERT leaves the function and would
    // hand the prefix on to later tests.
    set_load_path(nullptr, PATH_MODELS);
    ASSERT_NE(found.object, nullptr) << found.err;
    EXPECT_EQ(found.err, "");
    std::remove("models/spheres.ase");
}

// The import keeps the file it read last; a changed file is read again.
TEST(LoadersAse, ChangedFileIsReadAgain)
{
    ASSERT_TRUE(pngfixture::write_bytes("changing.ase", SPHERES));
    Captured first = import("Ball", "changing.ase", ASE_FROM_FILE);
    ASSERT_NE(first.object, nullptr);
    std::string moved = SPHERES;
    // Both strings are 14 characters long, so the file keeps its size and a check on size alone
    // would not notice the change. The first match is Ball's position; the other objects have
    // 0.0000 there.
    moved.replace(moved.find("*TM_POS 1.0000"), 14, "*TM_POS 9.0000");
    ASSERT_TRUE(pngfixture::write_bytes("changing.ase", moved));
    Captured second = import("Ball", "changing.ase", ASE_FROM_FILE);
    ASSERT_NE(second.object, nullptr);
    EXPECT_EQ(second.object->get_prs(XFORM_LOCAL_PRS).position.x, 9.0f);
    std::remove("changing.ase");
    // The text read last may still be in memory, but a file that is gone has to give the open
    // error and not the remembered object.
    Captured gone = import("Ball", "changing.ase", ASE_FROM_FILE);
    EXPECT_EQ(gone.object, nullptr);
    EXPECT_EQ(gone.err.rfind("(keldASE) error opening file changing.ase: ", 0), 0u) << gone.err;
}

TEST(LoadersAse, MemorySourceIsReadAndLeftUntouched)
{
    // A copy of its own, so that the comparison after the import shows whether the source text was
    // written to.
    std::string text = SPHERES;
    Captured c = import("Ball", text.c_str(), ASE_FROM_MEMORY);
    ASSERT_NE(c.object, nullptr) << c.err;
    EXPECT_EQ(text, SPHERES);
    // Bit 0 decides first: the text is taken for a file name.
    Captured both = import("Ball", text.c_str(), ASE_FROM_FILE | ASE_FROM_MEMORY);
    EXPECT_EQ(both.object, nullptr);
    EXPECT_NE(both.err.find("(keldASE) error opening file *3DSMAX_ASCIIEXPORT"), std::string::npos);
    // With neither source bit set there is nothing to read: the result is null and, unlike a
    // failed open, no message is printed.
    Captured neither = import("Ball", text.c_str(), 0);
    EXPECT_EQ(neither.object, nullptr);
    EXPECT_EQ(neither.err, "");
}

TEST(LoadersAse, ObjectMaterialMeshAndTransform)
{
    Captured c = import("Ball", SPHERES, ASE_FROM_MEMORY);
    ASSERT_NE(c.object, nullptr) << c.err;
    SceneObject &o = *c.object;
    // The name picks the object out of the file but is not carried over to the scene object.
    EXPECT_EQ(o.name, "");
    EXPECT_TRUE(o.get_dynamic());

    const Material &m = o.get_material();
    EXPECT_EQ(m.ambient_color, Color(0.2f, 0.3f, 0.4f, 1.0f));
    EXPECT_EQ(m.diffuse_color, Color(0.5f, 0.6f, 0.7f, 1.0f));
    // Specular is the file's colour scaled by *MATERIAL_SHINESTRENGTH: 1.0 * 0.5 = 0.5 in each
    // channel, with alpha left at 1.
    EXPECT_EQ(m.specular_color, Color(0.5f, 0.5f, 0.5f, 1.0f));
    // The power is *MATERIAL_SHINE times 100: 0.25 becomes 25.
    EXPECT_FLOAT_EQ(m.specular_power, 25.0f);
    EXPECT_FLOAT_EQ(m.alpha, 1.0f);  // transparency is not used
    EXPECT_EQ(m.get_texture_count(), 0u);

    const VertexArray &va = o.get_mesh().get_vertex_array();
    // Both faces use the shared edge with the same coordinates and the same normal, so no vertex
    // is split and the file's four stay four.
    ASSERT_EQ(va.get_count(), 4u);
    // The file's vertices are in world space: the node's own transform puts them back there.
    const Matrix4x4 world = o.get_prs(0).get_matrix();
    // The first three file vertices with y and z exchanged: the file's (0, 1, 0) is (0, 0, 1)
    // here. Going through the world matrix matters because the node moves, turns and scales by 2,
    // so the stored local positions differ from these.
    const Vector3 file_vertices[3] = {Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 0, 1)};
    for (int i = 0; i < 3; ++i) {
        Vector3 w = va.get_data()[i].pos.transformed(world);
        EXPECT_NEAR(w.x, file_vertices[i].x, 1e-5) << i;
        EXPECT_NEAR(w.y, file_vertices[i].y, 1e-5) << i;
        EXPECT_NEAR(w.z, file_vertices[i].z, 1e-5) << i;
    }
    // The mesh has a *MESH_TVERTLIST but no texture faces and no second channel. Vertex 0 then
    // takes texture vertex 0, and the same pair shows up in both sets: u 0.25 is read from set 0
    // and v 0.5 from set 1.
    EXPECT_FLOAT_EQ(va.get_data()[0].tex[0].u, 0.25f);
    EXPECT_FLOAT_EQ(va.get_data()[0].tex[1].v, 0.5f);
    EXPECT_EQ(va.get_data()[0].color, Color(1.0f));
    // Recomputed smooth normals of the flat quad in the engine's y = 0 plane, not the file's.
    for (unsigned i = 0; i < 4; ++i) {
        // The absolute value accepts a normal up or down the y axis; what is tested is that it
        // stands upright on the plane. The file's own normal is (0, 0, 1), so one copied over
        // without the swap would fail here.
        EXPECT_NEAR(std::fabs(va.get_data()[i].normal.y), 1.0f, 1e-5) << i;
        EXPECT_NEAR(va.get_data()[i].normal.z, 0.0f, 1e-5) << i;
    }
    const TriangleArray &ta = o.get_mesh().get_triangle_array();
    ASSERT_EQ(ta.get_count(), 2u);
    // The file's face 1 is A 1, B 3, C 2. Exchanging y and z mirrors space, so the last two
    // corners trade places to keep the front side in front, which gives 1, 2, 3.
    EXPECT_EQ(ta.get_data()[1].v[0], 1);
    EXPECT_EQ(ta.get_data()[1].v[1], 2);
    EXPECT_EQ(ta.get_data()[1].v[2], 3);

    PRS prs = o.get_prs(XFORM_LOCAL_PRS);
    // *TM_POS 1 2 3 with y and z exchanged.
    EXPECT_EQ(prs.position, Vector3(1, 3, 2));
    EXPECT_EQ(prs.scale, Vector3(2, 2, 2));
    // A unit quaternion holds the cosine and sine of half the angle: 1.5708 / 2 = 0.7854. The
    // file's turn about z has become one about the engine's y, with a positive sign.
    EXPECT_NEAR(prs.rotation.s, std::cos(0.7854f), 1e-4);
    EXPECT_NEAR(prs.rotation.v.y, std::sin(0.7854f), 1e-4);
}

TEST(LoadersAse, MaterialReferences)
{
    // Plain has no *MATERIAL_REF at all, which is allowed: its colours must equal those of a
    // default-built Material, and the specular power is 0.
    Captured plain = import("Plain", SPHERES, ASE_FROM_MEMORY);
    ASSERT_NE(plain.object, nullptr);
    const Material &m = plain.object->get_material();
    EXPECT_EQ(m.ambient_color, Material().ambient_color);
    EXPECT_EQ(m.specular_color, Material().specular_color);
    EXPECT_FLOAT_EQ(m.specular_power, 0.0f);

    // Lost refers to material 4 while the list holds only material 0. Such a reference refuses the
    // whole object instead of falling back to the default.
    Captured lost = import("Lost", SPHERES, ASE_FROM_MEMORY);
    EXPECT_EQ(lost.object, nullptr);
    EXPECT_NE(lost.err.find("\"Lost\": *MATERIAL_REF 4 names no usable material"),
              std::string::npos)
        << lost.err;

    // A name that is not in the file gives null without a message, so a caller cannot tell it from
    // other silent refusals by stderr.
    Captured missing = import("Nobody", SPHERES, ASE_FROM_MEMORY);
    EXPECT_EQ(missing.object, nullptr);
    EXPECT_EQ(missing.err, "");
}

TEST(LoadersAse, MoreVerticesThanSixteenBitIndicesAreRefused)
{
    // 16-bit indices reach 0 to 65535, that is 65536 vertices, so 65537 is the smallest count that
    // must be refused. The mesh has no faces: the vertex count alone decides, not an index in use.
    // The transform and mesh keys stand directly in the object without their usual blocks, and the
    // text still gets as far as the vertex check.
    std::string text =
        "*3DSMAX_ASCIIEXPORT\n*GEOMOBJECT {\n*NODE_NAME \"Big\"\n*TM_POS 0 0 0\n*TM_ROTAXIS 0 0 1\n"
        "*TM_ROTANGLE 0\n*TM_SCALE 1 1 1\n*MESH_NUMVERTEX 65537\n*MESH_NUMFACES 0\n";
    for (int i = 0; i < 65537; ++i)
        text += "*MESH_VERTEX " + std::to_string(i) + " 0 0 0\n";
    text += "}\n";
    Captured c = import("Big", text.c_str(), ASE_FROM_MEMORY);
    EXPECT_EQ(c.object, nullptr);
    EXPECT_NE(c.err.find("65537 vertices, more than 16-bit indices address"), std::string::npos)
        << c.err;
}

TEST(LoadersAse, DebianTestModelsImportEveryObject)
{
    const char *files[] = {"/usr/share/assimp/models/ASE/ThreeCubesGreen.ASE",
                           "/usr/share/assimp/models/ASE/MotionCaptureROM.ase",
                           "/usr/share/assimp/models/ASE/TestFormatDetection",
                           "/usr/share/assimp/models/ASE/anim2.ASE",
                           "/usr/share/assimp/models/ASE/TestUVTransform/UVTransform_Normal.ASE"};
    if (!glcontext::file_exists(files[0]))
        GTEST_SKIP() << "assimp-testmodels is not installed";
    // Points texture lookups at a directory that does not exist, so the outcome does not depend on
    // pictures installed on the machine. An object has to import even when its textures cannot be
    // found, which is why err is shown on failure but not compared.
    set_load_path("/nonexistent-textures/", PATH_TEXTURES);
    for (const char *path : files) {
        SCOPED_TRACE(path);
        // The reader is used directly here to get the records to compare with, while import()
        // below is given the path and does its own load.
        AseFile *f = ase_open(path);
        ASSERT_NE(f, nullptr);
        int n = ase_get_object_count(f);
        for (int i = 0; i < n; ++i) {
            // A null name selects by index, whereas import() selects by name; the comparison
            // relies on both arriving at the same object.
            AseObject *record = ase_get_object(f, nullptr, i);
            ASSERT_NE(record, nullptr);
            Captured c = import(record->name.c_str(), path, ASE_FROM_FILE);
            ASSERT_NE(c.object, nullptr) << record->name << c.err;
            EXPECT_EQ(c.object->get_mesh().get_triangle_array().get_count(),
                      static_cast<unsigned>(record->face_count));
            // Seams and hard edges split vertices; none goes missing.
            const VertexArray &va = c.object->get_mesh().get_vertex_array();
            EXPECT_GE(va.get_count(), static_cast<unsigned>(record->vertex_count));
            // Exporters write world-space vertices: placed by the node, each lands where the file has it.
            const Matrix4x4 world = c.object->get_prs(0).get_matrix();
            // Distance of the farthest vertex from the origin, used to scale the tolerance below
            // to the model.
            float size = 0.0f;
            for (const AseVertex &v : record->vertices)
                size = std::max(size, v.position.length());
            for (unsigned k = 0; k < va.get_count(); ++k) {
                const Vector3 w = va.get_data()[k].pos.transformed(world);
                // Splitting vertices breaks the match between engine and file indices, so each
                // engine vertex is compared with the closest file vertex. No axes are exchanged
                // here, so the record's positions have to be in the engine's axes already.
                float nearest = 1e30f;
                for (const AseVertex &v : record->vertices)
                    nearest = std::min(nearest, (w - v.position).length());
                // The error allowed grows with the model, as float rounding does: a size of 200
                // allows 0.02, while anything of size 1 or less is held to 0.0001.
                EXPECT_LE(nearest, 1e-4f * std::max(size, 1.0f)) << record->name << " vertex " << k;
            }
            // Each record is released by the test, and before the file it came from is closed.
            ase_free_object(record);
        }
        ase_close(f);
    }
    set_load_path(nullptr, PATH_TEXTURES);
}

namespace {

// A quad of two faces whose shared edge is a seam in mapping channel 1 (vertex 1 has two texture
// vertices), with a second channel of its own, under the node matrix given.
std::string seam_quad(const std::string &tm_rows, const std::string &material_keys)
{
    // Both arguments are pasted in as whole lines, so each must end in a newline. Position,
    // rotation and scale stay neutral whatever the rows say, which leaves the rows as the only
    // place a mirroring can come from. In channel 1, face 1 (vertices 1, 3, 2) names texture
    // vertices 3, 4, 2, so vertex 1 has u 0.6 there and 0.5 in face 0. In channel 2 each face uses
    // a single texture vertex for all its corners.
    return std::string(
               "*3DSMAX_ASCIIEXPORT\t200\n*MATERIAL_LIST {\n\t*MATERIAL_COUNT 1\n\t*MATERIAL 0 {\n"
               "\t\t*MATERIAL_NAME \"Plain\"\n") +
           material_keys + "\t}\n}\n*GEOMOBJECT {\n\t*NODE_NAME \"Quad\"\n\t*NODE_TM {\n" +
           tm_rows +
           "\t\t*TM_POS 0.0 0.0 0.0\n\t\t*TM_ROTAXIS 0.0 0.0 0.0\n\t\t*TM_ROTANGLE "
           "0.0\n\t\t*TM_SCALE 1.0 1.0 1.0\n\t}\n"
           "\t*MESH {\n\t\t*MESH_NUMVERTEX 4\n\t\t*MESH_NUMFACES 2\n\t\t*MESH_VERTEX_LIST {\n"
           "\t\t\t*MESH_VERTEX 0\t0.0\t0.0\t0.0\n\t\t\t*MESH_VERTEX 1\t1.0\t0.0\t0.0\n"
           "\t\t\t*MESH_VERTEX 2\t0.0\t1.0\t0.0\n\t\t\t*MESH_VERTEX 3\t1.0\t1.0\t0.0\n\t\t}\n"
           "\t\t*MESH_FACE_LIST {\n\t\t\t*MESH_FACE 0:  A: 0 B: 1 C: 2\n\t\t\t*MESH_FACE 1:  A: 1 "
           "B: 3 C: 2\n\t\t}\n"
           "\t\t*MESH_NUMTVERTEX 5\n\t\t*MESH_TVERTLIST {\n"
           "\t\t\t*MESH_TVERT 0\t0.0\t0.0\t0.0\n\t\t\t*MESH_TVERT "
           "1\t0.5\t0.0\t0.0\n\t\t\t*MESH_TVERT 2\t0.0\t1.0\t0.0\n"
           "\t\t\t*MESH_TVERT 3\t0.6\t0.0\t0.0\n\t\t\t*MESH_TVERT 4\t1.0\t1.0\t0.0\n\t\t}\n"
           "\t\t*MESH_NUMTVFACES 2\n\t\t*MESH_TFACELIST {\n\t\t\t*MESH_TFACE "
           "0\t0\t1\t2\n\t\t\t*MESH_TFACE 1\t3\t4\t2\n\t\t}\n"
           "\t\t*MESH_MAPPINGCHANNEL 2 {\n\t\t\t*MESH_NUMTVERTEX 2\n\t\t\t*MESH_TVERTLIST {\n"
           "\t\t\t\t*MESH_TVERT 0\t0.25\t0.25\t0.0\n\t\t\t\t*MESH_TVERT "
           "1\t0.75\t0.75\t0.0\n\t\t\t}\n"
           "\t\t\t*MESH_NUMTVFACES 2\n\t\t\t*MESH_TFACELIST {\n\t\t\t\t*MESH_TFACE 0\t0\t0\t0\n"
           "\t\t\t\t*MESH_TFACE 1\t1\t1\t1\n\t\t\t}\n\t\t}\n\t}\n\t*MATERIAL_REF 0\n}\n";
}

// *MATERIAL_SELFILLUM has to stay the last key: the test below makes its shorter material by
// cutting from that key to the end.
const char *const FULL_MATERIAL =
    "\t\t*MATERIAL_AMBIENT 0.1 0.1 0.1\n\t\t*MATERIAL_DIFFUSE 0.2 0.3 0.4\n"
    "\t\t*MATERIAL_SPECULAR 0.0 0.0 0.0\n\t\t*MATERIAL_SHINE 0.1\n"
    "\t\t*MATERIAL_SHINESTRENGTH 0.0\n\t\t*MATERIAL_TRANSPARENCY 0.0\n"
    "\t\t*MATERIAL_SELFILLUM 0.0\n";

}  // namespace

// Texture coordinates come per face corner: a position with two of them becomes two vertices,
// channel 1 fills set 0 and channel 2 set 1; a mirrored node turns the winding over; a material
// short of a key it does not need still loads.
TEST(LoadersAse, SeamsChannelsMirroringAndMaterialDefaults)
{
    const std::string identity =
        "\t\t*TM_ROW0 1.0 0.0 0.0\n\t\t*TM_ROW1 0.0 1.0 0.0\n\t\t*TM_ROW2 0.0 0.0 1.0\n"
        "\t\t*TM_ROW3 0.0 0.0 0.0\n";
    // Only the x row is negated, which makes the determinant -1 and turns the winding over.
    const std::string mirrored =
        "\t\t*TM_ROW0 -1.0 0.0 0.0\n\t\t*TM_ROW1 0.0 1.0 0.0\n\t\t*TM_ROW2 0.0 0.0 1.0\n"
        "\t\t*TM_ROW3 0.0 0.0 0.0\n";
    std::string no_selfillum(FULL_MATERIAL);
    no_selfillum.erase(no_selfillum.find("\t\t*MATERIAL_SELFILLUM"));
    struct Case {
        const char *what;
        std::string text;
        bool mirrored;
    } cases[] = {
        {"identity node", seam_quad(identity, FULL_MATERIAL), false},
        {"mirrored node", seam_quad(mirrored, FULL_MATERIAL), true},
        {"material without *MATERIAL_SELFILLUM", seam_quad(identity, no_selfillum), false},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.what);
        Captured q = import("Quad", c.text.c_str(), ASE_FROM_MEMORY);
        ASSERT_NE(q.object, nullptr) << q.err;
        // The missing key must not even cause a warning, so this holds for the third case too.
        EXPECT_EQ(q.err, "");
        EXPECT_EQ(q.object->get_material().diffuse_color, Color(0.2f, 0.3f, 0.4f, 1.0f));
        const VertexArray &va = q.object->get_mesh().get_vertex_array();
        const TriangleArray &ta = q.object->get_mesh().get_triangle_array();
        // Vertex 1 is (0.5, 0) in face 0 and (0.6, 0) in face 1; vertex 2 is (0, 1) in both but
        // differs in channel 2, so it splits too: 4 + 2 vertices.
        ASSERT_EQ(va.get_count(), 6u);
        ASSERT_EQ(ta.get_count(), 2u);
        const Matrix4x4 world = q.object->get_prs(0).get_matrix();
        // Face corners in the file's A, C, B order (mirrored: A, B, C), with their coordinates.
        struct Corner {
            Vector3 file_pos;
            TexCoord set0, set1;
        } expected[2][3] = {
            {{Vector3(0, 0, 0), {0, 0}, {0.25f, 0.25f}},
             {Vector3(0, 1, 0), {0, 1}, {0.25f, 0.25f}},
             {Vector3(1, 0, 0), {0.5f, 0}, {0.25f, 0.25f}}},
            {{Vector3(1, 0, 0), {0.6f, 0}, {0.75f, 0.75f}},
             {Vector3(0, 1, 0), {0, 1}, {0.75f, 0.75f}},
             {Vector3(1, 1, 0), {1, 1}, {0.75f, 0.75f}}},
        };
        for (int k = 0; k < 2; ++k)
            for (int corner = 0; corner < 3; ++corner) {
                SCOPED_TRACE(testing::Message() << "face " << k << " corner " << corner);
                // A mirrored node exchanges the last two corners and keeps the first: expected
                // corner 1 is found in slot 3 - 1 = 2, and corner 2 in slot 1. Without mirroring
                // the slot is the corner itself.
                int slot = c.mirrored && corner > 0 ? 3 - corner : corner;
                // Going through the triangle's index keeps the check free of the order in which
                // split vertices are stored.
                const Vertex &v = va.get_data()[ta.get_data()[k].v[slot]];
                const Corner &e = expected[k][corner];
                // The same positions are expected for the mirrored node, since the file's vertices
                // are in world space and the node's matrix must bring the local ones back there.
                Vector3 w = v.pos.transformed(world);
                EXPECT_NEAR(w.x, e.file_pos.x, 1e-6);
                EXPECT_NEAR(w.y, e.file_pos.z, 1e-6);  // the file's z is the engine's y
                EXPECT_NEAR(w.z, e.file_pos.y, 1e-6);
                EXPECT_FLOAT_EQ(v.tex[0].u, e.set0.u);
                EXPECT_FLOAT_EQ(v.tex[0].v, e.set0.v);
                EXPECT_FLOAT_EQ(v.tex[1].u, e.set1.u);
                EXPECT_FLOAT_EQ(v.tex[1].v, e.set1.v);
            }
    }
}

// Real exporters' texture faces: the engine's corners carry the texture vertex the file's
// *MESH_TFACE names for them, read here from the text by a reader of the test's own.
TEST(LoadersAse, DebianModelsTextureCoordinatesFollowTheTextureFaces)
{
    const std::string dir = "/usr/share/assimp/models/ASE/";
    const std::vector<std::string> files = {
        dir + "TestUVTransform/UVTransform_Normal.ASE",
        dir + "TestUVTransform/UVTransform_ScaleUV2x_Rotate45.ASE", dir + "anim2.ASE",
        dir + "RotatingCube.ASE"};
    if (!glcontext::file_exists(files[0]))
        GTEST_SKIP() << "assimp-testmodels is not installed";
    for (const std::string &path : files) {
        SCOPED_TRACE(path);
        std::ifstream in(path);
        std::string line, name;
        std::vector<std::array<float, 2>> tverts;
        std::vector<std::array<int, 3>> tfaces, faces;
        // Set at the first further mapping channel and not cleared again, because its *MESH_TVERT
        // and *MESH_TFACE lines look just like those of channel 1 and would be appended to them.
        bool channel = false;
        while (std::getline(in, line)) {
            char text[256];
            int i, a, b, c;
            float u, v;
            if (line.find("*MESH_MAPPINGCHANNEL") != std::string::npos)
                channel = true;
            if (!name.empty() && line.find("*GEOMOBJECT") != std::string::npos)
                break;  // the first object only
            // The width 255 leaves room for the terminating null in text[256]. A space in a scanf
            // format matches any run of blanks, even none, so tabs and column padding do not
            // matter, and list headings such as *MESH_FACE_LIST fail at the first %d. The entry
            // number is read but not used: the lists are taken to be in ascending order from 0.
            if (name.empty() && std::sscanf(line.c_str(), " *NODE_NAME \"%255[^\"]\"", text) == 1)
                name = text;
            else if (std::sscanf(line.c_str(), " *MESH_FACE %d: A: %d B: %d C: %d", &i, &a, &b,
                                 &c) == 4)
                faces.push_back({a, b, c});
            else if (!channel &&
                     std::sscanf(line.c_str(), " *MESH_TVERT %d %f %f", &i, &u, &v) == 3)
                tverts.push_back({u, v});
            else if (!channel &&
                     std::sscanf(line.c_str(), " *MESH_TFACE %d %d %d %d", &i, &a, &b, &c) == 4)
                tfaces.push_back({a, b, c});
        }
        // Guards against a reader that matched nothing, which would let the loop below pass
        // without comparing anything.
        ASSERT_FALSE(tfaces.empty());
        ASSERT_EQ(tfaces.size(), faces.size());
        Captured o = import(name.c_str(), path.c_str(), ASE_FROM_FILE);
        ASSERT_NE(o.object, nullptr) << o.err;
        const VertexArray &va = o.object->get_mesh().get_vertex_array();
        const TriangleArray &ta = o.object->get_mesh().get_triangle_array();
        ASSERT_EQ(ta.get_count(), faces.size());
        // At most the first six faces are compared.
        for (std::size_t k = 0; k < faces.size() && k < 6; ++k)
            for (int corner = 0; corner < 3; ++corner) {
                // The engine's corners are the file's A, C, B.
                static const int file_corner[3] = {0, 2, 1};
                // Two steps lead to the coordinates: engine corner 1 is the file's corner C (2),
                // whose entry in the texture face is an index into the texture vertices.
                const std::array<float, 2> &t = tverts[tfaces[k][file_corner[corner]]];
                const Vertex &v = va.get_data()[ta.get_data()[k].v[corner]];
                EXPECT_FLOAT_EQ(v.tex[0].u, t[0]) << "face " << k << " corner " << corner;
                // The v coordinate is expected as the file writes it, not flipped to 1 - v.
                EXPECT_FLOAT_EQ(v.tex[0].v, t[1]) << "face " << k << " corner " << corner;
            }
    }
}
