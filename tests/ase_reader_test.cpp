// The ASE reader: keyword searches, the Y-up conversion, object and material records, refusal of
// malformed text, and every ASE file of Debian's test models.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "orvalis/ase/ase.h"

namespace {

// A handle over text held in memory, as the object import makes one.
struct TextHandle {
    // The parameter hides the member of the same name, hence this->text: file.data has to point
    // into the member's own copy, which lives as long as the handle. A copied TextHandle would
    // still point into the first one's string.
    explicit TextHandle(const std::string &text, const char *name = "(test)") : text(text)
    {
        file.data = &this->text[0];
        file.fd = -1;
        // The size is taken up to the first zero byte, so an empty text gives size 0 with data
        // still pointing at a terminator.
        file.size = std::strlen(file.data);
        file.path = name;
    }
    std::string text;
    AseFile file;
};

// The base text that the tests below use whole or damage in one place. Its irregularities are
// relied on: the first object repeats its name inside *NODE_TM, its texture vertices skip 3 and
// give 4 before 2, and the second object has no *MATERIAL_REF. Tabs and runs of spaces matter too,
// since replace() looks for exact substrings.
const char *const CUBE = R"(*3DSMAX_ASCIIEXPORT	200
*MATERIAL_LIST {
	*MATERIAL_COUNT 2
	*MATERIAL 0 {
		*MATERIAL_NAME "Stone"
		*MATERIAL_CLASS "Standard"
		*MATERIAL_AMBIENT 0.1000	0.2000	0.3000
		*MATERIAL_DIFFUSE 0.4000	0.5000	0.6000
		*MATERIAL_SPECULAR 1.0000	1.0000	1.0000
		*MATERIAL_SHINE 0.2500
		*MATERIAL_SHINESTRENGTH 0.5000
		*MATERIAL_TRANSPARENCY 0.2500
		*MATERIAL_SELFILLUM 0.7500
		*MAP_DIFFUSE {
			*MAP_NAME "Map #1"
			*MAP_CLASS "Bitmap"
			*BITMAP "C:\maps\walls\stone.png"
		}
	}
	*MATERIAL 1 {
		*MATERIAL_NAME "Chrome"
		*MATERIAL_CLASS "Standard"
		*MATERIAL_AMBIENT 0.0000	0.0000	0.0000
		*MATERIAL_DIFFUSE 0.5000	0.5000	0.5000
		*MATERIAL_SPECULAR 0.9000	0.9000	0.9000
		*MATERIAL_SHINE 0.5000
		*MATERIAL_SHINESTRENGTH 1.0000
		*MATERIAL_TRANSPARENCY 0.0000
		*MATERIAL_SELFILLUM 0.0000
		*MAP_REFLECT {
			*MAP_NAME "Env"
			*MAP_CLASS "Bitmap"
			*BITMAP "env.png"
		}
	}
}
*GEOMOBJECT {
	*NODE_NAME "First"
	*NODE_TM {
		*NODE_NAME "First"
		*TM_POS 10.0000	20.0000	30.0000
		*TM_ROTAXIS 0.0000	0.0000	1.0000
		*TM_ROTANGLE 3.14159
		*TM_SCALE 1.0000	2.0000	3.0000
	}
	*MESH {
		*MESH_NUMVERTEX 4
		*MESH_NUMFACES 2
		*MESH_VERTEX_LIST {
			*MESH_VERTEX    0	0.0000	0.0000	0.0000
			*MESH_VERTEX    1	1.0000	0.0000	0.0000
			*MESH_VERTEX    2	0.0000	1.0000	0.0000
			*MESH_VERTEX    3	1.0000	2.0000	3.0000
		}
		*MESH_FACE_LIST {
			*MESH_FACE    0:    A:    0 B:    1 C:    2 AB:    1 BC:    1 CA:    0	 *MESH_SMOOTHING 1 	*MESH_MTLID 0
			*MESH_FACE    1:    A:    1 B:    3 C:    2 AB:    1 BC:    1 CA:    0	 *MESH_SMOOTHING 1 	*MESH_MTLID 0
		}
		*MESH_NUMTVERTEX 6
		*MESH_TVERTLIST {
			*MESH_TVERT 0	0.2500	0.7500	0.0000
			*MESH_TVERT 1	0.5000	0.5000	0.0000
			*MESH_TVERT 4	0.9000	0.9000	0.0000
			*MESH_TVERT 2	0.1000	0.1000	0.0000
		}
	}
	*MATERIAL_REF 0
}
*GEOMOBJECT {
	*NODE_NAME "Second"
	*NODE_TM {
		*TM_POS 0.0000	0.0000	0.0000
		*TM_ROTAXIS 1.0000	0.0000	0.0000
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
			*MESH_FACE    0:    A:    0 B:    1 C:    2 AB:    1 BC:    1 CA:    0
		}
	}
}
)";

