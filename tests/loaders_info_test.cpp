// orvalis-info on the fuzz seeds: what it reports for a 3DS scene, an ASE file and PNG pictures,
// one JSON document per line with --json (refused files too), the problems it lists, its command
// line, its exit status for files the loaders refuse, and files that are no content at all.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "support/pngfixture.h"

namespace {

// Runs the orvalis-info program as a user would and checks its standard output, its messages and
// its exit status. Each test builds an argument string, passes it to run(), and looks for expected
// pieces of text in the ToolRun that comes back. Output is compared by substring, so fields a test
// does not name may change freely. The tests leave links and small files in the working directory
// and share one file there for stderr, so two of them must not run in the same directory at once.
const std::string TOOL = std::string(ORVALIS_BUILD_DIR) + "/orvalis-info";
const std::string SEEDS = std::string(ORVALIS_SOURCE_DIR) + "/fuzz/seeds/";

// A status of -1 means that the command could not be started or did not end by a normal exit, so
// it cannot be mistaken for one of the tool's own codes.
struct ToolRun {
    std::string out, err;
    int status = -1;
};

// `limits`: shell words run before the tool (ulimit, timeout).
ToolRun run(const std::string &args, const std::string &limits = "")
{
    ToolRun r;
    std::string command = limits + TOOL + " " + args + " 2>info.err";
    FILE *p = popen(command.c_str(), "r");
    if (!p)
        return r;
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        r.out.append(buf, n);
    int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (FILE *e = fopen("info.err", "r")) {
        while ((n = fread(buf, 1, sizeof buf, e)) > 0)
            r.err.append(buf, n);
        fclose(e);
    }
    return r;
}

bool has(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

class LoadersInfo : public ::testing::Test {
protected:
    // Skipping in SetUp keeps the test body from running. Without this, a missing program would
    // show up as the shell's failure status in every test.
    void SetUp() override
    {
        if (access(TOOL.c_str(), X_OK) != 0)
            GTEST_SKIP() << "orvalis-info is not built";
    }
};

}  // namespace

TEST_F(LoadersInfo, JsonLinesForEachKindOfFile)
{
    ToolRun r = run("--json " + SEEDS + "3ds/full.3ds " + SEEDS + "ase/two_objects.ase " + SEEDS +
                    "png/rgb.png");
    EXPECT_EQ(r.status, 0) << r.err;
    // If the output has no newline at all, first is npos and first + 1 wraps to 0; the second
    // search then finds nothing either, and the assertion below catches both that and a single
    // line.
    std::size_t first = r.out.find('\n'), second = r.out.find('\n', first + 1);
    ASSERT_NE(second, std::string::npos) << r.out;
    std::string scene = r.out.substr(0, first), ase = r.out.substr(first + 1, second - first - 1),
                png = r.out.substr(second + 1);
    EXPECT_TRUE(has(scene, "\"format\":\"3ds\"")) << scene;
    EXPECT_TRUE(
        has(scene, "{\"name\":\"Box\",\"vertices\":4,\"triangles\":2,\"material\":\"Stone\""))
        << scene;
    EXPECT_TRUE(has(scene, "\"file\":\"stone.png\"")) << scene;
    EXPECT_TRUE(has(scene, "\"lights\":[{\"name\":\"Lamp\",\"position\":[1,3,2]}]")) << scene;
    EXPECT_TRUE(has(scene, "\"cameras\":[{\"name\":\"Cam\"")) << scene;
    EXPECT_TRUE(
        has(scene, "\"curves\":[{\"name\":\"Path\",\"points\":[[0,0,0],[10,0,0],[20,0,5]]}]"))
        << scene;
    EXPECT_TRUE(has(ase, "\"format\":\"ase\"")) << ase;
    EXPECT_TRUE(has(ase, "{\"name\":\"Ball\",\"vertices\":4,\"triangles\":2,\"material_ref\":0"))
        << ase;
    EXPECT_TRUE(has(png, "\"format\":\"png\",\"width\":2,\"height\":2")) << png;
    EXPECT_TRUE(has(png, "\"loads\":true")) << png;
}

TEST_F(LoadersInfo, RefusedFilesExitNonZeroWithTheReason)
{
    // Eight pixels of one bit each fit in the single data byte. The picture is well formed, so the
    // refusal comes from its bit depth and not from damage.
    ASSERT_TRUE(pngfixture::write_png("two-colour.png", 8, 1, PNG_COLOR_TYPE_GRAY, 1, {0x5A}));
    ToolRun bilevel = run("--json two-colour.png");
    EXPECT_NE(bilevel.status, 0);
    // A refused picture still gets its JSON document on stdout; the reason goes to stderr and the
    // exit status tells a script that something failed.
    EXPECT_TRUE(has(bilevel.out, "\"loads\":false")) << bilevel.out;
    EXPECT_TRUE(has(bilevel.err, "1 bit per sample")) << bilevel.err;
    ToolRun grey = run("--json " + SEEDS + "png/grey.png");
    EXPECT_EQ(grey.status, 0) << grey.err;
    EXPECT_TRUE(has(grey.out, "\"loads\":true")) << grey.out;

    ToolRun missing = run("/nonexistent/scene.3ds");
    EXPECT_NE(missing.status, 0);
    EXPECT_TRUE(has(missing.err, "/nonexistent/scene.3ds")) << missing.err;

    ToolRun empty = run("/usr/share/assimp/models/invalid/empty.3ds");
    // The run above is harmless when the sample file is absent; its result is judged only if the
    // file can be read.
    if (access("/usr/share/assimp/models/invalid/empty.3ds", R_OK) == 0) {
        EXPECT_NE(empty.status, 0);
        EXPECT_TRUE(has(empty.err, "not a 3DS file")) << empty.err;
    }

    ToolRun text = run(SEEDS + "3ds/full.3ds");
    EXPECT_EQ(text.status, 0);
    EXPECT_TRUE(has(text.out, "object \"Box\": 4 vertices, 2 triangles, material \"Stone\""))
        << text.out;
    EXPECT_TRUE(has(text.out, "curve \"Path\": 3 control points")) << text.out;
}

TEST_F(LoadersInfo, HelpOnStdoutAndEveryBadOptionNamed)
{
    for (const char *spelling : {"--help", "-h"}) {
        ToolRun help = run(spelling);
        EXPECT_EQ(help.status, 0) << spelling;
        EXPECT_EQ(help.err, "") << spelling;
        EXPECT_EQ(help.out.rfind("usage: orvalis-info", 0), 0u) << help.out;
        EXPECT_TRUE(has(help.out, "--json ")) << help.out;
        EXPECT_TRUE(has(help.out, "JSON Lines")) << help.out;
        EXPECT_TRUE(has(help.out, "--textures DIR ")) << help.out;
    }
    // said is the message expected directly after the program's name on stderr.
    struct Case {
        const char *args, *said;
    };
    for (const Case &c :
         {Case{"--bogus x.png", "unknown option '--bogus'"},
          Case{"-x x.png", "unknown option '-x'"}, Case{"--json=1 x.png", "--json takes no value"},
          Case{"x.png --textures", "--textures needs a value"}, Case{"--json", "no file given"}}) {
        ToolRun r = run(c.args);
        // A bad command line exits with 2, apart from the 1 that a damaged file gives, and prints
        // nothing on stdout, so a consumer of the JSON never sees part of a document.
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_EQ(r.out, "") << c.args;
        // Message and usage are searched for as one string, so the usage has to follow on the very
        // next line.
        EXPECT_TRUE(has(r.err, std::string("orvalis-info: ") + c.said + "\nusage: orvalis-info"))
            << r.err;
    }
}

TEST_F(LoadersInfo, NamesReachJsonAsUtf8WithOnlyWhatJsonMustEscape)
{
    struct Case {
        std::string name, json;
    };
    for (const Case &c :
         {Case{"donn\xc3\xa9"
               "es.png",
               "donn\xc3\xa9"
               "es.png"},
          Case{"\xe2\x82\xac \xf0\x9f\x8e\xa8.png", "\xe2\x82\xac \xf0\x9f\x8e\xa8.png"},
          Case{"say \"hi\" \\ now.png", "say \\\"hi\\\" \\\\ now.png"},
          Case{"tab\there.png", "tab\\there.png"},
          // Bytes that are no UTF-8 (Latin-1, an overlong slash) become U+FFFD in the name, which
          // stays valid JSON text; the bytes themselves are given beside it in hex.
          Case{"caf\xe9.png", "caf\xef\xbf\xbd.png\",\"file_bytes\":\"636166e92e706e67"},
          Case{"over\xc0\xaflong.png",
               "over\xef\xbf\xbd\xef\xbf\xbdlong.png\",\"file_bytes\":"
               "\"6f766572c0af6c6f6e672e706e67"}}) {
        std::remove(c.name.c_str());
        ASSERT_EQ(symlink((SEEDS + "png/rgb.png").c_str(), c.name.c_str()), 0) << c.json;
        std::string quoted = "'";
        for (char ch : c.name)
            quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
        ToolRun r = run("--json " + quoted + "'");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(has(r.out, "{\"file\":\"" + c.json + "\",\"format\":\"png\"")) << r.out;
        std::remove(c.name.c_str());
    }

    // The names inside a file alike: an object of an old exporter, named in Latin-1.
    std::ifstream seed(SEEDS + "ase/two_objects.ase", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(seed)), std::istreambuf_iterator<char>());
    ASSERT_NE(text.find("*NODE_NAME \"Ball\""), std::string::npos);
    text.replace(text.find("*NODE_NAME \"Ball\""), 17, "*NODE_NAME \"B\xe4ll\"");
    std::ofstream("latin1.ase", std::ios::binary) << text;
    ToolRun r = run("--json latin1.ase");
    EXPECT_TRUE(
        has(r.out, "{\"name\":\"B\xef\xbf\xbdll\",\"name_bytes\":\"42e46c6c\",\"vertices\":4"))
        << r.out;
    EXPECT_TRUE(has(r.out, "\"problems\":[\"object \\\"B\xef\xbf\xbdll\\\": diffuse map:"))
        << r.out;
    EXPECT_TRUE(has(r.out, "{\"name\":\"Cube\",\"vertices\":3")) << r.out;  // UTF-8: no bytes
}

