/*
 * Checks the asset store from its parsers up to its look-ups. The parsers for material text, PNG
 * headers and WAV files are called directly on text or bytes, many of them from tables of good and
 * bad input. The look-up tests write files into a temporary root, build an AssetStore on it and
 * ask for assets by path without extension. A found asset is cached and keeps its address; a
 * failed one gives null and is recorded in missing and problems. Files mostly have to exist before
 * the first request, since the answer is remembered.
 */
#include "platform/assets/AssetStore.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/io/PngEncoder.h"

namespace fs = std::filesystem;
using engine::AssetStore;
using engine::ColorF;
using engine::Material;
using engine::ShaderKind;

namespace {

// Makes the parent folders first, because an ofstream does not create them, and replaces any
// earlier content.
void writeFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A file that cannot be opened reads as an empty string, without an error.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// The PNG size of a file's first bytes, as the store reads them.
bool readPngSize(const fs::path& file, int& w, int& h, std::string& error) {
    // A file shorter than the header length is passed on at its own length, so the parser has to
    // cope with short input.
    const std::string bytes = readFile(file).substr(0, AssetStore::kPngHeaderBytes);
    return AssetStore::readPngSize(std::vector<uint8_t>(bytes.begin(), bytes.end()), file.string(),
                                   w, h, error);
}

void writePng(const fs::path& path, int w, int h) {
    fs::create_directories(path.parent_path());
    std::string png, error;
    // One RGBA pixel takes four bytes, all set to 200 here. The cast makes the product a size_t
    // before it can overflow an int.
    ASSERT_TRUE(engine::encodePng(w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 4, 200),
                                  {}, png, error))
        << error;
    writeFile(path, png);
}

// Low byte first, as RIFF files need: 0x1234 becomes 34 12. The shifts give this order on a
// machine of either byte order.
void put16(std::string& s, uint16_t v) {
    s += static_cast<char>(v & 0xff);
    s += static_cast<char>(v >> 8);
}
void put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xff);
}
// Builds one RIFF chunk. The id must have four characters, so "fmt" carries a trailing space. The
// default for declared is a marker for "use the real body size"; another value lets a test write a
// header that does not match its body.
std::string chunk(const char* id, const std::string& body, uint32_t declared = 0xffffffffu) {
    std::string c(id, 4);
    put32(c, declared == 0xffffffffu ? static_cast<uint32_t>(body.size()) : declared);
    c += body;
    // Chunks start on even offsets, so an odd body gets one padding byte that the size does not
    // count: a body of 7 bytes declares 7 and takes 8.
    if (body.size() & 1) c += '\0';
    return c;
}
// Builds the 16 basic bytes of a format chunk. The byte rate and the frame size are worked out
// from the other values: mono 16-bit at 44,100 Hz gives 88,200 bytes a second and 2 bytes a frame.
std::string fmtBody(uint16_t format, uint16_t channels, uint32_t rate, uint16_t bits) {
    std::string f;
    put16(f, format);
    put16(f, channels);
    put32(f, rate);
    put32(f, rate * channels * bits / 8);
    put16(f, static_cast<uint16_t>(channels * bits / 8));
    put16(f, bits);
    return f;
}
std::string riff(const std::string& chunks) {
    std::string s = "RIFF";
    // The RIFF size covers the four letters "WAVE" and the chunks, but not the first eight bytes
    // of the file.
    put32(s, static_cast<uint32_t>(4 + chunks.size()));
    return s + "WAVE" + chunks;
}
// A PCM WAV of `frames` frames.
std::string pcmWav(uint16_t channels, uint32_t rate, uint16_t bits, uint32_t frames) {
    // The samples are all zero, since only their number matters for the duration. For example,
    // 22,050 mono 16-bit frames take 44,100 bytes.
    std::string data(static_cast<size_t>(frames) * channels * bits / 8, '\0');
    return riff(chunk("fmt ", fmtBody(1, channels, rate, bits)) + chunk("data", data));
}

