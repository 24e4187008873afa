// Scene model against the real GL context: lights, materials, object state and scene drawing.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <memory>

#include "orvalis/glext.h"
#include "orvalis/image.h"
#include "orvalis/mesh.h"
#include "orvalis/renderstate.h"
#include "orvalis/scene.h"
#include "orvalis/textures.h"
#include "support/glcontext.h"

namespace {

// The four floats lie one after another in GL_RGBA order, so glReadPixels can fill the whole
// struct from the address of r. Keep the order and the type if fields are ever changed.
struct RGBA {
    float r, g, b, a;
};

// A 16 x 16 texture of one colour (0xAARRGGBB).
std::unique_ptr<Texture> solid_texture(uint32_t argb)
{
    // The pitch is given in bytes, four for each pixel, while alloc_image is given the number of
    // pixels. The image owns the buffer through its smart pointer.
    Image img;
    img.width = img.height = 16;
    img.pitch = 16 * 4;
    img.pixels.reset(alloc_image(16 * 16));
    for (int i = 0; i < 16 * 16; ++i)
        img.pixels[i] = argb;
    std::unique_ptr<Texture> t(new Texture());
    t->add_frame(img);
    return t;
}

// A plane far larger than the view at depth z, facing the camera at the origin.
SceneObject *screen_plane(float z, const Color &vertex_color)
{
    // The caller takes ownership: the tests either wrap the result in a unique_ptr or hand it to a
    // Scene. All vertices get the same colour, so neither interpolation nor the choice of flat or
    // smooth shading changes the pixel that is read.
    Mesh m;
    create_plane(m, Plane(), Vector2(100, 100), 1);
    SceneObject *o = new SceneObject(m);
    Vertex *v = o->get_mod_mesh().get_mod_vertex_array().get_mod_data();
    for (unsigned i = 0; i < o->get_mesh().get_vertex_array().get_count(); ++i)
        v[i].color = vertex_color;
    o->set_position(Vector3(0, 0, z));
    return o;
}

// Reads the back buffer, where the drawing lands; the tests never swap buffers before looking. The
// value has been through the framebuffer's precision, so 0.5 may come back slightly off.
RGBA centre_pixel()
{
    RGBA p;
    glReadBuffer(GL_BACK);
    glReadPixels(320, 240, 1, 1, GL_RGBA, GL_FLOAT, &p.r);
    return p;
}

// Depth lies between 0 and 1, so the initial -1 cannot be mistaken for the cleared value 1.0 if
// the read stores nothing.
float centre_depth()
{
    float d = -1;
    glReadPixels(320, 240, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &d);
    return d;
}

// Alpha is left out because what the framebuffer keeps there is not under test. The tolerance of
// 0.02 is about five steps of an 8-bit channel, enough for rounding in blending and texturing.
void expect_rgb(const RGBA &p, float r, float g, float b, float eps = 0.02f)
{
    EXPECT_NEAR(p.r, r, eps);
    EXPECT_NEAR(p.g, g, eps);
    EXPECT_NEAR(p.b, b, eps);
}

void expect4(const float *v, float a, float b, float c, float d, float eps = 1e-5f)
{
    EXPECT_NEAR(v[0], a, eps);
    EXPECT_NEAR(v[1], b, eps);
    EXPECT_NEAR(v[2], c, eps);
    EXPECT_NEAR(v[3], d, eps);
}

// For GL_POSITION, GL returns eye coordinates, that is, the position after the modelview matrix in
// force when the light was set. Use this only for parameters with four components; attenuation has
// one and is read separately.
void expect_light(GLenum light, GLenum pname, float a, float b, float c, float d, float eps = 1e-5f)
{
    float v[4];
    glGetLightfv(light, pname, v);
    expect4(v, a, b, c, d, eps);
}

// Reads the front face only, and asks for exact-looking values because GL hands back material
// colours without passing them through the framebuffer.
void expect_material(GLenum pname, float a, float b, float c, float d)
{
    float v[4];
    glGetMaterialfv(GL_FRONT, pname, v);
    expect4(v, a, b, c, d);
}

// Texture enables, environment, binding and coordinate generation belong to the active unit, so
// each of these helpers selects its unit first. They leave that unit active, so a later raw GL
// texture call must select its own.
bool unit_enabled(int u, GLenum cap)
{
    gl_active_texture(GL_TEXTURE0_ARB + u);
    return glIsEnabled(cap) == GL_TRUE;
}

GLint unit_env(int u, GLenum pname)
{
    gl_active_texture(GL_TEXTURE0_ARB + u);
    GLint v = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, pname, &v);
    return v;
}