// The text report escapes what a terminal would act on or what is not UTF-8, in file names from
// the command line and in names inside the files, on stdout and in the messages alike.
TEST_F(LoadersInfo, TextNamesWithControlOrOtherBytesAreEscaped)
{
    const std::string name = "esc\x1b[31m\xe9.png";
    std::remove(name.c_str());
    ASSERT_EQ(symlink((SEEDS + "png/rgb.png").c_str(), name.c_str()), 0);
    std::ofstream("broken\x1b].png", std::ios::binary) << "not a picture";
    ToolRun r = run("'" + name + "' 'broken\x1b].png'");
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << r.out;
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
    EXPECT_TRUE(has(r.out, "esc\\x1b[31m\\xe9.png: PNG picture")) << r.out;
    EXPECT_TRUE(has(r.err, "broken\\x1b].png")) << r.err;

    std::ifstream seed(SEEDS + "ase/two_objects.ase", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(seed)), std::istreambuf_iterator<char>());
    text.replace(text.find("*NODE_NAME \"Ball\""), 17, "*NODE_NAME \"B\x1b[2J\xe4ll\"");
    std::ofstream("escaped.ase", std::ios::binary) << text;
    r = run("escaped.ase");
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << r.out;
    EXPECT_TRUE(has(r.out, "object \"B\\x1b[2J\\xe4ll\"")) << r.out;
    std::remove(name.c_str());
}

