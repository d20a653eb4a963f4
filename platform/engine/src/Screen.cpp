/*
 * Holds the screen size for the whole process, 1920 by 1080 until SetResolution replaces it; a
 * non-positive size throws and changes nothing.
 */
#include "engine/Screen.h"
#include "common/Errors.h"

namespace engine {

namespace {
int g_screenWidth = 1920, g_screenHeight = 1080;
}

int Screen::width() {
    return g_screenWidth;
}
int Screen::height() {
    return g_screenHeight;
}
void Screen::SetResolution(int width, int height) {
    if (width <= 0 || height <= 0) throw common::ArgumentOutOfRangeException("Screen size must be positive.");
    g_screenWidth = width;
    g_screenHeight = height;
}

}  // namespace engine