// Gives each test a temporary folder with the asset root one level below it, so a test can also
// place files outside the root but still inside what is cleaned up.
class AssetStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "duohop-assets-XXXXXX").string();
        // mkdtemp creates the folder and writes its unique name over the X characters, so it needs
        // the string's own writable buffer.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        base_ = tmpl;
        root_ = base_ / "root";
        fs::create_directories(root_);
    }
    void TearDown() override {
        std::error_code ec;
        // The overload with an error code does not throw when the removal fails, so cleaning up
        // cannot break a test that has otherwise finished.
        fs::remove_all(base_, ec);
    }
    fs::path base_, root_;
};

// --- .mat parsing -----------------------------------------------------------------------

TEST(MaterialParse, EmptyTextGivesDefaults) {
    Material m;
    m.path = "Materials/x";
    // Old text is put in so the test can see that a successful parse clears the error.
    std::string error = "stale";
    ASSERT_TRUE(AssetStore::parseMaterial("", m, error));
    EXPECT_EQ(error, "");
    EXPECT_EQ(m.path, "Materials/x");  // kept
    EXPECT_EQ(m.shader, ShaderKind::Lit);
    EXPECT_EQ(m.color, (ColorF{1, 1, 1, 1}));
    EXPECT_EQ(m.emission, (ColorF{0, 0, 0, 1}));
    EXPECT_FLOAT_EQ(m.shininess, 32.0f);
    EXPECT_EQ(m.texture, "");
}

// Covers comments on their own line and after a value, blank lines, tabs, a CRLF ending, leading
// spaces and a last line without a newline.
TEST(MaterialParse, FullMaterialWithCommentsAndSpacing) {
    const std::string text =
        "# the left ball, second level\n"
        "\n"
        "shader neon   # glows\n"
        "  color\t0.25 0.5 1 0.75\r\n"
        "emission 0.1 2.5 0\n"
        "shininess 8\n"
        "texture Sprites/Balls/left_2\n"
        "   # trailing comment line";
    Material m;
    std::string error;
    ASSERT_TRUE(AssetStore::parseMaterial(text, m, error)) << error;
    EXPECT_EQ(m.shader, ShaderKind::Neon);
    EXPECT_EQ(m.color, (ColorF{0.25f, 0.5f, 1.0f, 0.75f}));
    // Emission takes three numbers, its alpha stays 1, and a value above 1 such as 2.5 is
    // accepted, unlike in color.
    EXPECT_EQ(m.emission, (ColorF{0.1f, 2.5f, 0.0f, 1.0f}));
    EXPECT_FLOAT_EQ(m.shininess, 8.0f);
    EXPECT_EQ(m.texture, "Sprites/Balls/left_2");
}

// One line of material text and the three values looked at afterwards. A value the line does not
// set is expected at its default: lit, red 1, shininess 32.
struct GoodLine {
    const char* text;
    ShaderKind shader;
    float red;
    float shininess;
};

// GoogleTest finds this through the argument's namespace, so it has to stay beside the struct. It
// makes failures show the text instead of raw bytes.
void PrintTo(const GoodLine& g, std::ostream* os) {
    *os << ::testing::PrintToString(g.text);
}

class MaterialGoodLines : public ::testing::TestWithParam<GoodLine> {};

TEST_P(MaterialGoodLines, Parse) {
    Material m;
    std::string error;
    ASSERT_TRUE(AssetStore::parseMaterial(GetParam().text, m, error)) << GetParam().text << error;
    EXPECT_EQ(m.shader, GetParam().shader);
    EXPECT_FLOAT_EQ(m.color.r, GetParam().red);
    EXPECT_FLOAT_EQ(m.shininess, GetParam().shininess);
}

