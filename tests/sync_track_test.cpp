// Keyed tracks without a window: the four interpolations at and between keys, key edits, the
// track files (names, bytes, what the reader refuses, atomic writes) and the editor's document.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "dsys/sync/rocketdoc.h"
#include "dsys/sync/trackfile.h"

namespace {

using dsys::sync::Key;
using dsys::sync::Track;

// With t = (row - 10) / 10 the value is 2 + 4 * f(t), where f is 0 for STEP, t for LINEAR, t * t *
// (3 - 2t) for SMOOTH and t * t for RAMP. Row 12.5 gives t = 0.25, so 2, 3, 2.625 and 2.25. At row
// 15 LINEAR and SMOOTH meet at 4, while RAMP is still at 3.
TEST(SyncTrack, ValuesFollowTheEditorsFormulas)
{
    // One pair of keys per interpolation, 10 rows apart, 2 -> 6.
    struct Case {
        std::uint8_t interpolation;
        double row;
        double value;
    };
    const Case cases[] = {
        {dsys::sync::STEP, 12.5, 2.0},
        {dsys::sync::LINEAR, 12.5, 3.0},
        {dsys::sync::SMOOTH, 12.5, 2.0 + 4.0 * (0.0625 * (3.0 - 0.5))},
        {dsys::sync::RAMP, 12.5, 2.0 + 4.0 * 0.0625},
        {dsys::sync::LINEAR, 15.0, 4.0},
        {dsys::sync::SMOOTH, 15.0, 4.0},
        {dsys::sync::RAMP, 15.0, 3.0},
        // At a key: its own value; before the first and after the last: theirs.
        {dsys::sync::LINEAR, 10.0, 2.0},
        {dsys::sync::LINEAR, 20.0, 6.0},
        {dsys::sync::RAMP, 3.0, 2.0},
        {dsys::sync::STEP, 99.5, 6.0},
        {dsys::sync::STEP, 19.999, 2.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.interpolation));
        SCOPED_TRACE(c.row);
        // Only the first key's interpolation varies. The second key's STEP has no part in the rows
        // before 20, and from row 20 on the value is 6 whatever it says.
        Track t("part:value", {{10, 2.0f, c.interpolation}, {20, 6.0f, dsys::sync::STEP}});
        EXPECT_DOUBLE_EQ(t.value(c.row), c.value);
    }
    EXPECT_EQ(Track("empty").value(5.0), 0.0);
    // The interpolation is the first key's of the pair.
    Track three("a:b", {{0, 0.0f, dsys::sync::LINEAR},
                        {4, 4.0f, dsys::sync::STEP},
                        {8, 0.0f, dsys::sync::LINEAR}});
    // Row 2 is halfway from 0 to 4 on a LINEAR key, so 2. Row 6 lies in the second pair, whose
    // first key is STEP, so it holds 4; taking the later key's LINEAR would give 2.
    EXPECT_DOUBLE_EQ(three.value(2.0), 2.0);
    EXPECT_DOUBLE_EQ(three.value(6.0), 4.0);
}

// Keys go in as rows 8, 2, 5 and must come out sorted. Setting a row that has a key replaces value
// and interpolation together, and deleting a row without one changes nothing.
TEST(SyncTrack, KeysStayInRowOrderOnePerRow)
{
    Track t("a:b");
    t.set_key({8, 1.0f, 1});
    t.set_key({2, 2.0f, 0});
    t.set_key({5, 3.0f, 2});
    t.set_key({5, 4.0f, 3});  // replaces
    EXPECT_EQ(t.keys(), (std::vector<Key>{{2, 2.0f, 0}, {5, 4.0f, 3}, {8, 1.0f, 1}}));
    t.delete_key(5);
    t.delete_key(6);  // none there
    EXPECT_EQ(t.keys(), (std::vector<Key>{{2, 2.0f, 0}, {8, 1.0f, 1}}));
    // set_keys drops all earlier keys, here rows 2 and 8, and accepts an unsorted list. Of two
    // keys for row 3 the later in the list wins.
    t.set_keys({{3, 1.0f, 0}, {1, 2.0f, 0}, {3, 7.0f, 1}});
    EXPECT_EQ(t.keys(), (std::vector<Key>{{1, 2.0f, 0}, {3, 7.0f, 1}}));
}