GLint unit_binding(int u)
{
    gl_active_texture(GL_TEXTURE0_ARB + u);
    GLint v = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &v);
    return v;
}

GLint unit_gen_mode(int u)
{
    gl_active_texture(GL_TEXTURE0_ARB + u);
    GLint v = 0;
    glGetTexGeniv(GL_S, GL_TEXTURE_GEN_MODE, &v);
    return v;
}

// Gives each test a known state and a black, empty frame, and fails the test if it leaves a GL
// error behind. A test can therefore rely on TearDown to catch invalid calls that no expectation
// looks at.
class SceneGL : public GLContextTest {
protected:
    void SetUp() override
    {
        // The base set-up must come first, since everything below needs a current context. The
        // specific settings follow the defaults so that the defaults cannot overwrite them.
        GLContextTest::SetUp();
        set_default_states();
        for (int i = 0; i < 8; ++i)
            glDisable(GL_LIGHT0 + i);
        set_alpha_blending(false);
        // Depth writes must be on before the depth buffer is cleared, because glClear leaves depth
        // untouched while the write mask is off.
        set_zwrite(true);
        set_shading_mode(GL_SMOOTH);
        clear(Color(0.0f, 0.0f, 0.0f, 1.0f));
        clear_zbuffer(1.0f);
        // GL can hold more than one error flag and returns one per call, so errors from the set-up
        // are drained until none is left. Otherwise TearDown would blame the test for them.
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    void TearDown() override { EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)); }
};

}  // namespace

TEST_F(SceneGL, PointLightPositionIsTakenThroughTheView)
{
    PointLight light(Vector3(0, 10, 0), Color(1.0f, 0.0f, 0.0f, 1.0f));
    light.set_intensity(2);  // stored only
    GLfloat before[16], after[16];
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // A stray modelview matrix is planted here. glLight transforms a position by whatever matrix
    // is current, so if set_gl_light did not load the view itself, the light would land at (3, 13,
    // 3) instead of (0, 10, 0).
    glTranslatef(3, 3, 3);
    glGetFloatv(GL_MODELVIEW_MATRIX, before);

    light.set_gl_light(0, XFORM_LOCAL_PRS);
    expect_light(GL_LIGHT0, GL_POSITION, 0, 10, 0, 1);
    // The diffuse red is still 1 although the intensity is 2, so the intensity does not scale what
    // is sent to GL.
    expect_light(GL_LIGHT0, GL_DIFFUSE, 1, 0, 0, 1);
    expect_light(GL_LIGHT0, GL_SPECULAR, 1, 0, 0, 1);
    expect_light(GL_LIGHT0, GL_AMBIENT, 0, 0, 0, 1);
    float att[3];
    glGetLightfv(GL_LIGHT0, GL_CONSTANT_ATTENUATION, &att[0]);
    glGetLightfv(GL_LIGHT0, GL_LINEAR_ATTENUATION, &att[1]);
    glGetLightfv(GL_LIGHT0, GL_QUADRATIC_ATTENUATION, &att[2]);
    EXPECT_FLOAT_EQ(att[0], 1);
    EXPECT_FLOAT_EQ(att[1], 0);
    EXPECT_FLOAT_EQ(att[2], 0);
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
    glGetFloatv(GL_MODELVIEW_MATRIX, after);
    // The caller's matrix must come back bit for bit, hence exact comparison and no tolerance.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(before[i], after[i]);

    Matrix4x4 view;
    view.set_translation(Vector3(0, 0, 5));
    set_matrix(XFORM_VIEW, view, 0);
    light.set_attenuation(0, 0.01f, 0.5f);
    light.set_gl_light(3, XFORM_LOCAL_PRS);
    // The view's translation by 5 along z is added to the light's (0, 10, 0). The light goes to
    // GL_LIGHT3 this time, which shows that the index argument picks the GL light.
    expect_light(GL_LIGHT3, GL_POSITION, 0, 10, 5, 1);
    glGetLightfv(GL_LIGHT3, GL_LINEAR_ATTENUATION, &att[1]);
    glGetLightfv(GL_LIGHT3, GL_QUADRATIC_ATTENUATION, &att[2]);
    EXPECT_FLOAT_EQ(att[1], 0.01f);
    EXPECT_FLOAT_EQ(att[2], 0.5f);
}

