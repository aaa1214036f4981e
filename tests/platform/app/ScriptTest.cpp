/*
 * Feeds script text and files to the parser and checks the events it yields or the error it
 * reports. A good script becomes a list of timed events that remember their source line; a bad one
 * gives a line, a reason and no events. Some rules span lines, such as times that never go back
 * and fingers that must be down before they move, so several cases need two or three lines to
 * fail. The last tests cover files that cannot be read and how messages quote hostile-looking
 * input.
 */
#include <gtest/gtest.h>

#include "platform/app/Script.h"

using engine::Key;
using engine::parseScript;
using engine::ScriptVerb;

// The text opens with a UTF-8 byte order mark, which has to be dropped for the first line to count
// as a comment. It also mixes LF and CRLF endings, and two events share a time more than once,
// which is allowed because times may stay equal.
TEST(ScriptParser, ReadsEveryVerbAndSkipsCommentsAndBlankLines) {
    const std::string text =
        "\xEF\xBB\xBF# a whole-line comment\n"
        "\n"
        "0 press Play   # trailing comment\r\n"
        "   \t\n"
        "0.5 tap left\n"
        "0.5 tap right\n"
        "1 touch-down 3 0.25 1\n"
        "1.25 touch-move 3 0 0.5\n"
        "1.5 touch-up 3\n"
        "1.5 touch-down 3 1 0\n"  // the finger is free again
        "2 key back\n"
        "2 key pause\n"
        "2e0 dump \"out dir/state #1.json\"\n"
        "3 press \"Play \\\"Now\\\"\"\n"
        "4 dump a#b.json";  // a # inside a word is not a comment; no final newline
    const auto r = parseScript(text, "s.txt");
    ASSERT_TRUE(r.ok) << r.message();
    const auto& ev = r.script.events;
    // Fifteen lines less one comment, one blank and one of only whitespace leave twelve events.
    ASSERT_EQ(ev.size(), 12u);

    EXPECT_EQ(ev[0].verb, ScriptVerb::Press);
    EXPECT_EQ(ev[0].text, "Play");
    // Lines count from 1 and include the skipped ones: a comment and a blank line come before this
    // event.
    EXPECT_EQ(ev[0].line, 3);
    EXPECT_EQ(ev[0].time, 0.0);

    EXPECT_EQ(ev[1].verb, ScriptVerb::Tap);
    EXPECT_FALSE(ev[1].rightHalf);
    EXPECT_TRUE(ev[2].rightHalf);
    EXPECT_EQ(ev[2].line, 6);

    EXPECT_EQ(ev[3].verb, ScriptVerb::TouchDown);
    EXPECT_EQ(ev[3].fingerId, 3);
    // Both corners of the 0..1 range are legal, as are the zeros further down; these values are
    // exact in binary, so comparing with == is sound.
    EXPECT_EQ(ev[3].point, engine::Vec2(0.25f, 1.0f));
    EXPECT_EQ(ev[4].verb, ScriptVerb::TouchMove);
    EXPECT_EQ(ev[4].time, 1.25);
    EXPECT_EQ(ev[4].point, engine::Vec2(0.0f, 0.5f));
    EXPECT_EQ(ev[5].verb, ScriptVerb::TouchUp);
    EXPECT_EQ(ev[6].verb, ScriptVerb::TouchDown);

    EXPECT_EQ(ev[7].verb, ScriptVerb::Key);
    EXPECT_EQ(ev[7].key, Key::Back);
    EXPECT_EQ(ev[8].key, Key::Pause);

    EXPECT_EQ(ev[9].verb, ScriptVerb::Dump);
    EXPECT_EQ(ev[9].text, "out dir/state #1.json");
    // Written as 2e0 in the script, so exponent notation is accepted for times.
    EXPECT_EQ(ev[9].time, 2.0);
    // Inside quotes a backslash before a quote gives a plain quote, and the spaces stay part of
    // the one argument.
    EXPECT_EQ(ev[10].text, "Play \"Now\"");
    EXPECT_EQ(ev[11].text, "a#b.json");
    EXPECT_EQ(ev[11].line, 15);
}