// A folder, a FIFO without a writer, an endless device and a sparse file far past the loaders'
// bound: each gets one line and its document, is neither waited on nor read, and the file after
// it is still reported. Run bounded in time and, outside the sanitizer build (which reserves far
// more address space than it uses), in memory, so a tool that waits or reads without end fails
// here instead of hanging or filling the machine.
TEST_F(LoadersInfo, FilesThatAreNoContentAreRefusedOneLineEachAndTheNextFileGoesOn)
{
#if defined(__SANITIZE_ADDRESS__)
    const std::string limits = "timeout -k 5 60 ";
#else
    const std::string limits = "ulimit -v 2000000; timeout -k 5 60 ";
#endif
    mkdir("folder.3ds", 0755);
    std::remove("fifo.png");
    ASSERT_EQ(mkfifo("fifo.png", 0644), 0);
    FILE *sparse = std::fopen("sparse.3ds", "wb");
    ASSERT_NE(sparse, nullptr);
    ASSERT_EQ(ftruncate(fileno(sparse), 6ll << 30), 0);  // 6 GB that take no disk
    std::fclose(sparse);
    struct Case {
        const char *file, *format, *reason;
    };
    for (const Case &c :
         {Case{"folder.3ds", "\"3ds\"", "cannot be read: not a regular file"},
          Case{"fifo.png", "\"png\"", "cannot be read: not a regular file"},
          Case{"/dev/zero", "null", "cannot be read: not a regular file"},
          Case{"sparse.3ds", "\"3ds\"",
               "cannot be read: 6442450944 bytes, more than the 64 MB this reader takes"}}) {
        SCOPED_TRACE(c.file);
        const std::string next = SEEDS + "png/rgb.png";
        ToolRun text = run(std::string(c.file) + " " + next, limits);
        EXPECT_EQ(text.status, 1);
        EXPECT_EQ(text.err, "orvalis-info: " + std::string(c.file) + ": " + c.reason + "\n");
        EXPECT_EQ(text.out, next +
                                ": PNG picture, 2 x 2, RGB, 8 bits per channel; the image "
                                "loader takes it\n");
        ToolRun json = run("--json " + std::string(c.file) + " " + next, limits);
        EXPECT_EQ(json.status, 1);
        EXPECT_EQ(json.err, text.err);
        EXPECT_EQ(json.out.substr(0, json.out.find('\n') + 1),
                  "{\"file\":\"" + std::string(c.file) + "\",\"format\":" + c.format +
                      ",\"loads\":false,\"reason\":\"" + c.reason + "\",\"problems\":[\"" +
                      c.reason + "\"]}\n");
        EXPECT_TRUE(has(json.out, "\n{\"file\":\"" + next + "\",\"format\":\"png\"")) << json.out;
    }
    std::remove("sparse.3ds");
    std::remove("fifo.png");
    rmdir("folder.3ds");
}