TEST_F(SceneGL, PointLightFollowsItsControllersAtATime)
{
    PointLight light(Vector3(1, 2, 3), Color(1.0f));
    // The mask names two of the three colours, so diffuse must keep the white from the
    // constructor.
    light.set_color(Color(0.2f), LIGHTCOL_AMBIENT | LIGHTCOL_SPECULAR);
    MotionController swing(CTRL_SIN, TIME_FREE);
    swing.set_control_axis(CTRL_X);
    swing.set_sin_func(1, 30, 0);
    light.add_controller(swing, CTRL_TRANSLATION);

    light.set_gl_light(1, 1500);
    // Time is in milliseconds, so 1500 gives the sine an argument of 1.5. With amplitude 30 the
    // offset is about 29.92, added to the light's own x of 1.
    expect_light(GL_LIGHT1, GL_POSITION, 1 + 30 * std::sin(1.5f), 2, 3, 1, 1e-4f);
    expect_light(GL_LIGHT1, GL_AMBIENT, 0.2f, 0.2f, 0.2f, 1);
    expect_light(GL_LIGHT1, GL_SPECULAR, 0.2f, 0.2f, 0.2f, 1);
    expect_light(GL_LIGHT1, GL_DIFFUSE, 1, 1, 1, 1);

    light.set_gl_light(1, XFORM_LOCAL_PRS);  // own values: no controller
    expect_light(GL_LIGHT1, GL_POSITION, 1, 2, 3, 1);
}

TEST_F(SceneGL, MaterialAlphaScalesEveryColourSent)
{
    Material m;
    m.alpha = 0.5f;
    m.specular_power = 12;
    set_material(m);
    // Only the fourth component is multiplied by the material's alpha; red, green and blue stay as
    // they are, here 1 and not 0.5.
    expect_material(GL_AMBIENT, 1, 1, 1, 0.5f);
    expect_material(GL_DIFFUSE, 1, 1, 1, 0.5f);
    expect_material(GL_SPECULAR, 0, 0, 0, 0.5f);
    expect_material(GL_EMISSION, 0, 0, 0, 0.5f);
    float v[4];
    glGetMaterialfv(GL_FRONT, GL_SHININESS, v);
    EXPECT_FLOAT_EQ(v[0], 12);
    // The scaling is done on the values sent, not in the material, so sending it twice does not
    // halve the alpha again.
    EXPECT_EQ(m.diffuse_color.a, 1.0f);

    Material red(Color(1.0f, 0.0f, 0.0f, 1.0f));
    red.set_glmaterial();
    expect_material(GL_DIFFUSE, 1, 0, 0, 1);
    // A material built from a colour has a white specular colour, whereas the default one above
    // has black.
    expect_material(GL_SPECULAR, 1, 1, 1, 1);
}