// The rows also fix the accepted number forms (.5, 1., 1e-1, +1) and show that a comment may
// follow a value without a space.
INSTANTIATE_TEST_SUITE_P(
    Table, MaterialGoodLines,
    ::testing::Values(GoodLine{"shader lit", ShaderKind::Lit, 1, 32},
                      GoodLine{"shader neon", ShaderKind::Neon, 1, 32},
                      GoodLine{"shader unlit", ShaderKind::Unlit, 1, 32},
                      GoodLine{"color 0 0 0 0", ShaderKind::Lit, 0, 32},
                      GoodLine{"color .5 1. 1e-1 +1", ShaderKind::Lit, 0.5f, 32},
                      GoodLine{"shininess 0", ShaderKind::Lit, 1, 0},
                      GoodLine{"shininess 128.5", ShaderKind::Lit, 1, 128.5f},
                      GoodLine{"shininess 2e2", ShaderKind::Lit, 1, 200},
                      GoodLine{"#shader neon", ShaderKind::Lit, 1, 32},
                      GoodLine{"shader unlit#comment", ShaderKind::Unlit, 1, 32},
                      GoodLine{"\n\n\t\n", ShaderKind::Lit, 1, 32}));

struct BadLine {
    const char* text;
    const char* error;  // expected prefix of the error
};

void PrintTo(const BadLine& b, std::ostream* os) {
    *os << ::testing::PrintToString(b.text);
}

class MaterialBadLines : public ::testing::TestWithParam<BadLine> {};

TEST_P(MaterialBadLines, Fail) {
    Material m;
    m.path = "keep";
    // Differs from the default of 32, so a parser that reset the material before failing would be
    // caught as well as one that stored half a result.
    m.shininess = 5;
    std::string error;
    EXPECT_FALSE(AssetStore::parseMaterial(GetParam().text, m, error)) << GetParam().text;
    // Compares the start of the message only, so the wording after the prefix may change freely.
    EXPECT_EQ(error.rfind(GetParam().error, 0), 0u)
        << "text: " << GetParam().text << "\nerror: " << error;
    EXPECT_FLOAT_EQ(m.shininess, 5);  // untouched on failure
    EXPECT_EQ(m.path, "keep");
}

INSTANTIATE_TEST_SUITE_P(
    Table, MaterialBadLines,
    ::testing::Values(BadLine{"colour 1 1 1 1", "line 1: unknown key 'colour'"},
                      BadLine{"Shader lit", "line 1: unknown key 'Shader'"},
                      BadLine{"# ok\nshader lit\nspecular 3", "line 3: unknown key 'specular'"},
                      BadLine{"shader phong", "line 1: unknown shader 'phong'"},
                      BadLine{"shader", "line 1: shader needs"},
                      BadLine{"shader lit neon", "line 1: shader needs"},
                      BadLine{"color 1 1 1", "line 1: color needs 4 values"},
                      BadLine{"color 1 1 1 1 1", "line 1: color needs 4 values"},
                      BadLine{"color 1 x 1 1", "line 1: color: bad number 'x'"},
                      BadLine{"color 1 1,0 1 1", "line 1: color: bad number '1,0'"},
                      BadLine{"color 1 nan 1 1", "line 1: color: bad number 'nan'"},
                      BadLine{"color 1 1 1 1.5", "line 1: color: 1.5 is not within 0..1"},
                      BadLine{"color -0.1 1 1 1", "line 1: color: -0.1 is not within 0..1"},
                      BadLine{"\n\nemission 1 1", "line 3: emission needs 3 values"},
                      BadLine{"emission 1 -1 0", "line 1: emission: -1 is negative"},
                      BadLine{"emission 1 inf 0", "line 1: emission: bad number 'inf'"},
                      BadLine{"shininess", "line 1: shininess needs 1 value"},
                      BadLine{"shininess 1 2", "line 1: shininess needs 1 value"},
                      BadLine{"shininess 3x", "line 1: shininess: bad number '3x'"},
                      BadLine{"shininess -1", "line 1: shininess: -1 is negative"},
                      BadLine{"shininess 1e40", "line 1: shininess: bad number '1e40'"},
                      BadLine{"texture", "line 1: texture needs one sprite path"},
                      BadLine{"texture a b", "line 1: texture needs one sprite path"},
                      BadLine{"texture ../outside", "line 1: texture: unsafe path"},
                      BadLine{"texture /abs/path", "line 1: texture: unsafe path"},
                      BadLine{"shader lit\r\nshader neon", "line 2: duplicate key 'shader'"},
                      BadLine{"shininess 4 # fine\ncolor 1 1 1 1\n\n  bogus",
                              "line 4: unknown key 'bogus'"}));