// Changes the first occurrence only, which in CUBE means the first material or object when both
// have the key. A search text that is not there fails the test, so a case cannot pass on undamaged
// input after CUBE is edited.
std::string replace(std::string text, const std::string &from, const std::string &to)
{
    std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// A line feed at the end adds no empty line, and an empty text gives no lines, so the size is the
// number of messages printed.
std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

}  // namespace

TEST(AseText, KeysMustEndInWhitespace)
{
    // Three near matches: the key continued by _NAME, the real key, and the key followed by a
    // control character that is not whitespace. The second line starts at offset 19, so the bound
    // of text + 20 further down leaves just its asterisk in range.
    const char *text = "*MATERIAL_NAME \"a\"\n*MATERIAL 3 {\n*MATERIAL\x01";
    const char *hit = ase_find_key(text, "*MATERIAL");
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(std::strncmp(hit, "*MATERIAL 3", 11), 0);
    EXPECT_EQ(ase_find_key(hit + 1, "*MATERIAL"), nullptr);
    EXPECT_STREQ(ase_find_value(text, "*MATERIAL"), "3 {\n*MATERIAL\x01");
    // A bounded search stops at its end.
    EXPECT_EQ(ase_find_key(text, "*MATERIAL", text + 20), nullptr);
}

// The one-walk search finds, for every key, what a search for that key alone finds: keys that
// start alike, a key inside a longer word, a key cut by the end, a missing key, the same key twice.
TEST(AseText, FindKeysMatchesFindKey)
{
    const char text[] =
        "*MATERIAL_SHINESTRENGTH 0.5\n*MATERIAL_SHINE 0.1\n*MAP_DIFFUSEX {\n"
        "*MATERIAL_SHINE 0.9\n*MAP_DIFFUSE {\n*TM_POS 1 2 3\n*MAP_REFLECT";
    const char *keys[] = {"*MATERIAL_SHINE", "*MATERIAL_SHINESTRENGTH",
                          "*MAP_DIFFUSE",    "*MAP_REFLECT",
                          "*TM_POS",         "*NODE_NAME"};
    const int n = sizeof keys / sizeof keys[0];
    // The whole text; the text without its last letter, which leaves *MAP_REFLEC; a cut right
    // after the E of *MAP_DIFFUSEX, which hides the X that makes it another word; and an empty
    // range.
    const char *ends[] = {text + sizeof text - 1, text + sizeof text - 2, text + 60, text};
    for (const char *end : ends) {
        const char *hits[n];
        ase_find_keys(text, end, keys, n, hits);
        for (int k = 0; k < n; ++k)
            EXPECT_EQ(hits[k], ase_find_key(text, keys[k], end))
                << keys[k] << " before " << end - text;
    }
    const char *hits[n];
    ase_find_keys(text, text + sizeof text - 1, keys, n, hits);
    // The longer *MATERIAL_SHINESTRENGTH comes earlier in the text and must not count as this key,
    // and of the two real entries the first, 0.1, wins over 0.9.
    EXPECT_EQ(std::strncmp(hits[0], "*MATERIAL_SHINE 0.1", 19), 0);
    EXPECT_EQ(hits[5], nullptr);
}

