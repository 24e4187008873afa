// Scene bookkeeping: ownership, object order, light slots, cameras and look-ups by name.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "orvalis/scene.h"

namespace {

// Records its own destruction, so the tests see what the scene deletes.
struct CountedLight : PointLight {
    // The member is initialised from the parameter of the same name. It points at the test's
    // counter, which must outlive the light because the destructor writes through it.
    explicit CountedLight(int *deleted) : deleted(deleted) {}
    ~CountedLight() override { ++*deleted; }
    int *deleted;
};

struct CountedCurve : CatmullRomSpline {
    explicit CountedCurve(int *deleted) : deleted(deleted) {}
    // The override compiles only because the base destructor is virtual, which is also what lets a
    // delete through a base pointer reach this counter.
    ~CountedCurve() override { ++*deleted; }
    int *deleted;
};

// The scene stores cameras as Camera pointers, so the count also shows that deletion works from
// two levels up.
struct CountedCamera : TargetCamera {
    explicit CountedCamera(int *deleted) : deleted(deleted) {}
    ~CountedCamera() override { ++*deleted; }
    int *deleted;
};

// Returns a plain owning pointer: the caller must give it to a scene or delete it. Alpha is set
// before the object is handed over because the scene sorts on the value it finds at that moment.
SceneObject *object_named(const std::string &name, float alpha = 1.0f)
{
    SceneObject *o = new SceneObject();
    o->name = name;
    o->get_material_ptr()->alpha = alpha;
    return o;
}

// Flattens the scene's list to names, so a whole order can be compared in one expectation.
std::vector<std::string> order_of(const Scene &s)
{
    std::vector<std::string> names;
    for (const SceneObject *o : s.get_object_list())
        names.push_back(o->name);
    return names;
}

}  // namespace

TEST(Scene, OpaqueObjectsFirstInReverseThenTransparentInOrder)
{
    Scene s;
    // Opaque objects are put at the front and transparent ones at the back. The list grows as
    // first; first, second; third, first, second; and then fourth is appended.
    s.add_object(object_named("first"));
    s.add_object(object_named("second", 0.5f));
    s.add_object(object_named("third"));
    s.add_object(object_named("fourth", 0.3f));
    EXPECT_EQ(order_of(s), (std::vector<std::string>{"third", "first", "second", "fourth"}));

    // Alpha is read when the object is added, not later.
    s.get_object("third")->get_material_ptr()->alpha = 0.1f;
    // An alpha of 0.999 already counts as transparent, so this goes to the end. The object named
    // third keeps its place although its alpha has just dropped to 0.1.
    s.add_object(object_named("fifth", 0.999f));
    EXPECT_EQ(order_of(s),
              (std::vector<std::string>{"third", "first", "second", "fourth", "fifth"}));
}

TEST(Scene, LookUpsReturnTheFirstExactMatch)
{
    Scene s;
    SceneObject *back = object_named("twin");
    SceneObject *front = object_named("twin");
    s.add_object(back);
    s.add_object(front);  // opaque: goes to the front
    EXPECT_EQ(s.get_object("twin"), front);
    EXPECT_EQ(s.get_object("Twin"), nullptr);
    EXPECT_EQ(s.get_object("twin "), nullptr);
    EXPECT_EQ(s.get_object(""), nullptr);

    Camera *c1 = new Camera();
    c1->name = "cam";
    TargetCamera *c2 = new TargetCamera();
    c2->name = "cam";
    s.add_camera(c1);
    s.add_camera(c2);
    EXPECT_EQ(s.get_camera("cam"), c1);
    EXPECT_EQ(s.get_camera("other"), nullptr);

    CatmullRomSpline *path = new CatmullRomSpline();
    path->name = "cpath01";
    s.add_curve(path);
    EXPECT_EQ(s.get_curve("cpath01"), path);
    EXPECT_EQ(s.get_curve("cpath0"), nullptr);

    // The lights take slots 0, 1 and 2, so two of them share a name and the lower slot must win
    // the look-up.
    PointLight *l0 = new PointLight();
    PointLight *l1 = new PointLight();
    PointLight *l2 = new PointLight();
    l0->name = "a";
    l1->name = "lamp";
    l2->name = "lamp";
    s.add_light(l0);
    s.add_light(l1);
    s.add_light(l2);
    s.remove_light(l0);  // an empty slot before the matches is skipped
    EXPECT_EQ(s.get_light("lamp"), l1);
    EXPECT_EQ(s.get_light("a"), nullptr);
    // Removal gave this light back to the test, so the scene will not delete it. The other two
    // stay with the scene.
    delete l0;
}

