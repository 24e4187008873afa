// The tunnel part: the roll of its view and its camera's circle from its own functions; the
// camera rigged in the generated show's scene, its frames raising no GL error, and missing or
// empty scenes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "dsys/part.h"
#include "math/orvmath.h"
#include "orvalis/camera.h"
#include "orvalis/scene.h"
#include "part_tunnel.h"
#include "support/glcontext.h"
#include "support/partfixture.h"

using namespace partfixture;

namespace {

class TunnelPart : public ScenePartTest {};

// ---- the timeline and the rig ----

TEST(TunnelTimeline, RollAngle)
{
    EXPECT_NEAR(part_tunnel::roll(0), 2.5f, 1e-6f);
    EXPECT_NEAR(part_tunnel::roll(3142), 0.5f, 2e-3f);  // t close to pi: 0 + 0 + 1/2
    EXPECT_NEAR(part_tunnel::roll(6283), -1.5f, 1e-3f);  // t close to 2 pi: -2 + 0 + 1/2
}

TEST(TunnelCamera, CirclesLookingAhead)
{
    TargetCamera cam(Vector3(3, 4, 5), Vector3(9, 9, 9));
    part_tunnel::rig_circle_camera(cam);
    EXPECT_EQ(cam.get_prs(XFORM_LOCAL_PRS).position, Vector3(0, 0, 0));
    EXPECT_EQ(cam.get_target(XFORM_LOCAL_PRS), Vector3(0, 0, 0));

    expect_near(cam.get_prs(0).position, Vector3(0, 0, 50), 1e-4f, "eye at 0");
    expect_near(cam.get_target(0), Vector3(35.868f, 0, 34.835f), 1e-2f, "target at 0");
    expect_near(cam.get_prs(3142).position, Vector3(0, 0, -50), 0.05f, "eye at pi s");
    expect_near(cam.get_prs(1571).position, Vector3(50, 0, 0), 0.05f, "eye at pi/2 s");
    // Always on the circle, always 0.8 rad ahead.
    for (std::uint32_t t : {0u, 777u, 5000u, 20000u}) {
        Vector3 eye = cam.get_prs(t).position, target = cam.get_target(t);
        EXPECT_NEAR(eye.length(), 50.0f, 1e-3f) << t;
        EXPECT_NEAR(target.length(), 50.0f, 1e-3f) << t;
        EXPECT_NEAR((target - eye).length(), 2.0f * 50.0f * std::sin(0.4f), 1e-2f) << t;
    }
}

// ---- in the real context ----

TEST_F(TunnelPart, CameraCirclesFromTheLoadedScene)
{
    enter_show();
    StderrCapture err;
    PartTunnel part;
    EXPECT_EQ(err.finish(), "");
    EXPECT_STREQ(part.get_name(), "part_tunnel");
    ASSERT_TRUE(part.get_scene());
    EXPECT_EQ(part.get_scene()->get_ambient_light(), Color(0.2f, 0.2f, 0.2f, 1.0f));
    // The loader makes target cameras: the part rigs the scene's own.
    TargetCamera *cam = dynamic_cast<TargetCamera *>(part.get_scene()->get_active_camera());
    ASSERT_TRUE(cam);
    Vector3 eye = cam->get_prs(0).position, target = cam->get_target(0);
    EXPECT_NEAR(eye.x, 0.0f, 1e-4f);
    EXPECT_NEAR(eye.z, 50.0f, 1e-4f);
    EXPECT_NEAR(target.x, 35.868f, 1e-2f);
    EXPECT_NEAR(target.z, 34.835f, 1e-2f);
    EXPECT_NEAR(cam->get_prs(3142).position.z, -50.0f, 0.05f);
}

TEST_F(TunnelPart, FramesAcrossTheTimelineRaiseNoGLError)
{
    enter_show();
    PartTunnel tunnel;
    draw_at(tunnel, {0, 1000, 3142, 18000});
}

TEST_F(TunnelPart, MissingSceneIsReportedAndDrawsNothing)
{
    expect_missing_scene_reported("could not load scene \"tunnel.3ds\"\n",
                                  [] { return std::unique_ptr<dsys::Part>(new PartTunnel()); });
}

TEST_F(TunnelPart, SceneWithoutObjectsCamerasOrCurvesStillDraws)
{
    enter_empty_scenes();
    PartTunnel tunnel;
    ASSERT_TRUE(tunnel.get_scene());
    EXPECT_EQ(tunnel.get_scene()->get_active_camera(), nullptr);
    draw_at(tunnel, {0, 5000});
}

}  // namespace
