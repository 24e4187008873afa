// The demo script's source is a plain file in the tree (tools/mkcontent/demoscript): the content
// maker writes it into the show folder, and an edit made in the show folder since is kept and
// named, never written over without a word.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "support/stderrcapture.h"
#include "support/runcommand.h"

namespace {

std::string make_script_into(const std::string &dir, int *status)
{
    return run_command(std::string(ORVALIS_BUILD_DIR) + "/mkcontent '" + dir + "' script 2>&1",
                       status);
}

TEST(ContentScript, TheShowFolderTakesTheSourceFileAndKeepsAnEditMadeThere)
{
    const std::string source =
        glcontext::read_text_file(std::string(ORVALIS_SOURCE_DIR) + "/tools/mkcontent/demoscript");
    ASSERT_NE(source.find("end."), std::string::npos);
    const std::string dir = "script_show";
    std::system(("rm -rf '" + dir + "' '" + dir + ".demoscript-made'").c_str());
    const std::string shown = dir + "/data/demoscript";

    int status = 0;
    std::string said = make_script_into(dir, &status);
    EXPECT_EQ(status, 0) << said;
    EXPECT_EQ(glcontext::read_text_file(shown), source);
    EXPECT_EQ(said.find("edited"), std::string::npos) << said;

    // Made again without an edit: no word.
    said = make_script_into(dir, &status);
    EXPECT_EQ(status, 0) << said;
    EXPECT_EQ(said.find("edited"), std::string::npos) << said;

    // An edit in the show folder stays, and the maker is told where the build takes it from.
    const std::string edited = source + "# tried here\n";
    std::ofstream(shown, std::ios::binary | std::ios::trunc) << edited;
    said = make_script_into(dir, &status);
    EXPECT_EQ(status, 0) << said;
    EXPECT_EQ(glcontext::read_text_file(shown), edited);
    EXPECT_NE(said.find("mkcontent: script_show/data/demoscript was edited in the show folder: it "
                        "is kept as it is; the build takes the script from " ORVALIS_SOURCE_DIR
                        "/tools/mkcontent/demoscript"),
              std::string::npos)
        << said;

    // Removed, it is made again from the source.
    std::remove(shown.c_str());
    said = make_script_into(dir, &status);
    EXPECT_EQ(status, 0) << said;
    EXPECT_EQ(glcontext::read_text_file(shown), source);
}

}  // namespace
