// The 4:3 picture area of a screen of any shape: centred, as large as fits, black bars around.
#ifndef ORVALIS_PICTUREAREA_H
#define ORVALIS_PICTUREAREA_H

// A rectangle in frame-buffer pixels, x and y from the lower-left corner (GL's viewport order).
struct PictureArea {
    int x = 0, y = 0;
    int width = 0, height = 0;
};

// The largest 4:3 rectangle centred in a screen_width x screen_height screen. Every projection
// of the show is 4:3, so drawing only in here keeps the picture undistorted. A 4:3 screen is its
// own picture area; screens of no pixels give an empty area.
PictureArea picture_area_for(int screen_width, int screen_height);

// The picture area of the graphics context's screen (graphics_context_parameters). flip()
// paints everything outside it black before every buffer swap.
PictureArea picture_area();

#endif