TEST(AseText, StringsAndNumbers)
{
    std::string s;
    EXPECT_TRUE(ase_read_string("  \"Sphere 01\" rest", &s));
    EXPECT_EQ(s, "Sphere 01");
    EXPECT_FALSE(ase_read_string("\"open\nclose\"", &s));  // a line feed before the closing quote
    EXPECT_FALSE(ase_read_string("no quote\n\"later\"", &s));  // no opening quote on this line
    EXPECT_FALSE(ase_read_string("\"unterminated", &s));

    Vector3 v;
    ASSERT_TRUE(ase_read_vector("1.0\t2.0\t3.0\n", &v));
    // The file has Z up and the engine Y up, so the second and third numbers change places.
    // Colours, read below, keep their order.
    EXPECT_EQ(v, Vector3(1, 3, 2));
    float c[3];
    ASSERT_TRUE(ase_read_color("0.1 0.2 0.3 }", c));
    EXPECT_FLOAT_EQ(c[2], 0.3f);
    // Text that ends inside or before a number is reported, never read past.
    EXPECT_FALSE(ase_read_vector("1.0\t2.0\t3.", &v));
    // Here the third number is missing altogether, whereas in the case above the text stops within
    // it.
    EXPECT_FALSE(ase_read_vector("1.0\t2.0 ", &v));
    int32_t i;
    EXPECT_FALSE(ase_read_int("   ", &i));
    // A value too large for 32 bits still succeeds and is held at the limit instead of wrapping.
    EXPECT_TRUE(ase_read_int("99999999999999 x", &i));
    EXPECT_EQ(i, INT32_MAX);
    EXPECT_TRUE(ase_read_int("x", &i));  // like atoi: no digits reads 0
    EXPECT_EQ(i, 0);
}

// The reader's own decimal parsing must give exactly what strtod gives, wherever it stops.
TEST(AseText, NumbersMatchTheCLibrary)
{
    std::vector<std::string> numbers = {
        "0.000000", "-40.123456", "1.5", "123456789012345", "12345678.87654321", "0.020833", "-0.0",
        "7", "99999999.9", ".5", "5.", "-.25", "00000000000001.5", "3.14159265358979", "1e5",
        "0x10", "nan", "-", "+3", "1234567", "12345678", "123456789", "2147483648", "-2147483649",
        "987654321987654321987",
        // around the largest mantissa and scale divided in float
        "1.6777215", "-16777.216", "1677721.7", "0.1677721599", "0.3333333333", "0.33333333333",
        "9.999999999"};
    // A fixed seed and unsigned arithmetic, which wraps by definition, give the same 20000 numbers
    // on every run, so a failure can be repeated.
    unsigned seed = 12345;
    for (int i = 0; i < 20000; ++i) {
        seed = seed * 1103515245u + 12345u;
        char text[40];
        int digits = static_cast<int>(seed >> 28) % 9;
        // The fraction is reduced below 10^digits and padded with zeros to that width. The first
        // round has seed 3554416254: digits = 13 % 9 = 4, an even seed so no sign, 84438 before
        // the point and 2031 after it, giving "84438.2031". With digits 0 the fraction is a single
        // 0.
        std::snprintf(
            text, sizeof text, "%s%u.%0*u", (seed & 1) ? "-" : "", (seed >> 8) % 100000, digits,
            digits ? (seed >> 3) % 100000000u % static_cast<unsigned>(std::pow(10, digits)) : 0u);
        numbers.push_back(text);
    }
    for (const std::string &n : numbers) {
        // The tails are a tab with another number after it, plain spaces, and a letter directly
        // against the number. They test where parsing stops as much as the value it gives.
        for (const char *tail : {"\t0.5 ", "   ", "x"}) {
            std::string text = n + tail;
            float f;
            const char *next;
            ASSERT_TRUE(ase_read_float(text.c_str(), &f, &next)) << text;
            char *end;
            float want = static_cast<float>(std::strtod(text.c_str(), &end));
            if (end == text.c_str())
                want = 0.0f;
            // Comparing bytes tells -0.0 from 0.0, which == would not. NaN is let through
            // separately, since its bits may differ and it never equals itself.
            EXPECT_TRUE(std::memcmp(&f, &want, sizeof f) == 0 || (f != f && want != want)) << text;
            // For "-" strtod converts nothing and leaves end at the start of the text; the reader
            // must then stay there too, while still returning true.
            EXPECT_EQ(next, end) << text;
            int32_t i;
            ASSERT_TRUE(ase_read_int(text.c_str(), &i, &next)) << text;
            // Read wide first and then limited to 32 bits: 2147483648 becomes 2147483647. In base
            // 10, "0x10" reads as 0 and stops at the x, unlike the float reading above.
            long long wide = std::strtoll(text.c_str(), &end, 10);
            if (wide > INT32_MAX)
                wide = INT32_MAX;
            if (wide < INT32_MIN)
                wide = INT32_MIN;
            EXPECT_EQ(i, wide) << text;
            EXPECT_EQ(next, end) << text;
        }
    }
}

