// The start-up and memory floor of the window benchmarks: an SDL2 program that opens a window
// with the game's GL settings (OpenGL ES 3.0, 24-bit depth, double-buffered, vsync off),
// clears it and swaps, and nothing else. It reports its first swap and its screenshot the
// way the game does (see window_startup.cpp), so both are timed alike.
//
// With --program it also builds one trivial GL program and covers the screen with it every
// frame: the least any program that draws pays for its first shader on a software
// rasteriser (the shader compiler's and the JIT's start-up, their code and memory).
//
// With --audio it opens the sound device the game opens (SDL's default driver and device, the
// game's format and buffer) the way the game does: on a thread started after the first swap,
// reporting "audio" once opening is over and, as a note, which driver answered.
//
//   clear_and_swap [--width PX] [--height PX] [--frames N] [--screenshot FILE] [--program]
//                  [--audio]
#include <GLES3/gl3.h>
#include <SDL.h>
#include <SDL_opengles2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/app/sdl/ScreenshotWriter.h"
#include "platform/app/sdl/StartupReport.h"

namespace {

void silence(void*, Uint8* stream, int bytes) {
    SDL_memset(stream, 0, static_cast<size_t>(bytes));
}

/// Opens and keeps the default device as the game's SdlAudioBackend::open does; 0 when none.
SDL_AudioDeviceID openAudio() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        engine::reportStartup("audio-driver none");
        return 0;
    }
    SDL_AudioSpec want{};
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 512;
    want.callback = &silence;
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    const std::string note =
        std::string("audio-driver ") + SDL_GetCurrentAudioDriver() + (device ? "" : ", no device");
    if (device == 0)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    else
        SDL_PauseAudioDevice(device, 0);
    engine::reportStartup(note.c_str());
    return device;
}

}  // namespace

int main(int argc, char** argv) {
    engine::reportStartup("start");
    int width = 540, height = 960, frames = 1;
    std::string screenshot;
    bool program = false, audio = false;
    for (int i = 1; i < argc; i += 2) {
        if (!std::strcmp(argv[i], "--program") || !std::strcmp(argv[i], "--audio")) {
            (argv[i][2] == 'p' ? program : audio) = true;
            --i;  // takes no value
            continue;
        }
        if (i + 1 == argc) {
            std::fprintf(stderr, "clear_and_swap: %s needs a value\n", argv[i]);
            return 2;
        }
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
    GLuint prog = 0, vao = 0;
    SDL_AudioDeviceID audioDevice = 0;
    std::thread audioOpener;
    if (program) {
        const char* vs =
            "#version 300 es\n"
            "void main() {\n"
            "  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));\n"
            "  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);\n"
            "}\n";
        const char* fs =
            "#version 300 es\n"
            "precision mediump float;\n"
            "out vec4 color;\n"
            "void main() { color = vec4(gl_FragCoord.xy / 2048.0, 0.3, 1.0); }\n";
        prog = glCreateProgram();
        for (auto [type, src] :
             {std::pair{GL_VERTEX_SHADER, vs}, std::pair{GL_FRAGMENT_SHADER, fs}}) {
            const GLuint s = glCreateShader(type);
            glShaderSource(s, 1, &src, nullptr);
            glCompileShader(s);
            glAttachShader(prog, s);
            glDeleteShader(s);
        }
        glLinkProgram(prog);
        GLint linked = 0;
        glGetProgramiv(prog, GL_LINK_STATUS, &linked);
        if (!linked) {
            std::fprintf(stderr, "clear_and_swap: the program does not link\n");
            return 3;
        }
        glGenVertexArrays(1, &vao);
    }
    for (int f = 0; f < frames; ++f) {
        SDL_Event ev;
        while (SDL_PollEvent(&ev)) {
        }
        glViewport(0, 0, w, h);
        glClearColor(0.1f, 0.05f, 0.2f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        if (program) {
            glUseProgram(prog);
            glBindVertexArray(vao);
            glDrawArrays(GL_TRIANGLES, 0, 3);
        }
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
        if (f == 0) {
            engine::reportStartup("swap");
            if (audio)
                audioOpener = std::thread([&audioDevice] {
                    audioDevice = openAudio();
                    engine::reportStartup("audio");
                });
        }
    }
    if (audioOpener.joinable()) audioOpener.join();
    if (audioDevice) {
        SDL_CloseAudioDevice(audioDevice);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
