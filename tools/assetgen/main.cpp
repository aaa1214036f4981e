// Writes every asset the scene asks for by path (materials, sprites, sound clips) into the
// folder given as the only argument. Deterministic: the same build writes the same bytes.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "AssetWriter.h"
#include "Font.h"
#include "Materials.h"
#include "Music.h"
#include "Palette.h"
#include "Sounds.h"
#include "Sprites.h"
#include "TaskList.h"

// Exits with 2 on a wrong argument count, 1 when the folder cannot be created or an error was
// recorded, and 0 otherwise.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: duohop_assetgen OUTPUT_DIR\n");
        return 2;
    }
    std::error_code ec;
    std::filesystem::create_directories(argv[1], ec);
    // Tests the error code, not the return value, which is also false when the folder already
    // exists.
    if (ec) {
        std::fprintf(stderr, "duohop_assetgen: cannot create %s: %s\n", argv[1],
                     ec.message().c_str());
        return 1;
    }
    assetgen::AssetWriter out(argv[1]);
    assetgen::Font font(assetgen::kFontFile);
    // A missing font only warns; the run goes on and can still exit with 0.
    if (!font.loaded())
        std::fprintf(
            stderr,
            "duohop_assetgen: warning: no font at %s; sprites are written without captions\n",
            assetgen::kFontFile);

    assetgen::TaskList jobs;
    // The jobs hold references to out and run later, so it must outlive run().
    jobs.add([&] { assetgen::writeMaterials(out); });
    jobs.add([&] { assetgen::writeSounds(out); });
    jobs.add([&] { assetgen::writeMusic(out); });
    assetgen::writeUiSprites(jobs, out, font);
    assetgen::writeIcons(jobs, out);
    assetgen::writeAppIcon(jobs, out);
    assetgen::writeKitSprites(jobs, out);
    jobs.run();

    // Read only after run() has joined its threads, when no job can still be reporting.
    for (const auto& e : out.errors()) std::fprintf(stderr, "duohop_assetgen: %s\n", e.c_str());
    if (!out.errors().empty()) return 1;
    std::printf("duohop_assetgen: wrote %d assets to %s\n", out.written(), argv[1]);
    return 0;
}