TEST(AseReader, ObjectRecord)
{
    TextHandle h(CUBE);
    EXPECT_EQ(ase_get_object_count(&h.file), 2);
    AseObject *o = ase_get_object(&h.file, "First", 0);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->name, "First");
    EXPECT_EQ(o->vertex_count, 4);
    EXPECT_EQ(o->face_count, 2);
    EXPECT_EQ(o->material_ref, 0);
    // Positions and scales go through the same exchange of Y and Z as ase_read_vector: the file's
    // 1, 2, 3 is expected as 1, 3, 2.
    EXPECT_EQ(o->vertices[3].position, Vector3(1, 3, 2));
    EXPECT_EQ(o->position, Vector3(10, 30, 20));
    EXPECT_EQ(o->scale, Vector3(1, 3, 2));
    // About the file's Z axis, which is the engine's Y axis.
    EXPECT_NEAR(o->rotation.s, 0.0f, 1e-5);
    // An angle of 3.14159 has a half angle of about 1.5708, whose cosine is near 0 and sine near
    // 1. The scalar part therefore vanishes and the axis stands in v at full length.
    EXPECT_NEAR(o->rotation.v.x, 0.0f, 1e-6);
    EXPECT_NEAR(o->rotation.v.y, 1.0f, 1e-6);
    EXPECT_NEAR(o->rotation.v.z, 0.0f, 1e-6);
    // A:, C:, B: order.
    EXPECT_EQ(o->faces[0].v[0], 0);
    // Exchanging Y and Z mirrors the mesh and would turn its faces inside out. Storing B and C the
    // other way round makes up for it, so A 0, B 1, C 2 becomes 0, 2, 1.
    EXPECT_EQ(o->faces[0].v[1], 2);
    EXPECT_EQ(o->faces[0].v[2], 1);
    EXPECT_EQ(o->faces[1].v[1], 2);
    EXPECT_EQ(o->faces[1].v[2], 3);
    // Texture vertices are a list of their own, indexed by texture faces, not by vertex: an index
    // beyond the vertex count (4) is kept, and so is the entry for 2 after it; 3 is never given.
    const AseMapChannel &ch = o->channels[0];
    // The count is the highest index given plus one, 4 + 1 = 5, and not the 6 that
    // *MESH_NUMTVERTEX announces. Entry i occupies uv[2 * i] and uv[2 * i + 1], and the skipped
    // entry 3 stays zero.
    ASSERT_EQ(ch.tvert_count(), 5);
    EXPECT_FLOAT_EQ(ch.uv[0], 0.25f);
    EXPECT_FLOAT_EQ(ch.uv[1], 0.75f);
    EXPECT_FLOAT_EQ(ch.uv[2 * 4], 0.9f);
    EXPECT_FLOAT_EQ(ch.uv[2 * 2 + 1], 0.1f);
    EXPECT_FLOAT_EQ(ch.uv[2 * 3], 0.0f);
    EXPECT_TRUE(ch.faces.empty());  // no *MESH_TFACELIST
    EXPECT_TRUE(o->channels[1].uv.empty());
    EXPECT_FALSE(o->has_tm_rows);
    ase_free_object(o);

    // With no name the index alone picks the object, in file order from 0. An index past the last
    // one, or an unknown name, gives null.
    AseObject *second = ase_get_object(&h.file, nullptr, 1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->name, "Second");
    EXPECT_EQ(second->material_ref, -1);  // its block has none, even though the first has one
    ase_free_object(second);
    EXPECT_EQ(ase_get_object(&h.file, nullptr, 2), nullptr);
    EXPECT_EQ(ase_get_object(&h.file, "Third", 0), nullptr);
}