// Unlike an event's time, the shift may be negative and keeps its fraction.
TEST(ScriptParser, TheClockVerbMovesTheWallClockEitherWay) {
    const auto r = parseScript("1 clock -3600\n2 clock 3.9\n", "s.txt");
    ASSERT_TRUE(r.ok) << r.message();
    ASSERT_EQ(r.script.events.size(), 2u);
    EXPECT_EQ(r.script.events[0].verb, ScriptVerb::Clock);
    EXPECT_EQ(r.script.events[0].seconds, -3600.0);
    EXPECT_EQ(r.script.events[1].seconds, 3.9);
}

TEST(ScriptParser, AnEmptyScriptIsFine) {
    const auto r = parseScript("# nothing\n\n", "s.txt");
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.script.events.empty());
}

TEST(ScriptParser, RejectsBadLinesWithTheirLineAndReason) {
    struct Case {
        std::string text;
        int line;
        std::string reason;  // a part of the reason
    };
    const Case cases[] = {
        {"0 jump\n", 1, "unknown verb 'jump'"},
        {"# c\n0 tap left\n1 Press Play\n", 3, "unknown verb 'Press'"},
        {"1\n", 1, "missing verb"},
        {"0 press\n", 1, "press takes 1 argument (NAME), got 0"},
        {"0 press A B\n", 1, "press takes 1 argument (NAME), got 2"},
        {"0 tap\n", 1, "tap takes 1 argument"},
        {"0 tap middle\n", 1, "tap side 'middle' is not left or right"},
        {"0 touch-down 1 0.5\n", 1, "touch-down takes 3 arguments (ID X Y), got 2"},
        {"0 touch-down 1 0.5 0.5 9\n", 1, "got 4"},
        {"0 touch-up\n", 1, "touch-up takes 1 argument (ID), got 0"},
        {"0 key\n", 1, "key takes 1 argument"},
        {"0 key escape\n", 1, "unknown key 'escape'"},
        {"0 dump\n", 1, "dump takes 1 argument (FILE), got 0"},
        {"0 clock\n", 1, "clock takes 1 argument (SECONDS), got 0"},
        {"0 clock soon\n", 1, "clock shift 'soon' is not a number of seconds"},
        {"0 clock 2e10\n", 1, "clock shift '2e10' is not a number of seconds"},
        {"0 dump \"\"\n", 1, "dump path is empty"},
        {"0 press \"\"\n", 1, "press needs an element name"},
        {"abc tap left\n", 1, "time 'abc' is not a number"},
        {"1.5s tap left\n", 1, "time '1.5s' is not a number"},
        {"nan tap left\n", 1, "time 'nan' is not a number"},
        {"inf tap left\n", 1, "time 'inf' is not a number"},
        {"-1 tap left\n", 1, "time -1 is negative"},
        {"1e8 tap left\n", 1, "beyond"},
        {"2 tap left\n\n1 tap right\n", 3, "earlier than the previous event at 2"},
        {"0 touch-down x 0.5 0.5\n", 1, "finger id 'x' is not a whole number"},
        {"0 touch-down -1 0.5 0.5\n", 1, "finger id '-1'"},
        {"0 touch-down 1000 0.5 0.5\n", 1, "finger id '1000'"},
        {"0 touch-down 1 0.5x 0.5\n", 1, "X '0.5x' is not a number"},
        {"0 touch-down 1 1.5 0.5\n", 1, "X 1.5 is outside 0..1"},
        {"0 touch-down 1 0.5 -0.1\n", 1, "Y -0.1 is outside 0..1"},
        {"0 touch-down 1 0 0\n0.5 touch-move 1 2 0\n", 2, "X 2 is outside 0..1"},
        {"0 touch-move 4 0.5 0.5\n", 1, "finger 4 is not down"},
        {"0 touch-up 4\n", 1, "finger 4 is not down"},
        {"0 touch-down 4 0 0\n1 touch-down 4 1 1\n", 2, "finger 4 is already down"},
        {"0 touch-down 4 0 0\n1 touch-up 4\n2 touch-up 4\n", 3, "finger 4 is not down"},
        {"0 press \"Play\n", 1, "no closing quote"},
        {"0 press \"Play\"x\n", 1, "after a closing quote"},
        {std::string("0 dump a\0b\n", 11), 1, "NUL byte"},
    };
    for (const Case& c : cases) {
        const auto r = parseScript(c.text, "script.txt");
        EXPECT_FALSE(r.ok) << c.text;
        EXPECT_EQ(r.line, c.line) << c.text;
        // Only a part of the reason is matched, so the rest of the wording may change without
        // touching the table.
        EXPECT_NE(r.reason.find(c.reason), std::string::npos) << c.text << " -> " << r.reason;
        EXPECT_EQ(r.message(), "script.txt:" + std::to_string(c.line) + ": " + r.reason);
        // Holds even when valid lines came before the bad one, so a caller can never play half a
        // script.
        EXPECT_TRUE(r.script.events.empty()) << "nothing of a bad script is kept";
    }
}