// Every file named gets its document, in order, also when its loader refuses it; the loaders'
// own lines stay on stderr.
TEST_F(LoadersInfo, JsonHasADocumentForEveryRefusedFile)
{
    std::ofstream("empty.png");
    std::ofstream("empty.3ds");
    std::string utf16 = "\xff\xfe";  // an ASE saved as UTF-16 by a text editor
    for (char ch : std::string("*3DSMAX_ASCIIEXPORT\t200\r\n*COMMENT \"x\"\r\n"))
        utf16 += std::string(1, ch) + '\0';
    std::ofstream("utf16.ase", std::ios::binary) << utf16;
    std::ofstream("song.xm", std::ios::binary) << "Extended Module: song\x1a";
    struct Case {
        const char *file, *format, *reason;
    };
    const Case cases[] = {
        {"empty.png", "\"png\"", "not a PNG file"},
        {"empty.3ds", "\"3ds\"", "not a 3DS file: it does not begin with a 0x4D4D chunk"},
        {"utf16.ase", "\"ase\"", "not an ASE file: no \\\"ASCIIEXPORT\\\" in its text"},
        {"song.xm", "null", "not a 3DS, ASE or PNG file"},
    };
    std::string args = "--json", expected;
    for (const Case &c : cases) {
        args += std::string(" ") + c.file;
        expected += "{\"file\":\"" + std::string(c.file) + "\",\"format\":" + c.format +
                    ",\"loads\":false,\"reason\":\"" + c.reason + "\",\"problems\":[\"" + c.reason +
                    "\"]}\n";
    }
    ToolRun r = run(args + " " + SEEDS + "ase/two_objects.ase");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.substr(0, expected.size()), expected);
    EXPECT_TRUE(has(r.out.substr(expected.size()),
                    "{\"file\":\"" + SEEDS + "ase/two_objects.ase\",\"format\":\"ase\""))
        << r.out;
    EXPECT_TRUE(has(r.out, "\"loads\":true,\"problems\":[")) << r.out;
    for (const char *line :
         {"(3DS) empty.3ds: not a 3DS file", "(keldASE) utf16.ase is not an ASE file",
          "orvalis-info: empty.png: not a PNG file",
          "orvalis-info: song.xm: not a 3DS, ASE or PNG file"})
        EXPECT_TRUE(has(r.err, line)) << r.err;
}