// Face lines as other exporters might write them: the first A:, C: and B: of the line count.
TEST(AseReader, FaceLinesInOtherLayouts)
{
    // The expected values are in stored order: A, C, B. In the fourth case the "A:" inside "CA: 1"
    // comes first on the line, so A is 1 and not 0; C is 0 and B is 2, which gives 1, 0, 2.
    struct Case {
        const char *line;
        int32_t v[3];
    } cases[] = {
        {"*MESH_FACE 0: A: 0 B: 1 C: 2", {0, 2, 1}},
        {"*MESH_FACE 0:A:0 B:1 C:2", {0, 2, 1}},
        {"*MESH_FACE 0: B: 1 A: 0 C: 2", {0, 2, 1}},
        {"*MESH_FACE 0: CA: 1 A: 0 B: 2 C: 0", {1, 0, 2}},
        {"*MESH_FACE 0: A:\t0\tB:\t1\tC:\t2", {0, 2, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        // The search text stops before *MESH_SMOOTHING, so that part of the line still follows
        // each layout.
        std::string text = replace(
            CUBE, "*MESH_FACE    0:    A:    0 B:    1 C:    2 AB:    1 BC:    1 CA:    0", c.line);
        TextHandle h(text);
        AseObject *o = ase_get_object(&h.file, "First", 0);
        ASSERT_NE(o, nullptr);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(o->faces[0].v[i], c.v[i]);
        ase_free_object(o);
    }
}

TEST(AseReader, MaterialRecords)
{
    TextHandle h(CUBE);
    EXPECT_EQ(ase_get_material_count(&h.file), 2);
    AseMaterial *m = ase_get_material(&h.file, nullptr, 0);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->name, "Stone");
    EXPECT_FLOAT_EQ(m->ambient[2], 0.3f);
    EXPECT_FLOAT_EQ(m->diffuse[0], 0.4f);
    // The file's fraction is scaled to a percentage, 0.25 * 100 = 25, and transparency is turned
    // into opacity below: 1 - 0.25 = 0.75.
    EXPECT_FLOAT_EQ(m->shininess, 25.0f);
    EXPECT_FLOAT_EQ(m->shine_strength, 0.5f);
    EXPECT_FLOAT_EQ(m->alpha, 0.75f);
    EXPECT_FLOAT_EQ(m->self_illum, 0.75f);
    ASSERT_TRUE(m->maps[0]);
    EXPECT_EQ(m->maps[0]->name, "Map #1");
    // The file name is cut down to what follows the last backslash, so the folder on the exporting
    // machine plays no part.
    EXPECT_EQ(m->maps[0]->file, "stone.png");
    EXPECT_FALSE(m->maps[1]);  // the next material's reflection map is not this one's
    for (int i = 2; i < ASE_MAP_SLOTS; ++i)
        EXPECT_FALSE(m->maps[i]);
    ase_free_material(m);

    // The name finds the material even though the index passed is -1; its id comes from the
    // record, *MATERIAL 1.
    AseMaterial *chrome = ase_get_material(&h.file, "Chrome", -1);
    ASSERT_NE(chrome, nullptr);
    EXPECT_EQ(chrome->id, 1);
    ASSERT_TRUE(chrome->maps[1]);
    EXPECT_EQ(chrome->maps[1]->file, "env.png");
    ase_free_material(chrome);

    auto all = ase_get_materials(&h.file);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]->name, "Stone");
    EXPECT_EQ(all[1]->name, "Chrome");
    EXPECT_EQ(ase_get_material(&h.file, nullptr, 5), nullptr);
}

TEST(AseReader, UnsupportedMapClassLeavesSlotEmpty)
{
    // The first *MAP_CLASS belongs to the diffuse map of "Stone". A map that cannot be used costs
    // the material that one slot and a warning, not the whole record.
    TextHandle h(replace(CUBE, "*MAP_CLASS \"Bitmap\"", "*MAP_CLASS \"Checker\""));
    testing::internal::CaptureStderr();
    AseMaterial *m = ase_get_material(&h.file, "Stone", 0);
    std::string err = testing::internal::GetCapturedStderr();
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(m->maps[0]);
    EXPECT_EQ(err, "(keldASE) warning, texture Map #1 is of unsupported class\n");
    ase_free_material(m);
}