// An encoded byte becomes a dash and two upper-case hex digits: the colon is 3A, the space 20.
// Underscore, dot and slash pass as they are. The last byte, 0xFF, must be treated as unsigned, or
// a signed char would widen to more than two digits.
TEST(SyncTrackFile, NamesAreEncodedAsThePlayersExpect)
{
    EXPECT_EQ(dsys::sync::encode_track_name("part_pic:glow"), "part_pic-3Aglow");
    EXPECT_EQ(dsys::sync::encode_track_name("a b.c/d\xff"), "a-20b.c/d-FF");
    EXPECT_EQ(dsys::sync::track_file_path("data/sync/brakmoor", "volsph:fade"),
              "data/sync/brakmoor_volsph-3Afade.track");
}

// Raw bytes for a file too short to hold even its four-byte count, which track() cannot build.
std::vector<unsigned char> bytes_of(std::initializer_list<int> values)
{
    std::vector<unsigned char> b;
    for (int v : values)
        b.push_back(static_cast<unsigned char>(v));
    return b;
}

// One key as the file stores it, nine bytes: row and value as four bytes each, lowest first, then
// the interpolation. Row 400 is 0x190, so 90 01 00 00. Shifts make the order independent of the
// machine, and memcpy takes the float's bits unchanged. Nothing is checked here, so that bad rows,
// values and interpolations can be built too.
std::vector<unsigned char> key_bytes(std::int32_t row, float value, int interpolation)
{
    std::vector<unsigned char> b;
    std::uint32_t r = std::uint32_t(row), bits;
    std::memcpy(&bits, &value, 4);
    for (int i = 0; i < 4; ++i)
        b.push_back((r >> (8 * i)) & 0xFF);
    for (int i = 0; i < 4; ++i)
        b.push_back((bits >> (8 * i)) & 0xFF);
    b.push_back(static_cast<unsigned char>(interpolation));
    return b;
}

// The count is given apart from the keys so that it can disagree with them, as the refused cases
// need.
std::vector<unsigned char> track(std::int32_t count,
                                 std::initializer_list<std::vector<unsigned char>> keys)
{
    std::vector<unsigned char> b;
    for (int i = 0; i < 4; ++i)
        b.push_back((std::uint32_t(count) >> (8 * i)) & 0xFF);
    for (const auto &k : keys)
        b.insert(b.end(), k.begin(), k.end());
    return b;
}