TEST_F(SceneGL, ObjectTextureUnitsAndSphereMapping)
{
    // Each texture is a single colour, so the pixel does not depend on which coordinates the
    // sphere mapping generates.
    std::unique_ptr<Texture> red = solid_texture(0xFFFF0000u);
    std::unique_ptr<Texture> green = solid_texture(0xFF00FF00u);
    set_lighting(false);  // the grey vertex colour is the lit colour

    const struct {
        const char *what;
        Texture *map;
        Texture *env;
        RGBA expected;
    } cases[] = {
        {"no maps", nullptr, nullptr, {0.5f, 0.5f, 0.5f, 1}},
        {"texture map modulates", red.get(), nullptr, {0.5f, 0, 0, 1}},
        {"environment map adds", nullptr, green.get(), {0.5f, 1, 0.5f, 1}},
        {"both maps", red.get(), green.get(), {0.5f, 1, 0, 1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        clear(Color(0.0f, 0.0f, 0.0f, 1.0f));
        clear_zbuffer(1.0f);
        std::unique_ptr<SceneObject> o(screen_plane(10, Color(0.5f, 0.5f, 0.5f, 1.0f)));
        // Material slot 0 holds the texture map and slot 2 the environment map. These are not
        // texture units: render packs the maps in use onto units from 0 upwards.
        o->get_material_ptr()->set_texture(c.map, 0);
        o->get_material_ptr()->set_texture(c.env, 2);
        set_texture_coord_index(0, 1);  // render must point unit 0 back at set 0 for a map
        o->render(XFORM_LOCAL_PRS);
        expect_rgb(centre_pixel(), c.expected.r, c.expected.g, c.expected.b);

        for (int u = 0; u < 2; ++u) {
            EXPECT_FALSE(unit_enabled(u, GL_TEXTURE_2D)) << "unit " << u;
            EXPECT_FALSE(unit_enabled(u, GL_TEXTURE_GEN_S)) << "unit " << u;
            EXPECT_FALSE(unit_enabled(u, GL_TEXTURE_GEN_T)) << "unit " << u;
        }
        // The combine set-up stays behind and shows which unit carried which map.
        const int env_unit = c.map ? 1 : 0;
        if (c.map) {
            EXPECT_EQ(get_texture_coord_index(0), 0);
            EXPECT_EQ(unit_binding(0), static_cast<GLint>(c.map->tex_id));
            EXPECT_EQ(unit_env(0, GL_COMBINE_RGB_ARB), GL_MODULATE);
            EXPECT_EQ(unit_env(0, GL_COMBINE_ALPHA_ARB), GL_MODULATE);
        } else {
            // Without a texture map, render has no reason to change the coordinate set, so the 1
            // planted before drawing must survive.
            EXPECT_EQ(get_texture_coord_index(0), 1);
        }
        if (c.env) {
            EXPECT_EQ(unit_binding(env_unit), static_cast<GLint>(c.env->tex_id));
            EXPECT_EQ(unit_env(env_unit, GL_COMBINE_RGB_ARB), GL_ADD);
            EXPECT_EQ(unit_env(env_unit, GL_COMBINE_ALPHA_ARB), GL_MODULATE);
            // GL's default for this source is the unit's own texture, so finding the previous
            // stage here proves that render set it.
            EXPECT_EQ(unit_env(env_unit, GL_SOURCE0_ALPHA_ARB), GL_PREVIOUS_ARB);
            EXPECT_EQ(unit_gen_mode(env_unit), GL_SPHERE_MAP);
        }
        // Undoes the planted coordinate set so that it does not outlast the case.
        set_texture_coord_index(0, 0);
    }
}

TEST_F(SceneGL, DepthWritesShadeModelAndBlendingRestored)
{
    set_lighting(false);
    std::unique_ptr<SceneObject> o(screen_plane(10, Color(1.0f, 1.0f, 1.0f, 0.5f)));
    o->set_zwrite(false);
    o->set_shading(GL_FLAT);
    o->set_blending(true);
    o->set_blending_mode(GL_SRC_ALPHA, GL_ONE);
    o->render(XFORM_LOCAL_PRS);
    EXPECT_FLOAT_EQ(centre_depth(), 1.0f);  // drawn without depth writes
    // The source is white times its alpha of 0.5, and GL_ONE keeps the black destination, which
    // gives 0.5 in each channel.
    expect_rgb(centre_pixel(), 0.5f, 0.5f, 0.5f);  // blended onto black

    GLboolean mask = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    EXPECT_EQ(mask, GL_TRUE);
    GLint shade = 0;
    glGetIntegerv(GL_SHADE_MODEL, &shade);
    EXPECT_EQ(shade, GL_SMOOTH);
    // Blending is switched off again after the object, so the next one drawn is opaque unless it
    // asks for blending itself.
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    GLint src = 0, dst = 0;  // the blend function is left as the object set it
    glGetIntegerv(GL_BLEND_SRC, &src);
    glGetIntegerv(GL_BLEND_DST, &dst);
    EXPECT_EQ(src, GL_SRC_ALPHA);
    EXPECT_EQ(dst, GL_ONE);

    // A default object writes depth and leaves flat shading set elsewhere alone.
    std::unique_ptr<SceneObject> d(screen_plane(10, Color(1.0f)));
    set_shading_mode(GL_FLAT);
    d->set_shading(GL_FLAT);
    d->render(XFORM_LOCAL_PRS);
    EXPECT_LT(centre_depth(), 1.0f);
    glGetIntegerv(GL_SHADE_MODEL, &shade);
    // Flat shading was current before this render, yet smooth is in force after it. Code that
    // wants flat shading to continue must set it again after drawing a flat object.
    EXPECT_EQ(shade, GL_SMOOTH);
}

TEST_F(SceneGL, ObjectWorldMatrixAtATimeAndFromItsOwnValues)
{
    std::unique_ptr<SceneObject> o(screen_plane(10, Color(1.0f)));
    // The world matrix is worked out by render, so before the first call it is still the identity,
    // although the object already stands at z = 10.
    EXPECT_EQ(o->get_world_matrix(), Matrix4x4());
    MotionController lift(CTRL_COS, TIME_FREE);
    lift.set_control_axis(CTRL_Y);
    lift.set_sin_func(1, 4, 0);
    o->add_controller(lift, CTRL_TRANSLATION);

    o->render(XFORM_LOCAL_PRS);
    // XFORM_LOCAL_PRS asks for the object's own values and bypasses the controller; at a real time
    // of 0 the cosine is 1 and lifts the object by its amplitude of 4.
    EXPECT_FLOAT_EQ(o->get_world_matrix()[1][3], 0.0f);
    EXPECT_FLOAT_EQ(o->get_world_matrix()[2][3], 10.0f);
    EXPECT_EQ(get_matrix(XFORM_WORLD, 0), o->get_world_matrix());

    o->render(0);
    EXPECT_FLOAT_EQ(o->get_world_matrix()[1][3], 4.0f);
}

TEST_F(SceneGL, CopiesAndStaticObjectsDrawFromTheirOwnBuffers)
{
    set_lighting(false);
    std::unique_ptr<SceneObject> a(screen_plane(10, Color(0.0f, 1.0f, 0.0f, 1.0f)));
    a->set_dynamic(false);
    EXPECT_FALSE(a->get_dynamic());
    std::unique_ptr<SceneObject> b(new SceneObject(*a));
    a->render(XFORM_LOCAL_PRS);
    expect_rgb(centre_pixel(), 0, 1, 0);
    // Both buffers are cleared so that the green pixel can only come from b. With the old depth
    // kept, b would lie at the same depth as a and fail the depth test.
    clear(Color(0.0f, 0.0f, 0.0f, 1.0f));
    clear_zbuffer(1.0f);
    b->render(XFORM_LOCAL_PRS);
    expect_rgb(centre_pixel(), 0, 1, 0);

    const unsigned va = a->get_mesh().get_vertex_array().get_buffer_object();
    const unsigned vb = b->get_mesh().get_vertex_array().get_buffer_object();
    // A non-zero name means the static array lives in a real buffer object, and different names
    // mean that the copy made its own. A shared name would leave b without its data once a is
    // deleted.
    EXPECT_NE(va, 0u);
    EXPECT_NE(vb, 0u);
    EXPECT_NE(va, vb);

    a.reset();  // deleting one copy must not take the other's buffers
    clear(Color(0.0f, 0.0f, 0.0f, 1.0f));
    clear_zbuffer(1.0f);
    b->render(XFORM_LOCAL_PRS);
    expect_rgb(centre_pixel(), 0, 1, 0);
}

TEST_F(SceneGL, SetupLightsPacksSlotsOntoTheFirstGLLights)
{
    Scene s;
    PointLight *filler[2];  // hold slots 1 and 2 while the second light goes to slot 3
    s.add_light(new PointLight(Vector3(1, 2, 3), Color(1.0f)));
    for (PointLight *&f : filler) {
        f = new PointLight();
        s.add_light(f);
    }
    s.add_light(new PointLight(Vector3(4, 5, 6), Color(1.0f)));
    for (PointLight *f : filler) {
        // Removing a light hands it back to the caller, who must delete it; the two that stay in
        // the scene are not deleted here. Slots do not close up, so the last light remains in slot
        // 3.
        s.remove_light(f);
        delete f;
    }
    ASSERT_NE(s.get_light_slot(3), nullptr);

    // Both lights are switched on by hand to show how far the clean-up goes. Two scene lights take
    // GL lights 0 and 1, and only light 2, the next one, is switched off.
    glEnable(GL_LIGHT2);
    glEnable(GL_LIGHT3);
    s.setup_lights(XFORM_LOCAL_PRS);
    expect_light(GL_LIGHT0, GL_POSITION, 1, 2, 3, 1);
    expect_light(GL_LIGHT1, GL_POSITION, 4, 5, 6, 1);
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
    EXPECT_TRUE(glIsEnabled(GL_LIGHT1));
    EXPECT_FALSE(glIsEnabled(GL_LIGHT2));
    EXPECT_TRUE(glIsEnabled(GL_LIGHT3));  // beyond the next one nothing is touched

    // Eight lights use every GL light and issue no invalid call.
    Scene full;
    for (int i = 0; i < 8; ++i)
        full.add_light(new PointLight(Vector3(static_cast<float>(i), 0, 0), Color(1.0f)));
    // With all eight in use there is no next light to switch off. Where GL offers just eight,
    // touching a ninth would raise an error, which TearDown would report.
    full.setup_lights(XFORM_LOCAL_PRS);
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(glIsEnabled(GL_LIGHT0 + i)) << i;
}

TEST_F(SceneGL, RenderDrawsInListOrderWithTheCamerasLens)
{
    set_lighting(false);
    Scene s;
    Camera *cam = new Camera();
    cam->set_fov(1.0f);
    cam->set_clipping_planes(2.0f, 500.0f);
    s.add_camera(cam);
    s.add_light(new PointLight(Vector3(0, 0, 0), Color(1.0f)));
    s.set_ambient_light(Color(0.25f, 0.5f, 0.75f, 1.0f));

    SceneObject *red = screen_plane(10, Color(1.0f, 0.0f, 0.0f, 1.0f));
    SceneObject *glass = screen_plane(9, Color(0.0f, 0.0f, 1.0f, 0.5f));
    SceneObject *green = screen_plane(10, Color(0.0f, 1.0f, 0.0f, 1.0f));
    red->name = "red";
    glass->name = "glass";
    green->name = "green";
    glass->get_material_ptr()->alpha = 0.5f;
    glass->set_blending(true);
    s.add_object(red);
    s.add_object(glass);
    s.add_object(green);

    s.render(0);
    // green first (added last among the opaque), red fails the equal-depth test, glass blends last.
    expect_rgb(centre_pixel(), 0, 0.5f, 0.5f);
    EXPECT_EQ(get_matrix(XFORM_PROJECTION, 0),
              create_projection_matrix(1.0f, 1.333333f, 2.0f, 500.0f));
    // The camera stands unrotated at the origin, so its view is the identity.
    EXPECT_EQ(get_matrix(XFORM_VIEW, 0), Matrix4x4());
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
    EXPECT_FALSE(glIsEnabled(GL_LIGHT1));
    float amb[4];
    glGetFloatv(GL_LIGHT_MODEL_AMBIENT, amb);
    expect4(amb, 0.25f, 0.5f, 0.75f, 1);
}

TEST_F(SceneGL, SceneWithoutCameraOnlySetsTheAmbientLight)
{
    set_lighting(false);
    Scene s;
    SceneObject *o = screen_plane(10, Color(1.0f));
    s.add_object(o);
    s.add_light(new PointLight(Vector3(0, 0, 0), Color(1.0f)));
    s.set_ambient_light(Color(0.5f));
    Matrix4x4 view;
    view.set_translation(Vector3(1, 2, 3));
    // A recognisable view is planted and the projection remembered, so any write by render would
    // show.
    set_matrix(XFORM_VIEW, view, 0);
    const Matrix4x4 proj = get_matrix(XFORM_PROJECTION, 0);

    s.render(0);
    EXPECT_EQ(get_matrix(XFORM_VIEW, 0), view);
    EXPECT_EQ(get_matrix(XFORM_PROJECTION, 0), proj);
    EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
    // The object stands at z = 10, so an identity world matrix proves that its render was never
    // reached; the black pixel confirms that nothing was drawn.
    EXPECT_EQ(o->get_world_matrix(), Matrix4x4());
    expect_rgb(centre_pixel(), 0, 0, 0);
    float amb[4];
    glGetFloatv(GL_LIGHT_MODEL_AMBIENT, amb);
    expect4(amb, 0.5f, 0.5f, 0.5f, 1);
}