TEST_F(LoadersInfo, ProblemsOfAFileAreListedInJsonAndText)
{
    // full.3ds names four textures that are not beside it.
    ToolRun missing = run("--json " + SEEDS + "3ds/full.3ds");
    // Missing textures are listed as problems but do not change the exit status.
    EXPECT_EQ(missing.status, 0) << missing.err;  // the scene itself loads
    EXPECT_TRUE(
        has(missing.out,
            "\"problems\":[\"object \\\"Box\\\": texture slot 0: " + SEEDS +
                "3ds/stone.png does not load (cannot be read: No such file or directory)\","))
        << missing.out;
    ToolRun text = run(SEEDS + "3ds/full.3ds");
    EXPECT_TRUE(has(text.out, "  4 problems:\n    object \"Box\": texture slot 0: " + SEEDS +
                                  "3ds/stone.png does not load"))
        << text.out;

    // With the textures where --textures says, nothing is wrong.
    mkdir("textures", 0755);
    // All four names lead to the same picture, because only whether a texture loads matters here.
    for (const char *name : {"stone.png", "bump.png", "env.png", "glow.png"}) {
        std::string to = std::string("textures/") + name;
        std::remove(to.c_str());
        ASSERT_EQ(symlink((SEEDS + "png/rgb.png").c_str(), to.c_str()), 0) << to;
    }
    ToolRun found = run("--json --textures textures " + SEEDS + "3ds/full.3ds");
    EXPECT_EQ(found.status, 0) << found.err;
    // The closing brace in the expected text also shows that the list is the last field and is
    // written even when empty.
    EXPECT_TRUE(has(found.out, "\"problems\":[]}")) << found.out;
    EXPECT_FALSE(has(run("--textures textures " + SEEDS + "3ds/full.3ds").out, "problem"))
        << "text output";

    // A file cut short loads what it can; the loader's own faults come first.
    FILE *in = std::fopen((SEEDS + "3ds/full.3ds").c_str(), "rb");
    ASSERT_NE(in, nullptr);
    // The first 200 bytes end in the middle of a material, while the length stored in the chunk at
    // offset 0 still speaks for the whole file. That gives the two faults expected below, one for
    // the inner part and one for the file.
    char head[200];
    std::size_t got = std::fread(head, 1, sizeof head, in);
    std::fclose(in);
    FILE *out = std::fopen("cut.3ds", "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(head, 1, got, out);
    // Closing flushes the bytes to disk, which has to happen before the tool opens the file.
    std::fclose(out);
    ToolRun cut = run("--json cut.3ds");
    // Unlike a missing texture, a file cut short makes the tool fail, even though it still reports
    // what it could load.
    EXPECT_EQ(cut.status, 1);
    EXPECT_TRUE(has(cut.out, "\"problems\":[\"file ends inside the material at offset 46"))
        << cut.out;
    EXPECT_TRUE(has(cut.out, "\"the file is cut short: chunk 0x4D4D at offset 0 claims"))
        << cut.out;
}

// Each object's vertices where the engine puts them at time 0, in the file's own axes (the seeds'
// ASE vertices span (0, 0, 0) to (1, 2, 3) as written, Y-up swap undone), and the range of its
// first texture set, absent for an object without texture coordinates.
TEST_F(LoadersInfo, ObjectExtentsInTheFilesOwnAxes)
{
    // JSON numbers carry nine significant digits, enough to get the same float back: 0.1 is
    // printed as 0.100000001 and 0.9 as 0.899999976.
    ToolRun r = run("--json " + SEEDS + "ase/two_objects.ase");
    EXPECT_TRUE(
        has(r.out,
            "\"name\":\"Ball\",\"vertices\":4,\"triangles\":2,\"material_ref\":0,"
            "\"world_min\":[0,0,0],\"world_max\":[1,2,3],\"uv_min\":[0.100000001,0.100000001],"
            "\"uv_max\":[0.899999976,0.899999976]"))
        << r.out;
    const std::string cubes = "/usr/share/assimp/models/ASE/ThreeCubesGreen.ASE";
    if (access(cubes.c_str(), R_OK) != 0)
        GTEST_SKIP() << "assimp-testmodels is not installed";
    // Quader01's file vertices run from x -100 to 0; the node matrix is not applied twice.
    ToolRun json = run("--json " + cubes), text = run(cubes);
    EXPECT_TRUE(has(json.out,
                    "{\"name\":\"Quader01\",\"vertices\":8,\"triangles\":12,\"material_ref\":0,"
                    "\"world_min\":[-100,-152.493"))
        << json.out;
    // Without texture coordinates the range is left out altogether, so a reader of the JSON must
    // not count on the key.
    EXPECT_FALSE(has(json.out, "uv_min")) << json.out;
    // The text form rounds to six significant digits, and the upper x bound is a negative zero,
    // printed as -0.
    EXPECT_TRUE(
        has(text.out,
            "world (-100, -152.493, -13.4349)..(-0, -52.4931, 86.5651), no texture coordinates"))
        << text.out;
}
