// The 4:3 picture area: its size from the screen's, and the context's own.
#include "orvalis/picturearea.h"

#include "orvalis/config.h"
#include "orvalis/renderstate.h"

PictureArea picture_area_for(int screen_width, int screen_height)
{
    PictureArea a;
    if (screen_width <= 0 || screen_height <= 0)
        return a;
    // Integer products: 640 x 480 and every exact 4:3 size come out whole, with no rounding.
    if (long(screen_width) * 3 > long(screen_height) * 4) {
        a.height = screen_height;
        a.width = int((long(screen_height) * 4 + 1) / 3);  // nearest whole pixel
    } else {
        a.width = screen_width;
        a.height = int((long(screen_width) * 3 + 2) / 4);
    }
    if (a.width > screen_width)
        a.width = screen_width;
    if (a.height > screen_height)
        a.height = screen_height;
    a.x = (screen_width - a.width) / 2;
    a.y = (screen_height - a.height) / 2;
    return a;
}

PictureArea picture_area()
{
    const GraphicsInitParameters &gip = get_graphics_init_parameters();
    return picture_area_for(gip.x, gip.y);
}

void clear_outside_picture()
{
    const GraphicsInitParameters &gip = get_graphics_init_parameters();
    const PictureArea a = picture_area_for(gip.x, gip.y);
    if (a.width == gip.x && a.height == gip.y)
        return;
    // A part's clear and anything else that ignores the viewport may have reached the bars.
    const int bars[4][4] = {
        {0, 0, a.x, gip.y},  // left
        {a.x + a.width, 0, gip.x - a.x - a.width, gip.y},  // right
        {a.x, 0, a.width, a.y},  // bottom
        {a.x, a.y + a.height, a.width, gip.y - a.y - a.height},  // top
    };
    glEnable(GL_SCISSOR_TEST);
    for (const auto &b : bars) {
        if (b[2] <= 0 || b[3] <= 0)
            continue;
        glScissor(b[0], b[1], b[2], b[3]);
        clear(Color(0.0f, 0.0f, 0.0f,
                    1.0f));  // through the render layer, which keeps the clear colour
    }
    glDisable(GL_SCISSOR_TEST);
}