// --- asset look-ups ---------------------------------------------------------------------

TEST_F(AssetStoreTest, LoadsAndCachesAMaterial) {
    // The material is found under its path without the extension; the store adds .mat itself.
    writeFile(root_ / "Materials/Balls/Left/left_2.mat",
              "shader neon\ncolor 1 0 0 1\nemission 1 0.2 0.2\n");
    AssetStore store(root_.string());
    EXPECT_EQ(store.root(), root_.string());
    const Material* m = store.material("Materials/Balls/Left/left_2");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->path, "Materials/Balls/Left/left_2");
    EXPECT_EQ(m->shader, ShaderKind::Neon);
    EXPECT_EQ(m->color, (ColorF{1, 0, 0, 1}));
    EXPECT_EQ(m->emission, (ColorF{1, 0.2f, 0.2f, 1}));

    // Cached: the same object, even after the file changes or goes away.
    fs::remove(root_ / "Materials/Balls/Left/left_2.mat");
    // Comparing the pointer shows that this is the cached object and not an equal one parsed
    // again.
    EXPECT_EQ(store.material("Materials/Balls/Left/left_2"), m);
    // Other loads do not move it.
    writeFile(root_ / "Materials/other.mat", "shader unlit");
    // Fifty failed look-ups make the store's records grow, and callers keep raw pointers, so
    // growth must not move a material already handed out.
    for (int i = 0; i < 50; ++i) store.material("Materials/missing" + std::to_string(i));
    EXPECT_NE(store.material("Materials/other"), nullptr);
    EXPECT_EQ(store.material("Materials/Balls/Left/left_2"), m);
    EXPECT_EQ(m->shader, ShaderKind::Neon);
}

TEST_F(AssetStoreTest, MeasuresASpritePng) {
    writePng(root_ / "Sprites/UI/button.png", 37, 12);
    AssetStore store(root_.string());
    const engine::Sprite* s = store.sprite("Sprites/UI/button");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->path, "Sprites/UI/button");
    EXPECT_EQ(s->file, "Sprites/UI/button.png");  // the reader's name for it
    EXPECT_EQ(s->width, 37);
    EXPECT_EQ(s->height, 12);
    // A hundred pixels make one world unit, so 37 by 12 pixels become 0.37 by 0.12.
    EXPECT_FLOAT_EQ(s->worldSize().x, 0.37f);
    EXPECT_FLOAT_EQ(s->worldSize().y, 0.12f);
    // The whole file is kept: the renderer decodes it without reading again.
    ASSERT_NE(s->png, nullptr);
    const std::string file = readFile(root_ / "Sprites/UI/button.png");
    // The bytes must match the file exactly, not just the header that the size was read from.
    EXPECT_EQ(std::string(s->png->begin(), s->png->end()), file);
    EXPECT_EQ(store.sprite("Sprites/UI/button"), s);
    EXPECT_TRUE(store.missing().empty());
}

TEST_F(AssetStoreTest, PngSizeReadsOnlyTheHeader) {
    writePng(base_ / "wide.png", 1000, 1);
    int w = 0, h = 0;
    std::string error;
    ASSERT_TRUE(readPngSize(base_ / "wide.png", w, h, error)) << error;
    EXPECT_EQ(w, 1000);
    EXPECT_EQ(h, 1);

    // The first 33 bytes are all it needs.
    std::string head = readFile(base_ / "wide.png").substr(0, 33);
    writeFile(base_ / "head.png", head);
    ASSERT_TRUE(readPngSize(base_ / "head.png", w, h, error)) << error;
    EXPECT_EQ(w, 1000);

    // Twenty bytes end right after the width, before the height.
    writeFile(base_ / "short.png", head.substr(0, 20));
    EXPECT_FALSE(readPngSize(base_ / "short.png", w, h, error));
    std::string badCrc = head;
    // The width occupies bytes 16 to 19, high byte first, so this flip turns 1000 into 66,536. The
    // stored checksum then no longer fits, and the header is refused instead of giving a wrong
    // size.
    badCrc[17] ^= 1;  // width changed, checksum not
    writeFile(base_ / "crc.png", badCrc);
    EXPECT_FALSE(readPngSize(base_ / "crc.png", w, h, error));
    EXPECT_NE(error.find("checksum"), std::string::npos) << error;
    // With 64 bytes the length is sufficient, so the signature is what gets this text refused.
    writeFile(base_ / "text.png", std::string(64, 'P'));
    EXPECT_FALSE(readPngSize(base_ / "text.png", w, h, error));
    EXPECT_NE(error.find("not a PNG"), std::string::npos) << error;
}

