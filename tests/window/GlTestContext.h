#pragma once
// A hidden window with a GL context for the window tests that draw: GLES 3.0 where the
// driver offers it, else desktop GL 3.3 core (the renderer speaks both).

#include <SDL.h>

namespace windowtest {

struct GlTestContext {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool desktop = false;  ///< desktop GL, not GLES

    /// Initialises SDL's video and opens the window; `context` stays null where there is no
    /// display (SDL_GetError says why).
    void open(const char* title, int width, int height) {
        if (SDL_Init(SDL_INIT_VIDEO) != 0) return;
        for (bool es : {true, false}) {
            SDL_GL_ResetAttributes();
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                                es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
            SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
            window = SDL_CreateWindow(title, 0, 0, width, height, SDL_WINDOW_OPENGL);
            if (!window) continue;
            context = SDL_GL_CreateContext(window);
            if (context) {
                desktop = !es;
                return;
            }
            SDL_DestroyWindow(window);
            window = nullptr;
        }
    }

    void close() {
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        context = nullptr;
        window = nullptr;
        SDL_Quit();
    }
};

}  // namespace windowtest