TEST(Scene, FirstCameraStaysActiveUntilChosen)
{
    Scene s;
    EXPECT_EQ(s.get_active_camera(), nullptr);
    Camera *a = new Camera();
    Camera *b = new TargetCamera();
    // A scene without an active camera adopts the first one added. Later adds leave that choice
    // alone, and only set_active_camera changes it.
    s.add_camera(a);
    EXPECT_EQ(s.get_active_camera(), a);
    s.add_camera(b);
    EXPECT_EQ(s.get_active_camera(), a);
    s.set_active_camera(b);
    EXPECT_EQ(s.get_active_camera(), b);
    EXPECT_EQ(s.get_camera_list().size(), 2u);
}

TEST(Scene, EightLightSlotsFilledInOrder)
{
    int deleted = 0;
    // Keeps plain pointers to all nine lights past the scene's life, because one of them has to be
    // deleted by hand at the end.
    std::vector<Light *> made;
    {
        Scene s;
        // The ninth add finds no free slot. With a plain pointer the refused light simply stays
        // with the test, which is why made[8] can be added again below.
        for (int i = 0; i < 9; ++i) {
            made.push_back(new CountedLight(&deleted));
            s.add_light(made.back());
        }
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(s.get_light_slot(i), made[i]);
        EXPECT_EQ(s.get_light_slot(8), nullptr);
        EXPECT_EQ(s.get_light_slot(-1), nullptr);

        // Removal empties slot 2 without moving the lights behind it, so the next add fills that
        // gap.
        s.remove_light(made[2]);
        EXPECT_EQ(s.get_light_slot(2), nullptr);
        s.add_light(made[8]);
        EXPECT_EQ(s.get_light_slot(2), made[8]);
        s.remove_light(made[2]);  // no longer there: nothing
        EXPECT_EQ(s.get_light_slot(2), made[8]);
    }
    // The scene deleted the eight it held; the ninth add was refused and the removed light is ours.
    EXPECT_EQ(deleted, 8);
    // Nine lights were made. The scene deleted eight, made[8] among them after it took slot 2, and
    // this one was removed earlier, which brings the count to nine.
    delete made[2];
    EXPECT_EQ(deleted, 9);
}

TEST(Scene, OwnsWhatWasAddedAndHandsBackWhatWasRemoved)
{
    // The counters live outside the inner block so that they can be read after the scene's
    // destructor has run.
    int lights = 0, curves = 0, cameras = 0;
    SceneObject *kept = object_named("kept");
    SceneObject *twice = object_named("twice");
    {
        Scene s;
        s.add_light(new CountedLight(&lights));
        s.add_curve(new CountedCurve(&curves));
        s.add_curve(new CountedCurve(&curves));
        s.add_camera(new CountedCamera(&cameras));
        s.add_object(kept);
        s.add_object(object_named("other"));
        s.remove_object(kept);
        s.remove_object(kept);  // not there any more: nothing
        EXPECT_EQ(order_of(s), (std::vector<std::string>{"other"}));

        // The scene accepts the same pointer twice. Both adds go to the front, giving twice,
        // twice, other, and one removal leaves twice, other.
        s.add_object(twice);
        s.add_object(twice);
        s.remove_object(twice);  // only the first entry goes
        EXPECT_EQ(order_of(s), (std::vector<std::string>{"twice", "other"}));
        // The second entry must go as well before the scene ends, or the scene's destructor and
        // the delete below would both free the object.
        s.remove_object(twice);
    }
    EXPECT_EQ(lights, 1);
    EXPECT_EQ(curves, 2);
    EXPECT_EQ(cameras, 1);
    EXPECT_EQ(kept->name, "kept");  // still alive: the scene no longer owned it
    delete kept;
    delete twice;
}

