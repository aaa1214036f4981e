/*
 * Turns script text into a checked, time-ordered event list and plays that list into a running
 * engine. Parsing goes line by line, from words to an event, and stops at the first bad line, so a
 * script with an error yields no events at all. The player walks the list with two independent
 * cursors: beforeFrame injects the inputs due in the coming frame, and afterFrame writes the dumps
 * due once that frame is done. Both must be called around every frame with the same engine. The
 * first failure is kept and stops both cursors for good.
 */
#include "platform/app/Script.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <utility>

#include "platform/core/FromChars.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/engine/Engine.h"
#include "platform/input/Input.h"
#include "platform/input/ScreenSide.h"
#include "platform/io/PrintableText.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/render/LayerOrder.h"
#include "platform/time/FrameClock.h"
#include "platform/time/WallClock.h"
#include "platform/ui/UI.h"

namespace engine {

namespace {

constexpr double kMaxTime = 1.0e7;
/// A script is typed or generated text; anything longer is not one.
constexpr size_t kMaxScriptBytes = 16u << 20;
/// Allowance for the clock's summed frame times when comparing with a script time.
constexpr double kTimeSlack = 1e-6;
/// The player's own taps take ids from here on, cycling, so two taps in one frame differ.
constexpr int kTapFingerBase = kMaxScriptFingerId + 1;
// Ids run from 1000 to 1063 and then start again, so up to 64 taps can be held at once without
// sharing an id.
constexpr int kTapFingerCycle = 64;

// Thrown by the argument checks and caught in parseScript, which adds the line number; it does not
// leave that function.
struct Bad {
    std::string reason;
};

/// Longest part of a script word quoted in a message; the rest is cut with an ellipsis.
constexpr size_t kWordMax = 60;

std::string word(std::string_view text) {
    return inQuotes(text, kWordMax);
}
std::string bare(std::string_view text) {
    return printable(text, kWordMax);
}

// The whole text must be one finite number: trailing characters as in "1.5s", infinities and NaN
// all fail, so callers can compare ranges without a NaN slipping through.
bool parseNumber(std::string_view text, double& out) {
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = fromChars(text.data(), end, out);
    return ec == std::errc() && ptr == end && std::isfinite(out);
}

// Default stream precision gives six significant digits, so 12345.678 reads 12345.7 in a message;
// use it for messages only.
std::string fmt(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

/// Splits a line into words. A word that starts with `"` runs to the closing quote; a `#`
/// that starts a word ends the line. Returns false with `why` set on a bad quote.
bool splitWords(std::string_view line, std::vector<std::string>& words, std::string& why) {
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        // The hash counts only where a word would start: "a#b" stays one word, and a quoted word
        // may begin with one.
        if (i >= line.size() || line[i] == '#') break;
        std::string word;
        if (line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                const char c = line[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                // Only an escaped quote or backslash loses its backslash; before any other
                // character it is kept, so "out\a" is unchanged. A path written as "dir\" escapes
                // its own closing quote and is reported as unclosed.
                if (c == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\')) {
                    word += line[i++];
                    continue;
                }
                word += c;
            }
            if (!closed) {
                why = "a quoted argument has no closing quote";
                return false;
            }
            // A quoted word must be followed by a blank or the line's end, so "a"b is an error
            // rather than one word or two.
            if (i < line.size() && line[i] != ' ' && line[i] != '\t') {
                why = "text right after a closing quote";
                return false;
            }
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t') word += line[i++];
        }
        // An empty pair of quotes still pushes a word, which is why the verbs that take a name or
        // path check for an empty argument themselves.
        words.push_back(std::move(word));
    }
    return true;
}

// The first two words are the time and the verb. There must be at least two, or the unsigned
// subtraction below wraps; parseLine checks that before any verb calls this.
void expectArgs(const std::vector<std::string>& w, size_t n, const char* usage) {
    const size_t got = w.size() - 2;
    if (got != n)
        throw Bad{std::string(w[1]) + " takes " + std::to_string(n) +
                  (n == 1 ? " argument" : " arguments") + " (" + usage + "), got " +
                  std::to_string(got)};
}

int fingerArg(const std::string& text) {
    int id = -1;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, id);
    // Overflow shows up in ec and leftovers such as "5x" in ptr, so neither passes as a shortened
    // id.
    if (text.empty() || ec != std::errc() || ptr != end || id < 0 || id > kMaxScriptFingerId)
        throw Bad{"finger id " + word(text) + " is not a whole number from 0 to " +
                  std::to_string(kMaxScriptFingerId)};
    return id;
}

float fractionArg(const std::string& text, const char* axis) {
    double v = 0.0;
    if (!parseNumber(text, v)) throw Bad{std::string(axis) + " " + word(text) + " is not a number"};
    if (v < 0.0 || v > 1.0)
        throw Bad{std::string(axis) + " " + bare(text) +
                  " is outside 0..1 (a fraction of the screen)"};
    return static_cast<float>(v);
}

/// Parses the words of one non-empty line; `down` holds the fingers down so far.
ScriptEvent parseLine(const std::vector<std::string>& w, double previousTime, std::set<int>& down) {
    // The time is checked before the verb, so a line with both wrong reports its time.
    ScriptEvent e;
    if (!parseNumber(w[0], e.time)) throw Bad{"time " + word(w[0]) + " is not a number of seconds"};
    if (e.time < 0.0) throw Bad{"time " + bare(w[0]) + " is negative"};
    if (e.time > kMaxTime) throw Bad{"time " + bare(w[0]) + " is beyond 1e7 seconds"};
    // Equal times are allowed and keep their file order. The player depends on this ordering: it
    // stops at the first event that is not due yet.
    if (e.time < previousTime)
        throw Bad{"time " + bare(w[0]) + " is earlier than the previous event at " +
                  fmt(previousTime) + " (times must not go backwards)"};
    if (w.size() < 2) throw Bad{"missing verb after the time"};

    const std::string& verb = w[1];
    if (verb == "press") {
        expectArgs(w, 1, "NAME");
        if (w[2].empty()) throw Bad{"press needs an element name"};
        e.verb = ScriptVerb::Press;
        e.text = w[2];
    } else if (verb == "tap3d") {
        expectArgs(w, 1, "NAME");
        if (w[2].empty()) throw Bad{"tap3d needs an object name"};
        e.verb = ScriptVerb::Tap3D;
        e.text = w[2];
    } else if (verb == "tap") {
        expectArgs(w, 1, "left or right");
        if (w[2] != "left" && w[2] != "right")
            throw Bad{"tap side " + word(w[2]) + " is not left or right"};
        e.verb = ScriptVerb::Tap;
        e.rightHalf = w[2] == "right";
    } else if (verb == "touch-down" || verb == "touch-move") {
        expectArgs(w, 3, "ID X Y");
        e.verb = verb == "touch-down" ? ScriptVerb::TouchDown : ScriptVerb::TouchMove;
        e.fingerId = fingerArg(w[2]);
        e.point = {fractionArg(w[3], "X"), fractionArg(w[4], "Y")};
        // Finger state is followed while parsing, so a move without a down, or a second down, is
        // refused before the run starts. The set carries over from line to line.
        const bool isDown = down.count(e.fingerId) > 0;
        if (e.verb == ScriptVerb::TouchDown && isDown)
            throw Bad{"finger " + bare(w[2]) + " is already down"};
        if (e.verb == ScriptVerb::TouchMove && !isDown)
            throw Bad{"finger " + bare(w[2]) + " is not down"};
        // For a move the finger is already in the set, so this changes nothing.
        down.insert(e.fingerId);
    } else if (verb == "touch-up") {
        expectArgs(w, 1, "ID");
        e.verb = ScriptVerb::TouchUp;
        e.fingerId = fingerArg(w[2]);
        // Erase returns 0 when the finger was not down. A finger still down at the end of the
        // script is accepted.
        if (!down.erase(e.fingerId)) throw Bad{"finger " + bare(w[2]) + " is not down"};
    } else if (verb == "key") {
        expectArgs(w, 1, "back, left, right or pause");
        e.verb = ScriptVerb::Key;
        static constexpr std::pair<std::string_view, Key> kKeys[] = {
            {"back", Key::Back}, {"left", Key::Left}, {"right", Key::Right}, {"pause", Key::Pause}};
        const auto* k = std::find_if(std::begin(kKeys), std::end(kKeys),
                                     [&](const auto& entry) { return entry.first == w[2]; });
        if (k == std::end(kKeys))
            throw Bad{"unknown key " + word(w[2]) + " (expected back, left, right or pause)"};
        e.key = k->second;
    } else if (verb == "clock") {
        expectArgs(w, 1, "SECONDS");
        e.verb = ScriptVerb::Clock;
        // Both ends of the range are allowed, and a negative shift sets the clock back.
        if (!parseNumber(w[2], e.seconds) || std::abs(e.seconds) > kMaxClockShift)
            throw Bad{"clock shift " + word(w[2]) +
                      " is not a number of seconds from -1e10 to 1e10"};
    } else if (verb == "dump") {
        expectArgs(w, 1, "FILE");
        if (w[2].empty()) throw Bad{"dump path is empty"};
        e.verb = ScriptVerb::Dump;
        e.text = w[2];
    } else if (verb == "replay") {
        expectArgs(w, 1, "FILE");
        if (w[2].empty()) throw Bad{"replay path is empty"};
        e.verb = ScriptVerb::Replay;
        e.text = w[2];
    } else {
        throw Bad{"unknown verb " + word(verb) +
                  " (expected press, tap3d, tap, touch-down, touch-move, touch-up, key, clock, "
                  "dump or replay)"};
    }
    return e;
}

}  // namespace