TEST(AseReader, OpenRefusesWhatIsNotAse)
{
    testing::internal::CaptureStderr();
    EXPECT_EQ(ase_open("/nonexistent/spheres.ase"), nullptr);
    std::string err = testing::internal::GetCapturedStderr();
    // rfind with position 0 tests for a prefix. What follows the colon is left open, so the test
    // does not depend on the wording of the reason.
    EXPECT_EQ(err.rfind("(keldASE) error opening file /nonexistent/spheres.ase: ", 0), 0u) << err;

    const char *path = "not_ase.ase";
    {
        // The inner block closes the stream, which writes the text out before ase_open reads the
        // file.
        std::ofstream out(path);
        out << replace(CUBE, "ASCIIEXPORT", "ASCII_EXPORT");
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(ase_open(path), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "(keldASE) not_ase.ase is not an ASE file\n");

    {
        std::ofstream out(path);
        out << CUBE;
    }
    AseFile *f = ase_open(path);
    ASSERT_NE(f, nullptr);
    // A successfully opened file keeps no descriptor: fd is -1, the same value TextHandle sets.
    EXPECT_EQ(f->fd, -1);
    EXPECT_EQ(f->size, std::strlen(CUBE));
    EXPECT_EQ(ase_get_object_count(f), 2);
    ase_close(f);
    std::remove(path);
}

// Each damaged text refuses the object with one line naming the text and the fault.
TEST(AseReader, MalformedObjectsAreRefusedWithOneLine)
{
    // For the missing keys the second object still has its own *TM_POS and *MESH_NUMVERTEX, so
    // these cases also show that a search ends with its block. Vertex 4 is the first one outside,
    // as four vertices are 0 to 3. The last case keeps 35 characters of the fourth vertex line,
    // which cuts 3.0000 down to 3.0.
    struct Case {
        const char *what;
        std::string text;
        const char *message;
    } cases[] = {
        {"missing key", replace(CUBE, "*TM_POS 10.0000\t20.0000\t30.0000", ""), "no *TM_POS"},
        {"missing count", replace(CUBE, "*MESH_NUMVERTEX 4", ""), "no *MESH_NUMVERTEX"},
        {"unterminated name",
         replace(CUBE, "*NODE_NAME \"First\"\n\t*NODE_TM", "*NODE_NAME \"First\n\t*NODE_TM"),
         "*NODE_NAME is not a quoted string"},
        {"negative count", replace(CUBE, "*MESH_NUMFACES 2", "*MESH_NUMFACES -2"),
         "*MESH_NUMFACES is negative"},
        {"huge count", replace(CUBE, "*MESH_NUMVERTEX 4", "*MESH_NUMVERTEX 2000000000"),
         "more than the block holds"},
        {"index outside", replace(CUBE, "A:    1 B:    3", "A:    1 B:    4"),
         "face 1 uses vertex 4, outside the 4 vertices"},
        {"negative index", replace(CUBE, "A:    1 B:    3", "A:    -1 B:    3"),
         "face 1 uses vertex -1"},
        {"missing corner",
         replace(CUBE, "A:    1 B:    3 C:    2 AB:    1 BC:    1 CA:    0", "A:    1 B:    3"),
         "has no corner C:"},
        {"cut inside a number",
         std::string(CUBE).substr(
             0, std::string(CUBE).find("*MESH_VERTEX    3\t1.0000\t2.0000\t3.0000") + 35),
         "text ends inside *MESH_VERTEX"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TextHandle h(c.text, "broken.ase");
        testing::internal::CaptureStderr();
        // Asked for by index, because one of the cases damages the name itself.
        AseObject *o = ase_get_object(&h.file, nullptr, 0);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(o, nullptr);
        // When the refusal works this passes null, so ase_free_object has to accept it.
        ase_free_object(o);
        std::vector<std::string> lines = lines_of(err);
        ASSERT_EQ(lines.size(), 1u) << err;
        EXPECT_EQ(lines[0].rfind("(keldASE) broken.ase: object ", 0), 0u) << err;
        EXPECT_NE(lines[0].find(c.message), std::string::npos) << err;
    }
}

// A key the block lacks gets its default, silently, and never the next material's value; only a
// value the text cuts short refuses the material.
TEST(AseReader, MaterialKeysMissingTakeDefaults)
{
    // Exactly one of the two member pointers is set in each row, and the loop below picks the
    // comparison by testing field. A colour's expected value holds for all three components.
    struct Case {
        const char *line;
        float AseMaterial::*field;  // a float field, or none for a colour
        float (AseMaterial::*colour)[3];
        float expected;
    } cases[] = {
        {"*MATERIAL_SELFILLUM 0.7500", &AseMaterial::self_illum, nullptr, 0.0f},
        {"*MATERIAL_TRANSPARENCY 0.2500", &AseMaterial::alpha, nullptr, 1.0f},
        {"*MATERIAL_SHINE 0.2500", &AseMaterial::shininess, nullptr, 0.0f},
        {"*MATERIAL_SHINESTRENGTH 0.5000", &AseMaterial::shine_strength, nullptr, 1.0f},
        {"*MATERIAL_SPECULAR 1.0000\t1.0000\t1.0000", nullptr, &AseMaterial::specular, 0.0f},
        {"*MATERIAL_AMBIENT 0.1000\t0.2000\t0.3000", nullptr, &AseMaterial::ambient, 1.0f},
        {"*MATERIAL_DIFFUSE 0.4000\t0.5000\t0.6000", nullptr, &AseMaterial::diffuse, 1.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        // The "Chrome" material that follows still has the removed key. With *MATERIAL_SHINE taken
        // out of "Stone", a search running past the block would give 50 instead of the default 0.
        TextHandle h(replace(CUBE, c.line, ""), "lacking.ase");
        testing::internal::CaptureStderr();
        AseMaterial *m = ase_get_material(&h.file, "Stone", 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        ASSERT_NE(m, nullptr);
        if (c.field) {
            EXPECT_FLOAT_EQ(m->*(c.field), c.expected);
        } else {
            for (int i = 0; i < 3; ++i)
                EXPECT_FLOAT_EQ((m->*(c.colour))[i], c.expected);
        }
        EXPECT_FLOAT_EQ(m->diffuse[0],
                        c.colour == &AseMaterial::diffuse ? 1.0f : 0.4f);  // the rest as written
        ase_free_material(m);
    }
}

TEST(AseReader, MalformedMaterialsAreRefused)
{
    std::string cut_text(CUBE);
    // "*MATERIAL_SHINE " is 16 characters long, so the text ends after the space, with the key
    // present and its value missing. The name comes earlier, so the material is still found before
    // it is refused.
    cut_text = cut_text.substr(0, cut_text.find("*MATERIAL_SHINE 0.2500") + 16);
    TextHandle h(cut_text, "broken.ase");
    testing::internal::CaptureStderr();
    EXPECT_EQ(ase_get_material(&h.file, "Stone", 0), nullptr);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "(keldASE) broken.ase: material 0: text ends inside *MATERIAL_SHINE\n");

    TextHandle missing(replace(CUBE, "*MATERIAL_COUNT 2", "*MATERIAL_COUNT 3"), "gap.ase");
    testing::internal::CaptureStderr();
    auto all = ase_get_materials(&missing.file);
    err = testing::internal::GetCapturedStderr();
    // The list keeps the announced length, with an empty entry for the missing material, so that
    // an index into it still equals the material's number.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_TRUE(all[0] && all[1]);
    EXPECT_FALSE(all[2]);
    EXPECT_EQ(err, "(keldASE) gap.ase: *MATERIAL_COUNT is 3 but there is no material 2\n");

    TextHandle huge(replace(CUBE, "*MATERIAL_COUNT 2", "*MATERIAL_COUNT 2000000000"), "huge.ase");
    testing::internal::CaptureStderr();
    // A count that the text could not possibly hold is rejected as a whole: the list is empty, not
    // two materials and a long row of empty entries.
    EXPECT_TRUE(ase_get_materials(&huge.file).empty());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("more than the text holds"),
              std::string::npos);
}

TEST(AseReader, EmptyAndTinyTexts)
{
    // The texts stop at successive points of a block: nothing at all, a key without its brace, an
    // opened block with no content, and keys with no braces round them.
    for (const char *text : {"", "*GEOMOBJECT", "*GEOMOBJECT {", "*MATERIAL_LIST {\n*MATERIAL",
                             "*MATERIAL_LIST *MATERIAL 0"}) {
        SCOPED_TRACE(text);
        TextHandle h(text);
        testing::internal::CaptureStderr();
        EXPECT_EQ(ase_get_object(&h.file, nullptr, 0), nullptr);
        EXPECT_EQ(ase_get_material(&h.file, nullptr, 0), nullptr);
        EXPECT_TRUE(ase_get_materials(&h.file).empty());
        // Whatever was printed is dropped, as this test is about the results; the call is still
        // needed to end the capture before the next round starts one.
        testing::internal::GetCapturedStderr();
    }
}

namespace {

// What the plain line scan finds for one object. The announced and the counted faces are kept
// apart so that the test can check the model file against itself as well as the reader against the
// file.
struct FileObject {
    std::string name;
    int faces = 0;  // *MESH_NUMFACES
    int face_lines = 0;  // *MESH_FACE entries
};

// What a file holds, read line by line without the reader.
std::vector<FileObject> objects_in(const std::string &path)
{
    std::vector<FileObject> objects;
    std::ifstream in(path);
    // Set by *GEOMOBJECT and cleared by the first name after it, so the name repeated inside
    // *NODE_TM is not looked at again.
    bool want_name = false;
    for (std::string line; std::getline(in, line);) {
        std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos)
            continue;
        std::string t = line.substr(start);
        if (t.rfind("*GEOMOBJECT", 0) == 0) {
            objects.emplace_back();
            want_name = true;
        } else if (want_name && t.rfind("*NODE_NAME", 0) == 0) {
            std::size_t q = t.find('"');
            objects.back().name = t.substr(q + 1, t.rfind('"') - q - 1);
            want_name = false;
        } else if (!objects.empty() && t.rfind("*MESH_NUMFACES", 0) == 0) {
            // "*MESH_NUMFACES" has 14 characters and one separator follows, so the number starts
            // at 15.
            objects.back().faces = std::stoi(t.substr(15));
        } else if (!objects.empty() && t.rfind("*MESH_FACE ", 0) == 0) {
            // The space at the end of the search text keeps *MESH_FACE_LIST and *MESH_FACENORMAL
            // out of the count.
            ++objects.back().face_lines;
        }
    }
    return objects;
}

// A folder that cannot be opened gives an empty list and no error, which the test below uses to
// notice that the models are not installed. Subfolders are not entered.
std::vector<std::string> files_in(const std::string &dir)
{
    std::vector<std::string> files;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d)) {
            if (e->d_type == DT_REG)
                files.push_back(dir + "/" + e->d_name);
        }
        closedir(d);
    }
    return files;
}

}  // namespace