TEST_F(AssetStoreTest, ReadsAClipDuration) {
    // 22,050 frames at 44,100 a second last half a second.
    writeFile(root_ / "Audio/fall.wav", pcmWav(1, 44100, 16, 22050));
    AssetStore store(root_.string());
    const engine::AudioClip* c = store.clip("Audio/fall");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->path, "Audio/fall");
    EXPECT_EQ(c->file, "Audio/fall.wav");
    EXPECT_FLOAT_EQ(c->seconds, 0.5f);
    EXPECT_EQ(store.clip("Audio/fall"), c);
}

// One WAV file built in memory and its expected duration. The name becomes part of the test's
// name, so it may hold only letters and digits here.
struct WavCase {
    const char* name;
    std::string bytes;
    float seconds;  // < 0: must fail
};

void PrintTo(const WavCase& w, std::ostream* os) {
    *os << w.name;
}

// Takes the temporary folder from the fixture and adds the parameter through the interface class,
// because TestWithParam would bring in a second Test base.
class WavDuration : public AssetStoreTest, public ::testing::WithParamInterface<WavCase> {};

TEST_P(WavDuration, Read) {
    const fs::path f = base_ / "clip.wav";
    writeFile(f, GetParam().bytes);
    // Starts below zero so the empty clip, which lasts 0 seconds, passes only if the reader really
    // stores a result.
    float seconds = -1;
    std::string error;
    const std::string bytes = readFile(f);
    bool ok = AssetStore::readWavSeconds(std::vector<uint8_t>(bytes.begin(), bytes.end()),
                                         f.string(), seconds, error);
    if (GetParam().seconds < 0) {
        EXPECT_FALSE(ok) << GetParam().name;
        // A refused file must also come with a reason.
        EXPECT_FALSE(error.empty());
    } else {
        ASSERT_TRUE(ok) << GetParam().name << ": " << error;
        EXPECT_NEAR(seconds, GetParam().seconds, 1e-6) << GetParam().name;
    }
}

std::vector<WavCase> wavCases() {
    // The extensible format adds 24 bytes to the basic 16: a two-byte size field and the 22 bytes
    // it announces. Stereo 24-bit at 48,000 Hz makes 288,000 bytes a second, the size of the data
    // chunk used below.
    std::string extensible = fmtBody(0xfffe, 2, 48000, 24);
    put16(extensible, 22);                  // cbSize
    put16(extensible, 24);                  // valid bits
    put32(extensible, 3);                   // channel mask
    put16(extensible, 1);                   // sub-format: PCM ...
    extensible += std::string(14, '\x01');  // ... rest of the GUID
    // The data chunk declares 16,000 bytes but holds 4,000. At 8,000 bytes a second the expected
    // result is 0.5 s, so the bytes present count, not the 2 s declared.
    std::string truncated =
        riff(chunk("fmt ", fmtBody(1, 1, 8000, 8)) + chunk("data", std::string(4000, '\0'), 16000));
    // The chunk order must not matter: with data first, 300 bytes at 100 a second still give 3 s.
    // The seven-byte LIST body checks that the padding byte is skipped, as the chunks after it
    // would otherwise be misread. A rate of 0 has to be refused, since no duration can be divided
    // out of it.
    return {
        {"Mono16", pcmWav(1, 44100, 16, 44100), 1.0f},
        {"Stereo8", pcmWav(2, 8000, 8, 2000), 0.25f},
        {"Empty", pcmWav(1, 22050, 16, 0), 0.0f},
        {"ListChunkFirstOddSize",
         riff(chunk("LIST", "INFOabc") + chunk("fmt ", fmtBody(1, 1, 1000, 16)) +
              chunk("data", std::string(500, '\0'))),
         0.25f},
        {"DataBeforeFmt",
         riff(chunk("data", std::string(300, '\0')) + chunk("fmt ", fmtBody(1, 1, 100, 8))), 3.0f},
        {"Float32",
         riff(chunk("fmt ", fmtBody(3, 1, 1000, 32)) + chunk("data", std::string(2000, 0))), 0.5f},
        {"Extensible24", riff(chunk("fmt ", extensible) + chunk("data", std::string(288000, 0))),
         1.0f},
        {"TruncatedData", truncated, 0.5f},
        {"NotRiff", std::string("RIFX") + std::string(40, '\0'), -1},
        {"NotWave", riff("").replace(8, 4, "AVI "), -1},
        {"NoFmt", riff(chunk("data", std::string(10, 0))), -1},
        {"NoData", riff(chunk("fmt ", fmtBody(1, 1, 100, 8))), -1},
        {"ShortFmt", riff(chunk("fmt ", std::string(8, '\0')) + chunk("data", "")), -1},
        {"ZeroRate", riff(chunk("fmt ", fmtBody(2, 1, 0, 8)) + chunk("data", "ab")), -1},
        {"TooShort", "RIFF", -1},
    };
}