TEST(SyncTrackFile, BytesRoundTripAndTheReaderRefusesWhatIsNotATrack)
{
    const std::vector<Key> keys = {{0, 0.5f, 1}, {16, -2.25f, 3}, {400, 1e-7f, 0}};
    const std::vector<unsigned char> b = dsys::sync::track_bytes(keys);
    // Four bytes of count and nine for each of the three keys, 31 in all. Comparing with bytes
    // built by hand pins the layout, which a round trip alone would not.
    ASSERT_EQ(b.size(), 4u + 3 * 9);
    EXPECT_EQ(
        b, track(3, {key_bytes(0, 0.5f, 1), key_bytes(16, -2.25f, 3), key_bytes(400, 1e-7f, 0)}));
    std::vector<Key> read;
    EXPECT_EQ(dsys::sync::parse_track(b.data(), b.size(), read), "");
    EXPECT_EQ(read, keys);

    const float nan = std::nanf("");
    struct Case {
        const char *what;
        std::vector<unsigned char> bytes;
        bool loads;
    };
    // The count must match the size exactly, in both directions. 0x7FFFFFFF keys of nine bytes
    // come to more than 32 bits can hold, so the size must not be worked out in 32 bits. Rows may
    // repeat but not go back.
    const Case cases[] = {
        {"no keys", track(0, {}), true},
        {"empty", {}, false},
        {"short count", bytes_of({1, 0}), false},
        {"more keys than bytes", track(2, {key_bytes(0, 1, 0)}), false},
        {"fewer keys than bytes", track(1, {key_bytes(0, 1, 0), key_bytes(1, 1, 0)}), false},
        {"huge count", track(0x7FFFFFFF, {key_bytes(0, 1, 0)}), false},
        {"negative count", track(-1, {}), false},
        {"rows going back", track(2, {key_bytes(5, 1, 0), key_bytes(4, 1, 0)}), false},
        {"a repeated row", track(2, {key_bytes(5, 1, 0), key_bytes(5, 2, 1)}), true},
        {"negative row", track(1, {key_bytes(-3, 1, 0)}), false},
        {"interpolation 4", track(1, {key_bytes(0, 1, 4)}), false},
        {"not a number", track(1, {key_bytes(0, nan, 0)}), false},
        {"infinite", track(1, {key_bytes(0, INFINITY, 0)}), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Key> k;
        // For the empty case the size is 0 and data() may be null, so the size has to be looked at
        // before any byte.
        const std::string why = dsys::sync::parse_track(c.bytes.data(), c.bytes.size(), k);
        EXPECT_EQ(why.empty(), c.loads) << why;
    }
    std::vector<Key> repeated;
    const auto r = track(2, {key_bytes(5, 1, 0), key_bytes(5, 2, 1)});
    ASSERT_EQ(dsys::sync::parse_track(r.data(), r.size(), repeated), "");
    EXPECT_EQ(repeated, (std::vector<Key>{{5, 2.0f, 1}}));  // the last of the row, as the editor
}

TEST(SyncTrackFile, WrittenWholeThroughARenameAndReadThroughTheBoundedOpener)
{
    const std::vector<Key> keys = {{3, 1.5f, 2}, {9, 4.0f, 0}};
    const std::string path = "brakmoor_a-3Ab.track";
    // Removes what an earlier run left, so that the file read below is the one written here.
    std::remove(path.c_str());
    ASSERT_EQ(dsys::sync::write_track_file(path, keys), "");
    std::vector<Key> read;
    EXPECT_EQ(dsys::sync::read_track_file(path, read), "");
    EXPECT_EQ(read, keys);
    // No temporary file stays beside it.
    struct stat st;
    // The name with .tmp added must be gone after a successful write; stat() failing is what shows
    // it.
    EXPECT_NE(stat((path + ".tmp").c_str(), &st), 0);

    // A folder that cannot be written keeps the old file as it was.
    EXPECT_NE(dsys::sync::write_track_file("no/such/folder/x.track", keys), "");
    // What the reader refuses: not a regular file, too big.
    mkdir("a_folder.track", 0755);
    EXPECT_NE(dsys::sync::read_track_file("a_folder.track", read), "");
    {
        // Seeking to 2097151 and writing one byte makes a file of exactly 2 MiB without writing
        // the rest. The block closes the stream, so the full size is on disk before the reader
        // opens it.
        std::ofstream big("big.track", std::ios::binary);
        big.seekp((2 << 20) - 1);
        big.put('\0');
    }
    EXPECT_NE(dsys::sync::read_track_file("big.track", read), "");
    EXPECT_NE(dsys::sync::read_track_file("missing.track", read), "");
}

TEST(EditorDocument, HoldsEveryTrackAndKeyForTheEditor)
{
    // The second track has no keys and a name with a character that XML reserves: its element must
    // still be written, and the < must become &lt;.
    const std::vector<Track> tracks = {
        Track("part_pic:glow", {{0, 0.25f, 1}, {8, 1.0f, 0}}),
        Track("volsph:a<b", {}),
    };
    // The whole text is compared, so spacing and attribute order count as well. The 1360 passed in
    // appears both as rows and as endRow, and values are written without trailing zeros: 0.25 and
    // 1.
    EXPECT_EQ(dsys::sync::rocket_document(tracks, 1360),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
              "<rocket>\n"
              "  <tracks rows=\"1360\" startRow=\"0\" endRow=\"1360\">\n"
              "    <track name=\"part_pic:glow\" folded=\"0\" muteKeyCount=\"0\" "
              "color=\"ff000000\">\n"
              "      <key row=\"0\" value=\"0.25\" interpolation=\"1\"/>\n"
              "      <key row=\"8\" value=\"1\" interpolation=\"0\"/>\n"
              "    </track>\n"
              "    <track name=\"volsph:a&lt;b\" folded=\"0\" muteKeyCount=\"0\" "
              "color=\"ff000000\">\n"
              "    </track>\n"
              "  </tracks>\n"
              "</rocket>\n");
}

}  // namespace