TEST(AseReader, DebianTestModels)
{
    std::vector<std::string> files = files_in("/usr/share/assimp/models/ASE");
    for (const std::string &f : files_in("/usr/share/assimp/models/ASE/TestUVTransform"))
        files.push_back(f);
    files.push_back("/usr/share/assimp/models/invalid/empty.ase");
    // empty.ase is added without checking that it exists, so the list has one entry even when both
    // folders are missing.
    if (files.size() < 3)
        GTEST_SKIP() << "assimp-testmodels is not installed";
    int loaded = 0;
    for (const std::string &path : files) {
        if (path.find(".txt") != std::string::npos)
            continue;
        SCOPED_TRACE(path);
        testing::internal::CaptureStderr();
        AseFile *f = ase_open(path.c_str());
        std::string err = testing::internal::GetCapturedStderr();
        // A UTF-16 file does not begin with the plain text header and an empty one has no header
        // at all; both must be turned away with the same message.
        bool refused =
            path.find("UTF16") != std::string::npos || path.find("empty.ase") != std::string::npos;
        if (refused) {
            EXPECT_EQ(f, nullptr);
            EXPECT_EQ(err, "(keldASE) " + path + " is not an ASE file\n");
            continue;
        }
        ASSERT_NE(f, nullptr) << err;
        std::vector<FileObject> expected = objects_in(path);
        ASSERT_EQ(ase_get_object_count(f), static_cast<int>(expected.size()));
        for (std::size_t i = 0; i < expected.size(); ++i) {
            AseObject *o = ase_get_object(f, expected[i].name.c_str(), 0);
            ASSERT_NE(o, nullptr) << expected[i].name;
            EXPECT_EQ(o->face_count, expected[i].faces);
            // This compares the scan with itself: a model whose announced count disagreed with its
            // face lines would make the check above it worthless.
            EXPECT_EQ(expected[i].face_lines, expected[i].faces);
            EXPECT_EQ(o->vertices.size(), static_cast<std::size_t>(o->vertex_count));
            ase_free_object(o);
        }
        int count = ase_get_material_count(f);
        auto materials = ase_get_materials(f);
        // The size is compared only when materials are announced; whatever the list holds, the
        // loop below wants no empty entry in it.
        if (count > 0) {
            EXPECT_EQ(materials.size(), static_cast<std::size_t>(count));
        }
        for (auto &m : materials)
            EXPECT_TRUE(m);
        ase_close(f);
        ++loaded;
    }
    // Guards against a pass in which the models were nearly all skipped or refused.
    EXPECT_GE(loaded, 10);
}
