#pragma once
/// Assets loaded by path through an AssetReader: materials ("<path>.mat", a small text format),
/// sprites ("<path>.png") and sound clips ("<path>.wav"). Loaded once and cached; the store
/// owns them for its whole life and hands out stable pointers. A sprite's PNG is read whole
/// here and kept (the renderer decodes it from memory, so drawing never reads a file); a clip
/// is only timed (its WAVE headers), and the sound backend reads its bytes through the same
/// reader by `AudioClip::file`.
///
/// Asset paths are relative to the root and use '/', e.g. "Materials/Balls/Left/left_2"; the
/// extension is added by the store. An absolute path, an empty path, a backslash, a NUL byte
/// or any ".." component is refused (nullptr, recorded as missing), so no asset path reads
/// outside the root. Failed look-ups are cached too: each path touches the disk once.
///
/// The ".mat" format, one setting per line, every setting optional, each key at most once:
///
///     # comment (from '#' to the end of a line; blank lines are ignored)
///     shader    lit | neon | unlit       # default lit
///     color     r g b a                  # 0..1 each, default 1 1 1 1
///     emission  r g b                    # >= 0 each (may exceed 1 for glow), default 0 0 0
///     shininess f                        # >= 0, default 32
///     texture   Sprites/Some/sprite      # a sprite asset path (no extension), default none
///
/// Tokens are separated by spaces or tabs; numbers are plain decimals ("0.5", "1", "2e-1").
/// An unknown key, a wrong number of values, a bad or out-of-range number, a duplicate key or
/// an unsafe texture path is an error reported as "line N: ...".

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/assets/AssetReader.h"
#include "platform/core/Types.h"

namespace engine {

enum class ShaderKind { Lit, Neon, Unlit };

struct Material {
    std::string path;
    ShaderKind shader = ShaderKind::Lit;
    ColorF color{1, 1, 1, 1};
    ColorF emission{0, 0, 0, 1};  ///< added light; the glow of neon materials
    float shininess = 32.0f;
    std::string texture;  ///< optional sprite path drawn on the surface
};

struct Sprite {
    std::string path;
    std::string file;  ///< the reader's name for it, e.g. "Sprites/UI/button.png"
    int width = 0;     ///< pixels
    int height = 0;    ///< pixels
    float pixelsPerUnit = 100.0f;
    /// The PNG file's bytes, read when the sprite is loaded; shared so that a decoder on
    /// another thread can hold them.
    std::shared_ptr<const std::vector<uint8_t>> png;
    /// Size at scale 1 in world units.
    Vec2 worldSize() const { return {width / pixelsPerUnit, height / pixelsPerUnit}; }
};

/// A sound clip, timed from its headers; the sound backend reads its bytes by `file`.
struct AudioClip {
    std::string path;  ///< asset path, e.g. "Audio/fall"
    std::string file;  ///< the asset reader's name for it, e.g. "Audio/fall.wav"
    float seconds = 0.0f;
};

class AssetStore {
public:
    /// Plain files under `root`; an empty root makes a store that has no assets.
    explicit AssetStore(std::string root = {});
    /// Assets through `reader` (null: no assets).
    explicit AssetStore(std::shared_ptr<const AssetReader> reader);

    /// The asset folder, for messages; empty when the store has none (or the platform
    /// resolves names itself).
    std::string root() const { return reader_ ? reader_->root() : std::string(); }
    /// What the store reads through; null when it has no assets.
    const std::shared_ptr<const AssetReader>& reader() const { return reader_; }
    /// nullptr when there is no such asset (or it does not parse).
    const Material* material(const std::string& path);
    const Sprite* sprite(const std::string& path);
    const AudioClip* clip(const std::string& path);
    /// A music track ("<path>.ogg", Ogg Vorbis), streamed rather than decoded up front.
    const AudioClip* music(const std::string& path);

    /// Paths asked for that were not found, in the order first asked (for start-up errors).
    const std::vector<std::string>& missing() const { return missing_; }
    /// Why each path in `missing()` failed ("no such file", "line 3: unknown key 'x'", ...).
    const std::map<std::string, std::string>& problems() const { return problems_; }

    /// Parses the text of a ".mat" file; returns false with `error` set on a bad line.
    /// `out` is left untouched on failure; on success every field but `path` is replaced.
    static bool parseMaterial(const std::string& text, Material& out, std::string& error);
    /// True for a relative path with no ".." component (see above).
    static bool isSafeAssetPath(const std::string& path);
    /// The largest sprite file the store reads.
    static constexpr size_t kMaxSpriteBytes = 16u << 20;
    /// Bytes a PNG's size needs: the signature and the IHDR chunk.
    static constexpr size_t kPngHeaderBytes = 33;
    /// Width and height from a PNG's IHDR chunk (the first kPngHeaderBytes are enough).
    /// `what` names the file in `error`.
    static bool readPngSize(const std::vector<uint8_t>& bytes, const std::string& what, int& width,
                            int& height, std::string& error);
    /// Duration of a RIFF/WAVE file from its "fmt " and "data" chunk headers.
    static bool readWavSeconds(const std::vector<uint8_t>& bytes, const std::string& what,
                               float& seconds, std::string& error);
    /// Duration of an Ogg Vorbis file of one or two channels, through the decoder the mixer
    /// plays it with (its last page's sample position over its sample rate).
    static bool readOggSeconds(const std::vector<uint8_t>& bytes, const std::string& what,
                               float& seconds, std::string& error);

private:
    template <class T, class Read>
    const T* load(std::map<std::string, std::unique_ptr<T>>& cache, const std::string& path,
                  const char* ext, Read read);
    void noteMissing(const std::string& path, const std::string& why);

    std::shared_ptr<const AssetReader> reader_;
    std::map<std::string, std::unique_ptr<Material>> materials_;
    std::map<std::string, std::unique_ptr<Sprite>> sprites_;
    std::map<std::string, std::unique_ptr<AudioClip>> clips_;
    std::map<std::string, std::unique_ptr<AudioClip>> music_;
    std::vector<std::string> missing_;
    std::map<std::string, std::string> problems_;
};

}  // namespace engine