std::string ScriptParseResult::message() const {
    if (line <= 0) return printable(script.source) + ": " + reason;
    return printable(script.source) + ":" + std::to_string(line) + ": " + reason;
}

// A text with no events, empty or all comments, parses as a valid script.
ScriptParseResult parseScript(std::string_view text, const std::string& source) {
    ScriptParseResult result;
    result.script.source = source;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // a UTF-8 byte order mark

    std::set<int> down;
    double previous = 0.0;
    int lineNo = 0;
    size_t pos = 0;
    std::vector<std::string> words;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        // For a last line without a newline this lands one past the end, which ends the loop.
        pos = end + 1;
        ++lineNo;
        // Files with CRLF line ends would otherwise carry the carriage return into the last word
        // and make names and numbers fail to match.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        // Clears the events read so far, so a failed result never holds half a script.
        auto fail = [&](std::string why) {
            result.ok = false;
            result.line = lineNo;
            result.reason = std::move(why);
            result.script.events.clear();
            return result;
        };
        // Strings here can carry a NUL byte, which would cut a file path short once it reaches a C
        // interface.
        if (line.find('\0') != std::string_view::npos) return fail("the line contains a NUL byte");
        words.clear();
        std::string why;
        if (!splitWords(line, words, why)) return fail(why);
        if (words.empty()) continue;
        try {
            ScriptEvent e = parseLine(words, previous, down);
            e.line = lineNo;
            // Set only after the line parsed; the next line is compared with this time.
            previous = e.time;
            result.script.events.push_back(std::move(e));
        } catch (const Bad& bad) {
            return fail(bad.reason);
        }
    }
    result.ok = true;
    return result;
}

