// The floor the tutor's desktop start-up is measured against: a program
// written straight on SDL2 that does what the tutor must do before its main
// menu is on the screen, and nothing else. It opens a small window (the
// loading window's 300 x 120), paints it once, then a 450 x 400 window (the
// main window), paints that once, announces it like the tutor and waits to be
// ended. startup_bench starts it beside the tutor.
#include <SDL.h>

#include <cstdio>

namespace {

bool openAndPaint(const char* title, int width, int height, Uint8 shade) {
    SDL_Window* window = SDL_CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                                          SDL_WINDOW_SHOWN);
    if (window == nullptr) return false;
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (surface == nullptr) return false;
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, shade, shade, shade));
    SDL_UpdateWindowSurface(window);
    SDL_PumpEvents();
    return true;
}

}  // namespace

int main(int, char**) {
    // The cheapest way SDL2 paints: pixels copied straight to the window, no
    // GPU texture between (the tutor asks for the same; under Xvfb a texture
    // means emulated OpenGL, which alone costs more than the rest).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    if (!openAndPaint("loading", 300, 120, 200) || !openAndPaint("main", 450, 400, 230)) return 1;
    std::printf("bare: main menu shown\n");
    std::fflush(stdout);
    SDL_Event event;
    while (SDL_WaitEvent(&event)) {
        if (event.type == SDL_QUIT) break;
    }
    SDL_Quit();
    return 0;
}
