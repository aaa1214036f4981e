// The start-up and memory floor of the window benchmarks: an SDL2 program that opens a window
// with the game's GL settings (OpenGL ES 3.0, 24-bit depth, double-buffered, vsync off),
// clears it and swaps, and nothing else. It reports its first swap and its screenshot the
// way the game does (see window_startup.cpp), so both are timed alike.
//
//   clear_and_swap [--width PX] [--height PX] [--frames N] [--screenshot FILE]
#include <GLES3/gl3.h>
#include <SDL.h>
#include <SDL_opengles2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/app/sdl/ScreenshotWriter.h"
#include "platform/app/sdl/StartupReport.h"

int main(int argc, char** argv) {
    engine::reportStartup("start");
    int width = 540, height = 960, frames = 1;
    std::string screenshot;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--width"))
            width = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--height"))
            height = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--frames"))
            frames = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--screenshot"))
            screenshot = argv[i + 1];
        else {
            std::fprintf(stderr, "clear_and_swap: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    if (SDL_getenv("DISPLAY") && !SDL_getenv("WAYLAND_DISPLAY"))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "clear_and_swap: %s\n", SDL_GetError());
        return 3;
    }
    engine::reportStartup("sdl");
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_Window* window =
        SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                         SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        std::fprintf(stderr, "clear_and_swap: %s\n", SDL_GetError());
        return 3;
    }
    SDL_GL_SetSwapInterval(0);
    engine::reportStartup("window");
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    for (int f = 0; f < frames; ++f) {
        SDL_Event ev;
        while (SDL_PollEvent(&ev)) {
        }
        glViewport(0, 0, w, h);
        glClearColor(0.1f, 0.05f, 0.2f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        if (f + 1 == frames && !screenshot.empty()) {
            std::vector<uint8_t> px(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
            std::string error;
            if (!engine::writeScreenshotPng(screenshot, w, h, px, error)) {
                std::fprintf(stderr, "clear_and_swap: %s\n", error.c_str());
                return 1;
            }
            engine::reportStartup("screenshot");
        }
        SDL_GL_SwapWindow(window);
        if (f == 0) engine::reportStartup("swap");
    }
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
