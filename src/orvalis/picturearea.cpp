// The 4:3 picture area: its size from the screen's, and the context's own.
#include "orvalis/picturearea.h"

#include "orvalis/config.h"
#include "orvalis/graphicscontext.h"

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
    return picture_area_for(graphics_context_parameters.x, graphics_context_parameters.y);
}