INSTANTIATE_TEST_SUITE_P(Table, WavDuration, ::testing::ValuesIn(wavCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AssetStoreTest, MissingAssetsAreRecordedOnceInOrder) {
    writeFile(root_ / "Materials/broken.mat", "shader lit\ncolor 2 0 0 1\n");
    // At 35 characters the text is longer than a PNG header, so it fails by content and not by
    // length.
    writeFile(root_ / "Sprites/fake.png", "not a png at all, just text........");
    writeFile(root_ / "Audio/fake.wav", "nope");
    // A folder with a material's file name must be treated as missing, not opened.
    fs::create_directories(root_ / "Materials/dir.mat");
    AssetStore store(root_.string());

    EXPECT_EQ(store.material("Materials/none"), nullptr);
    EXPECT_EQ(store.sprite("Sprites/none"), nullptr);
    EXPECT_EQ(store.material("Materials/none"), nullptr);  // asked again: not recorded again
    EXPECT_EQ(store.clip("Audio/none"), nullptr);
    EXPECT_EQ(store.material("Materials/broken"), nullptr);
    EXPECT_EQ(store.sprite("Sprites/fake"), nullptr);
    EXPECT_EQ(store.clip("Audio/fake"), nullptr);
    EXPECT_EQ(store.material("Materials/dir"), nullptr);
    EXPECT_EQ(store.sprite("Sprites/none"), nullptr);
    // A material asked for as a sprite is still missing as a sprite.
    writeFile(root_ / "Materials/real.mat", "shader lit");
    EXPECT_NE(store.material("Materials/real"), nullptr);
    // The same path is looked up per kind: the loaded material does not answer for a sprite, and
    // the failed sprite is recorded under the plain path.
    EXPECT_EQ(store.sprite("Materials/real"), nullptr);

    // The order is that of the first failure, so the repeated requests for the missing material
    // and sprite add nothing.
    EXPECT_EQ(store.missing(),
              (std::vector<std::string>{"Materials/none", "Sprites/none", "Audio/none",
                                        "Materials/broken", "Sprites/fake", "Audio/fake",
                                        "Materials/dir", "Materials/real"}));
    // The reason is kept, with the file and line for a parse error.
    const auto& why = store.problems();
    ASSERT_EQ(why.size(), store.missing().size());
    // The problem text puts the file name before the parser's own message with its line.
    EXPECT_NE(why.at("Materials/broken").find("broken.mat: line 2: color"), std::string::npos)
        << why.at("Materials/broken");
    EXPECT_NE(why.at("Materials/none").find("no such file"), std::string::npos);
}

TEST_F(AssetStoreTest, PathsCannotLeaveTheRoot) {
    // Files that would be found if traversal worked.
    writeFile(base_ / "secret.mat", "shader unlit");
    writeFile(base_ / "secret.wav", pcmWav(1, 100, 8, 100));
    writePng(base_ / "secret.png", 2, 2);
    writeFile(root_ / "Materials/inside.mat", "shader neon");
    const std::string absolute = (base_ / "secret").string();
    // Paths are refused by their form, wherever they would lead: "Materials/.." stays within the
    // root and is still unsafe. A backslash does not hide the dots. The explicit length of 30
    // keeps the zero byte and the text after it, which a plain C string would drop.
    const std::vector<std::string> bad = {
        "../secret",
        "Materials/../../secret",
        "Materials/..",
        "..",
        "./../secret",
        "Materials/../inside/../../secret",
        absolute,
        "/" + std::string("../secret"),
        "..\\secret",
        std::string("Materials/inside\0/../../secret", 30),
        "",
    };
    AssetStore store(root_.string());
    for (const auto& path : bad) {
        EXPECT_FALSE(AssetStore::isSafeAssetPath(path)) << path;
        EXPECT_EQ(store.material(path), nullptr) << path;
        EXPECT_EQ(store.sprite(path), nullptr) << path;
        EXPECT_EQ(store.clip(path), nullptr) << path;
    }
    // Eleven paths asked for as three kinds make 33 failures but 11 entries, in the order of the
    // list; even the empty path is recorded.
    EXPECT_EQ(store.missing(), bad);  // each recorded once
    // ".." inside a name is not a component.
    writeFile(root_ / "Materials/a..b/c...mat", "shader unlit");
    // Two dots count only when they are a whole component, so "a..b" and "c.." are ordinary names.
    EXPECT_TRUE(AssetStore::isSafeAssetPath("Materials/a..b/c.."));
    EXPECT_NE(store.material("Materials/a..b/c.."), nullptr);
    EXPECT_NE(store.material("Materials/inside"), nullptr);
}

TEST_F(AssetStoreTest, EmptyRootHasNoAssets) {
    // A store built without a root still answers with null and still records what was asked for.
    AssetStore store;
    EXPECT_EQ(store.root(), "");
    EXPECT_EQ(store.material("Materials/a"), nullptr);
    EXPECT_EQ(store.sprite("Sprites/a"), nullptr);
    EXPECT_EQ(store.clip("Audio/a"), nullptr);
    EXPECT_EQ(store.missing(), (std::vector<std::string>{"Materials/a", "Sprites/a", "Audio/a"}));
}

}  // namespace

