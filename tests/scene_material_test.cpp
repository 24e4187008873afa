// Materials and light bookkeeping without GL: defaults, texture slots, colour selectors.
#include <gtest/gtest.h>

#include "orvalis/light.h"
#include "orvalis/material.h"
#include "orvalis/textures.h"

namespace {

// Checks each channel on its own, so a failure names the one that differs. EXPECT_FLOAT_EQ allows
// a few units of rounding, and a failure is reported at a line in this helper, not at the caller.
void expect_color(const Color &c, float r, float g, float b, float a)
{
    EXPECT_FLOAT_EQ(c.r, r);
    EXPECT_FLOAT_EQ(c.g, g);
    EXPECT_FLOAT_EQ(c.b, b);
    EXPECT_FLOAT_EQ(c.a, a);
}

}  // namespace

TEST(Material, Defaults)
{
    Material m;
    EXPECT_TRUE(m.name.empty());
    expect_color(m.ambient_color, 1, 1, 1, 1);
    expect_color(m.diffuse_color, 1, 1, 1, 1);
    expect_color(m.specular_color, 0, 0, 0, 1);
    expect_color(m.emissive_color, 0, 0, 0, 1);
    EXPECT_EQ(m.specular_power, 0.0f);
    EXPECT_EQ(m.env_intensity, 1.0f);
    EXPECT_EQ(m.bump_intensity, 1.0f);
    EXPECT_EQ(m.alpha, 1.0f);
    EXPECT_EQ(m.get_texture_count(), 0u);
    for (int slot = 0; slot < 4; ++slot)
        EXPECT_EQ(m.get_texture(slot), nullptr);

    // Building from one colour sets both ambient and diffuse to it and also turns specular from
    // black to white, while emissive stays black.
    Material red(Color(1.0f, 0.0f, 0.0f, 1.0f));
    expect_color(red.ambient_color, 1, 0, 0, 1);
    expect_color(red.diffuse_color, 1, 0, 0, 1);
    expect_color(red.specular_color, 1, 1, 1, 1);
    expect_color(red.emissive_color, 0, 0, 0, 1);
}

TEST(Material, TextureSlotsCountEveryAssignmentAndCopiesShare)
{
    Texture a, b;
    Material m;
    // The count follows accepted calls, not occupied slots: replacing the texture in slot 0 and
    // storing null in slot 3 both add one, so it reaches 3 with a single texture in place.
    m.set_texture(&a, 0);
    m.set_texture(&b, 0);
    m.set_texture(nullptr, 3);
    EXPECT_EQ(m.get_texture(0), &b);
    EXPECT_EQ(m.get_texture(3), nullptr);
    EXPECT_EQ(m.get_texture_count(), 3u);

    // Slots outside 0..3 are refused rather than written past the table.
    m.set_texture(&a, 4);
    m.set_texture(&a, -1);
    EXPECT_EQ(m.get_texture(4), nullptr);
    EXPECT_EQ(m.get_texture(-1), nullptr);
    EXPECT_EQ(m.get_texture_count(), 3u);

    m.set_texture(&a, 2);
    // The copy holds the same texture pointers and the same count, now 4. The textures are
    // declared before both materials and so outlive them.
    const Material copy = m;
    EXPECT_EQ(copy.get_texture(0), &b);
    EXPECT_EQ(copy.get_texture(2), &a);
    EXPECT_EQ(copy.get_texture_count(), 4u);
}

TEST(Light, ColourSelectorsAndAttenuation)
{
    PointLight l(Vector3(0, 10, 0), Color(1.0f, 0.0f, 0.0f, 1.0f));
    expect_color(l.get_color(LIGHTCOL_AMBIENT), 0, 0, 0, 1);
    expect_color(l.get_color(LIGHTCOL_DIFFUSE), 1, 0, 0, 1);
    expect_color(l.get_color(LIGHTCOL_SPECULAR), 1, 0, 0, 1);
    EXPECT_EQ(l.get_prs(XFORM_LOCAL_PRS).position.y, 10.0f);

    // Selectors combine as bits in the setter, so one call changes ambient and specular and leaves
    // diffuse red. A one-number Color fills r, g and b and gets alpha 1.
    l.set_color(Color(0.2f), LIGHTCOL_AMBIENT | LIGHTCOL_SPECULAR);
    expect_color(l.get_color(LIGHTCOL_AMBIENT), 0.2f, 0.2f, 0.2f, 1);
    expect_color(l.get_color(LIGHTCOL_SPECULAR), 0.2f, 0.2f, 0.2f, 1);
    expect_color(l.get_color(LIGHTCOL_DIFFUSE), 1, 0, 0, 1);
    // Anything but exactly 1 or 4 reads the diffuse colour.
    expect_color(l.get_color(3), 1, 0, 0, 1);
    expect_color(l.get_color(0), 1, 0, 0, 1);
    l.set_color(Color(0.7f), 0);  // no selector: nothing changes
    expect_color(l.get_color(LIGHTCOL_DIFFUSE), 1, 0, 0, 1);

    // This form takes ambient, diffuse and specular in that order and replaces all three.
    l.set_color(Color(0.1f), Color(0.3f), Color(0.5f));
    expect_color(l.get_color(LIGHTCOL_AMBIENT), 0.1f, 0.1f, 0.1f, 1);
    expect_color(l.get_color(LIGHTCOL_DIFFUSE), 0.3f, 0.3f, 0.3f, 1);
    expect_color(l.get_color(LIGHTCOL_SPECULAR), 0.5f, 0.5f, 0.5f, 1);

    EXPECT_EQ(l.get_intensity(), 1.0f);
    l.set_intensity(2.0f);
    EXPECT_EQ(l.get_intensity(), 2.0f);

    EXPECT_EQ(l.get_attenuation(0), 1.0f);
    EXPECT_EQ(l.get_attenuation(1), 0.0f);
    EXPECT_EQ(l.get_attenuation(2), 0.0f);
    // The three coefficients are stored in index order 0, 1, 2 and come back as x, y, z.
    l.set_attenuation(0.0f, 0.01f, 0.25f);
    const Vector3 att = l.get_attenuation();
    EXPECT_EQ(att.x, 0.0f);
    EXPECT_EQ(att.y, 0.01f);
    EXPECT_EQ(att.z, 0.25f);
    EXPECT_EQ(l.get_attenuation(3), 0.0f);  // out of range reads nothing
}