ScriptParseResult loadScript(const std::string& path) {
    auto unreadable = [&](const std::string& why) {
        ScriptParseResult result;
        result.script.source = path;
        result.reason = "cannot read the script: " + why;
        return result;
    };
    std::error_code ec;
    // On some platforms a folder opens like a file and fails only when read, hence the separate
    // check. With the error code a missing path does not throw; it goes on to the open below,
    // which supplies the reason.
    if (std::filesystem::is_directory(path, ec)) return unreadable("it is a folder");
    std::ifstream in(path, std::ios::binary);
    if (!in) return unreadable(std::strerror(errno));
    // Read one byte past the limit to tell a script that is too long (or /dev/zero) apart.
    std::string text(kMaxScriptBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // Reading a shorter file to its end sets the eof and fail bits, which is the normal case here,
    // so only the bad bit counts as an error.
    if (in.bad()) return unreadable("read error");
    text.resize(static_cast<size_t>(in.gcount()));
    // A file of exactly 16777216 bytes still passes; the one extra byte in the buffer gives away
    // anything longer.
    if (text.size() > kMaxScriptBytes) return unreadable("it is larger than 16 MB");
    return parseScript(text, path);
}

// --- player ---

ScriptPlayer::ScriptPlayer(Script script, double dt, DumpFn dump, ReplayFn replay)
    : script_(std::move(script)), dt_(dt), dump_(std::move(dump)), replay_(std::move(replay)) {
    releaseNext_.reserve(8);
}

void ScriptPlayer::fail(const ScriptEvent& e, const std::string& why) {
    // Only the first failure is kept, since later ones may just follow from it. A non-empty error
    // is also what failed() tests.
    if (error_.empty())
        error_ = printable(script_.source) + ":" + std::to_string(e.line) + ": " + why;
}

// Puts a finger down now and queues its id, which the next beforeFrame lifts, so a tap is held for
// one frame.
void ScriptPlayer::tapAt(Engine& engine, Vec2 screenPos) {
    const int id = kTapFingerBase + tapCounter_;
    tapCounter_ = (tapCounter_ + 1) % kTapFingerCycle;
    engine.input().touchDown(id, screenPos);
    releaseNext_.push_back(id);
}

namespace {

/// Where the main camera shows `obj`'s centre, if it is a collider of a shown 3D layer and
/// lies on the screen.
bool tappableAt(const Engine& engine, const SceneObject& obj, Vec2& screenPos) {
    // All of these can change from frame to frame, so the test is made when the event comes due.
    // screenPos is written only on success.
    const Camera* cam = engine.mainCamera();
    if (!cam || !obj.activeInHierarchy() || !obj.get<Collider>() || !layer3DRootOf(obj))
        return false;
    const Vec3 p = cam->worldToScreenPoint(obj.position());
    const Vec2 screen = engine.screenSize();
    // A point at or behind the camera has no positive depth, yet could still project inside the
    // screen; the negated comparison also turns away NaN.
    if (!(p.z > 0.0f) || p.x < 0.0f || p.y < 0.0f || p.x > screen.x || p.y > screen.y) return false;
    screenPos = {p.x, p.y};
    return true;
}

}  // namespace

void ScriptPlayer::tap3D(Engine& engine, const ScriptEvent& e) {
    Vec2 at;
    // Names need not be unique: the first match in scene order that can be tapped wins, and hidden
    // or off-screen namesakes are passed over.
    for (const auto& owned : engine.scene().objects()) {
        if (owned->name() != e.text || !tappableAt(engine, *owned, at)) continue;
        tapAt(engine, at);
        return;
    }
    std::string visible;
    int shown = 0;
    for (const auto& owned : engine.scene().objects()) {
        if (!tappableAt(engine, *owned, at)) continue;
        // Twelve names are listed at most; a thirteenth tappable object only adds the ellipsis.
        if (shown == 12) {
            visible += ", ...";
            break;
        }
        visible += (shown++ ? ", '" : "'") + owned->name() + "'";
    }
    fail(e, "tap3d " + bare(e.text) + " at " + fmt(e.time) + " s: no visible 3D object named " +
                word(e.text) + " (tappable now: " + (visible.empty() ? "none" : visible) + ")");
}

// Carries out one due event at the current screen size. Failures are not returned but recorded
// through fail, so the caller has to look at failed() afterwards.
void ScriptPlayer::play(Engine& engine, const ScriptEvent& e) {
    const Vec2 screen = engine.screenSize();
    Input& input = engine.input();
    switch (e.verb) {
        case ScriptVerb::Press: {
            const UIElement* found = engine.ui().visibleElement(e.text);
            if (!found) {
                const auto& list = engine.ui().drawList();
                std::string visible;
                int shown = 0;
                for (const UIElement* el : list) {
                    if (!el->raycastTarget || !el->object().activeInHierarchy()) continue;
                    const std::string& name = el->object().name();
                    // Several elements can share a name; the search for the quoted form lists each
                    // name once and does not mistake "Play" for part of "Play Button".
                    if (visible.find("'" + name + "'") != std::string::npos) continue;
                    if (shown == 8) {
                        visible += ", ...";
                        break;
                    }
                    visible += (shown++ ? ", '" : "'") + name + "'";
                }
                fail(e, "press " + bare(e.text) + " at " + fmt(e.time) +
                            " s: no visible UI element named " + word(e.text) +
                            " (clickable now: " + (visible.empty() ? "none" : visible) + ")");
                return;
            }
            tapAt(engine, found->screenRect().center());
            break;
        }
        case ScriptVerb::Tap3D:
            tap3D(engine, e);
            break;
        case ScriptVerb::Tap:
            tapAt(engine, tapPoint(e.rightHalf ? ScreenSide::Right : ScreenSide::Left, screen));
            break;
        case ScriptVerb::TouchDown:
            // Script points are fractions, so one script fits any screen size: 0.5 and 0.25 on
            // 1080 by 1920 become 540 and 480.
            input.touchDown(e.fingerId, e.point * screen);
            break;
        case ScriptVerb::TouchMove:
            input.touchMove(e.fingerId, e.point * screen);
            break;
        case ScriptVerb::TouchUp:
            input.touchUp(e.fingerId);
            break;
        case ScriptVerb::Key:
            input.keyDown(e.key);
            break;
        case ScriptVerb::Clock:
            engine.wallClock().shift(e.seconds);
            break;
        // beforeFrame skips dumps, so this case only completes the switch.
        case ScriptVerb::Dump:
            break;  // written after the frame
        case ScriptVerb::Replay: {
            std::string why;
            // Without a replay function why stays empty, and the message falls back to the general
            // reason.
            if (!replay_ || !replay_(e, why))
                fail(e, "replay " + printable(e.text) + ": " +
                            (why.empty() ? "replays are played by the headless build" : why));
            break;
        }
    }
}

// Injects every input due by the end of the coming frame, in script order. Several events can fall
// in one frame and all go in before it runs.
void ScriptPlayer::beforeFrame(Engine& engine) {
    if (failed()) return;
    // Earlier taps are lifted before new ones go down, so two taps on the same spot in successive
    // frames are separate touches.
    for (int id : releaseNext_) engine.input().touchUp(id);
    releaseNext_.clear();

    // The clock still shows the end of the last frame, so the step is added. At 0.98 s with a step
    // of 0.02 s this gives 1.0, and an event at 1.0 goes into this frame.
    const double frameEnd = clockOffset_ + engine.clock().unscaledTime() + dt_;
    const auto& events = script_.events;
    while (nextInput_ < events.size()) {
        const ScriptEvent& e = events[nextInput_];
        // Dumps are stepped over whatever their time, as they belong to the other cursor and must
        // not hold back inputs.
        if (e.verb != ScriptVerb::Dump) {
            if (e.time > frameEnd + kTimeSlack) break;
            // Another replay is let through even while input is refused, and dumps never reach
            // this test.
            if (!refuseInput_.empty() && e.verb != ScriptVerb::Replay) {
                fail(e, refuseInput_);
                return;
            }
            play(engine, e);
            // A replay takes over from here: the rest comes due on its game.
            if (e.verb == ScriptVerb::Replay) {
                // Step past the event before leaving, or the next frame would start the same
                // replay again. Later events wait even if already due, because time is then
                // measured with the new engine's clock and offset.
                ++nextInput_;
                return;
            }
            if (failed()) return;
        }
        ++nextInput_;
    }
}

void ScriptPlayer::afterFrame(Engine& engine) {
    if (failed()) return;
    // The frame has run, so the clock already includes it and no step is added. In the example of
    // 0.98 s plus 0.02 s, a dump at 1.0 is written now and shows the inputs injected for 1.0.
    const double now = clockOffset_ + engine.clock().unscaledTime();
    const auto& events = script_.events;
    while (nextDump_ < events.size()) {
        const ScriptEvent& e = events[nextDump_];
        if (e.verb == ScriptVerb::Dump) {
            // Stops at the first dump not yet due; inputs are passed over without looking at their
            // time.
            if (e.time > now + kTimeSlack) break;
            std::string why;
            if (!dump_ || !dump_(engine, e.text, why)) {
                // The run stops on a dump that cannot be written, and the cursor stays on it.
                fail(e,
                     "dump " + printable(e.text) + ": " + (why.empty() ? "no dump writer" : why));
                return;
            }
        }
        ++nextDump_;
    }
}

}  // namespace engine