TEST_F(AssetStoreTest, MeasuresTheGeneratedMusic) {
    // Reads the real asset folder, whose path the build supplies as a string macro, so the music
    // file must be there before the test runs.
    AssetStore store(DUOHOP_TEST_ASSETS);
    const engine::AudioClip* m = store.music("Audio/music");
    ASSERT_NE(m, nullptr) << store.problems().begin()->second;
    EXPECT_EQ(m->file, "Audio/music.ogg");
    // The clip keeps the name relative to the root, and the reader turns that into a full path.
    EXPECT_EQ(store.reader()->locate(m->file),
              std::string(DUOHOP_TEST_ASSETS) + "/Audio/music.ogg");
    // Sixteen bars of four beats are 64 beats of 0.6 s each, which makes 38.4 s; the result may be
    // off by one millisecond.
    EXPECT_NEAR(m->seconds, 38.4f, 1e-3f) << "16 bars at 100 beats a minute, not a sample more";
}

// The content decides, not the extension: a WAV file named .ogg is refused, and so is data that
// opens with the Ogg page mark but has no Vorbis stream.
TEST_F(AssetStoreTest, MusicThatIsNotOggVorbisIsRefused) {
    const std::pair<const char*, std::string> cases[] = {
        {"wav", pcmWav(1, 44100, 16, 100)},
        {"empty", ""},
        {"pageWithoutVorbis", "OggS" + std::string(200, '\0')},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        writeFile(root_ / "Audio" / (std::string(name) + ".ogg"), bytes);
        // Each row gets a new store, so the count of one missing asset belongs to that row alone.
        AssetStore store(root_.string());
        EXPECT_EQ(store.music(std::string("Audio/") + name), nullptr);
        EXPECT_EQ(store.missing().size(), 1u);
    }
}