TEST(ScriptParser, AnUnreadableFileFailsWithoutALine) {
    // The second path exists but is a directory, so a check for existence alone would not catch
    // it.
    for (const char* path : {"/nonexistent/dir/script.txt", "/"}) {
        const auto r = engine::loadScript(path);
        EXPECT_FALSE(r.ok) << path;
        EXPECT_EQ(r.line, 0);
        EXPECT_EQ(r.message().rfind(std::string(path) + ": cannot read the script: ", 0), 0u)
            << r.message();
    }
}

// A message must not let a script drive the terminal, nor echo megabytes back.
TEST(ScriptParser, InputInMessagesIsEscapedAndCut) {
    // Five megabytes in a single word, to show that the message length does not grow with the
    // input.
    const std::string huge(5 * 1024 * 1024, 'j');
    // Control bytes must appear as visible \xNN text, and long words are cut after 60 characters
    // and closed with an ellipsis, here spelled as its three UTF-8 bytes. In the key row the
    // letter c is written \x63 because a hex escape takes as many hex digits as follow, so "\x1bc"
    // would be read as one number.
    const struct {
        std::string text;
        std::string shows;
    } cases[] = {
        {"0.5 \x1b[2J\x1b]0;owned\x07 left\n", "\\x1b[2J\\x1b]0;owned\\x07"},
        {"0.5 " + huge + "\n", std::string(60, 'j') + "\xe2\x80\xa6"},
        {"\x1b[31m1 tap left\n", "\\x1b[31m1"},
        {"0.5 tap \x9b\n", "\\x9b"},
        {"0.5 key \"\x1b\x63\"\n", "\\x1bc"},
        {"0.5 touch-down 0 \x07 0.5\n", "\\x07"},
        {"0.5 clock \x1b]0;t\x07\n", "\\x1b]0;t\\x07"},
        {"0.5 clock " + huge + "\n", std::string(60, 'j') + "\xe2\x80\xa6"},
    };
    for (const auto& c : cases) {
        // The script's name goes into the message too, so it gets the same escaping as the text.
        const auto r = parseScript(c.text, "evil\x1b[Hname.txt");
        ASSERT_FALSE(r.ok);
        const std::string m = r.message();
        EXPECT_EQ(m.find('\x1b'), std::string::npos) << m;
        EXPECT_EQ(m.find('\x07'), std::string::npos) << m;
        EXPECT_NE(m.find(c.shows), std::string::npos) << m;
        EXPECT_NE(m.find("evil\\x1b[Hname.txt"), std::string::npos) << m;
        // A bound on the whole message, covering the name, the reason and the quoted word
        // together.
        EXPECT_LT(m.size(), 400u);
    }
}

TEST(ScriptParser, AFileTooLargeToBeAScriptIsRefusedWithoutReadingItAll) {
    // This device never reaches an end, so a loader that read everything before checking the size
    // would not return; the limit has to apply while reading.
    const auto r = engine::loadScript("/dev/zero");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message().find("larger than 16 MB"), std::string::npos) << r.message();
}
