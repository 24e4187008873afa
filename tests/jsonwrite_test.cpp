// The programs' JSON writer: strings come out as valid JSON text whatever their bytes, numbers
// JSON cannot hold become null, and the two layouts differ only in their spacing.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "orvalis/write/jsonwrite.h"

TEST(JsonWrite, StringsEscapeWhatJsonNeedsAndPassWellFormedUtf8)
{
    struct Case {
        std::string in, out;
    };
    for (const Case &c : {
             Case{"plain", "\"plain\""},
             Case{"say \"hi\"\\", "\"say \\\"hi\\\"\\\\\""},
             Case{"a\nb\rc\td", "\"a\\nb\\rc\\td\""},
             Case{std::string("nul\0bell\x07", 9), "\"nul\\u0000bell\\u0007\""},
             Case{"\x1f", "\"\\u001f\""},
             Case{"caf\xc3\xa9 \xe2\x97\x86 \xf0\x9f\x8e\xb5",
                  "\"caf\xc3\xa9 \xe2\x97\x86 \xf0\x9f\x8e\xb5\""},
             // No UTF-8: Latin-1 bytes, a stray continuation byte, an overlong slash, a
             // surrogate, a cut sequence at the end.
             Case{"caf\xe9", "\"caf\\u00e9\""},
             Case{"\x80x", "\"\\u0080x\""},
             Case{"\xc0\xaf", "\"\\u00c0\\u00af\""},
             Case{"\xed\xa0\x80", "\"\\u00ed\\u00a0\\u0080\""},
             Case{"ab\xe2\x97", "\"ab\\u00e2\\u0097\""},
         }) {
        EXPECT_EQ(json_quote(c.in), c.out) << c.in;
        EXPECT_EQ(Json::string(c.in).text(), c.out);
    }
}

TEST(JsonWrite, NumbersThatJsonCannotHoldAreNull)
{
    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
    for (double v : {inf, -inf, nan}) {
        EXPECT_EQ(Json::number(v).text(), "null") << v;
        EXPECT_EQ(Json::fixed(v, 3).text(), "null") << v;
    }
    EXPECT_EQ(Json::number(0.1f).text(), "0.100000001");  // a float's value survives the round trip
    EXPECT_EQ(Json::number(-46.042f).text(), "-46.0419998");
    EXPECT_EQ(Json::number(12).text(), "12");
    EXPECT_EQ(Json::fixed(2.5, 3).text(), "2.500");
    EXPECT_EQ(Json::fixed(1e300, 1).text().size(), 303u);  // large values are not cut off
    EXPECT_EQ(Json::integer(18446744073709551LL).text(), "18446744073709551");
}

TEST(JsonWrite, ObjectsKeepTheirOrderInBothLayouts)
{
    Json inner = Json::array();
    inner.add(Json::integer(1)).add(Json::boolean(false)).add(Json::null());
    Json j = Json::object();
    j.set("z", Json::string("last key first")).set("a\"b", inner).set("empty", Json::object());
    j.set("none", Json::array());
    EXPECT_EQ(j.text(),
              "{\"z\":\"last key first\",\"a\\\"b\":[1,false,null],\"empty\":{},\"none\":[]}");
    EXPECT_EQ(
        j.text(JsonLayout::SPACED),
        "{\"z\": \"last key first\", \"a\\\"b\": [1, false, null], \"empty\": {}, \"none\": []}");
    EXPECT_EQ(Json::raw("{\"kept\":true}").text(JsonLayout::SPACED), "{\"kept\":true}");
}