TEST(Scene, OwningFormsTakeOverAndTheNinthLightComesBack)
{
    int lights = 0, curves = 0, cameras = 0;
    {
        Scene s;
        auto camera = std::make_unique<CountedCamera>(&cameras);
        // The address is saved before the move, because the unique_ptr is empty afterwards.
        Camera *first_camera = camera.get();
        s.add_camera(std::move(camera));
        s.add_camera(std::make_unique<CountedCamera>(&cameras));
        EXPECT_EQ(s.get_active_camera(), first_camera);
        s.add_curve(std::make_unique<CountedCurve>(&curves));

        s.add_object(std::unique_ptr<SceneObject>(object_named("glass", 0.5f)));
        s.add_object(std::unique_ptr<SceneObject>(object_named("stone")));
        EXPECT_EQ(order_of(s), (std::vector<std::string>{"stone", "glass"}));

        // The owning form returns null when the light found a slot. When every slot is taken it
        // returns the light itself, so ownership is not lost.
        for (int i = 0; i < SCENE_MAX_LIGHTS; ++i)
            EXPECT_EQ(s.add_light(std::make_unique<CountedLight>(&lights)), nullptr) << i;
        auto ninth = std::make_unique<CountedLight>(&lights);
        Light *ninth_light = ninth.get();
        std::unique_ptr<Light> back = s.add_light(std::move(ninth));
        EXPECT_EQ(back.get(), ninth_light);
        // Dropping the refused light while the scene is still alive shows that the count of 1
        // comes from it alone. The lights in the slots are added to the count when the block ends.
        back.reset();
        EXPECT_EQ(lights, 1);  // the refused one was ours to drop
    }
    EXPECT_EQ(lights, 1 + SCENE_MAX_LIGHTS);
    EXPECT_EQ(cameras, 2);
    EXPECT_EQ(curves, 1);
}

TEST(Scene, TakeObjectHandsOverTheFirstMatchOnly)
{
    Scene s;
    // The transparent twin is appended and the opaque one goes in front of it, so the list becomes
    // other, twin (opaque), twin (transparent).
    SceneObject *back = object_named("twin", 0.5f);
    SceneObject *front = object_named("twin");
    s.add_object(back);
    s.add_object(front);
    s.add_object(object_named("other"));

    EXPECT_EQ(s.take_object("nobody"), nullptr);
    std::unique_ptr<SceneObject> taken = s.take_object("twin");
    EXPECT_EQ(taken.get(), front);
    EXPECT_EQ(order_of(s), (std::vector<std::string>{"other", "twin"}));
    EXPECT_EQ(s.get_object("twin"), back);
    // Assigning the new result destroys the object taken before, so front must not be used from
    // here on. The second call finds the remaining twin.
    taken = s.take_object("twin");
    EXPECT_EQ(taken.get(), back);
    EXPECT_EQ(s.take_object("twin"), nullptr);
    EXPECT_EQ(order_of(s), (std::vector<std::string>{"other"}));
}

TEST(Scene, ListsLendThePointersTheScenesHolds)
{
    Scene s;
    const Scene::ObjectList objects = s.get_object_list();
    EXPECT_TRUE(objects.empty());
    SceneObject *a = object_named("a");
    SceneObject *b = object_named("b", 0.5f);
    s.add_object(a);
    s.add_object(b);
    // A list taken before the adds sees them: it looks at the scene, it holds no copy.
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects.front(), a);
    EXPECT_EQ(objects.back(), b);
    EXPECT_EQ(std::vector<SceneObject *>(objects.begin(), objects.end()),
              (std::vector<SceneObject *>{a, b}));
    // end() is one past the last entry, so it has to be stepped back before it is read. This also
    // needs iterators that can move backwards.
    auto last = objects.end();
    EXPECT_EQ(*--last, b);

    Camera *cam = new Camera();
    s.add_camera(cam);
    CatmullRomSpline *path = new CatmullRomSpline();
    s.add_curve(path);
    // The camera and curve lists give out the stored pointers in the same way.
    EXPECT_EQ(*s.get_camera_list().begin(), cam);
    EXPECT_EQ(s.get_curve_list().front(), path);
}

TEST(Scene, AmbientLightStartsOpaqueBlack)
{
    Scene s;
    const Color a = s.get_ambient_light();
    EXPECT_EQ(a.r, 0.0f);
    EXPECT_EQ(a.g, 0.0f);
    EXPECT_EQ(a.b, 0.0f);
    EXPECT_EQ(a.a, 1.0f);
    s.set_ambient_light(Color(0.2f, 0.3f, 0.4f, 1.0f));
    EXPECT_FLOAT_EQ(s.get_ambient_light().g, 0.3f);
}
