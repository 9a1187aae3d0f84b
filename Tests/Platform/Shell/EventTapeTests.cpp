// The headless backend: its scripted event tape (parsing, refusals with their
// line numbers, bounds on hostile input), delivery by frame and the window
// backend's key table.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "Platform/Shell/EventTape.h"
#include "Platform/Shell/HeadlessShellPlatform.h"
#include "Platform/Shell/SdlShellPlatform.h"
#include "Runtime/player/input/KeyNames.h"
#include "Tests/common/LogCapture.h"

namespace
{
// Turns each callback into a short line of text, so a test can compare the order and content of a
// whole delivery with one list of strings.
class RecordingSink : public ShellEventSink
{
public:
    std::vector<std::string> events;
    void OnTerminateRequested() override { events.push_back("terminate"); }
    void OnFocusChanged(bool focused) override { events.push_back(focused ? "activate" : "resign"); }
    void OnMainViewResized(int32_t width, int32_t height) override { events.push_back("resize " + std::to_string(width) + "x" + std::to_string(height)); }
    void OnTouches(const PlatformTouch* changed, size_t, const PlatformTouchHandle*, size_t liveCount) override
    {
        // Only the first changed touch is written down, which is enough while touches arrive one
        // to a call. Positions are cut to whole numbers to keep the expected text short.
        events.push_back("touch " + std::to_string(changed[0].touch) + " phase " + std::to_string(changed[0].phase) + " at " +
                         std::to_string(int(changed[0].location.x)) + "," + std::to_string(int(changed[0].location.y)) + " from " +
                         std::to_string(int(changed[0].previousLocation.x)) + " live " + std::to_string(liveCount));
    }
    void OnKey(int32_t code, bool pressed) override { events.push_back("key " + std::to_string(code) + (pressed ? " down" : " up")); }
    // std::to_string writes a float with six decimals, so 0.5 is recorded as "accel 0.500000".
    void OnAcceleration(float x, float, float, double) override { events.push_back("accel " + std::to_string(x)); }
    void OnControllerPaused(size_t index) override { events.push_back("pause " + std::to_string(index)); }
    void OnScreensChanged() override { events.push_back("screens"); }
};

TEST(EventTape, LinesParseIntoEventsInFrameOrder)
{
    LogCapture log;
    // The tape mixes in a comment, an empty line, a Windows line ending, stray spaces and a frame
    // 3 line after a frame 5 line. Nine lines give seven events and no message.
    const std::vector<TapeEvent> events = ParseEventTape("# a tape\n"
                                                         "\n"
                                                         "5 touch 0 began 10 20\r\n"
                                                         "3 key left shift down\n"
                                                         "5 pad 1 button a down\n"
                                                         "  5   pad 1 axis lefty -0.5  \n"
                                                         "7 accel 0.1 -0.9 -0.2\n"
                                                         "8 resize 640 480\n"
                                                         "9 resign\n",
                                                         "tape");
    EXPECT_TRUE(log.Messages().empty());
    ASSERT_EQ(7u, events.size());
    // The second event line comes out first because events are sorted by frame. The sort has to be
    // stable, since the three lines of frame 5 must stay in the order they were written.
    EXPECT_EQ(3u, events[0].frame);
    EXPECT_EQ(TapeEventKind::Key, events[0].kind);
    EXPECT_EQ(StringToKey("left shift"), events[0].index);
    EXPECT_TRUE(events[0].pressed);
    EXPECT_EQ(TapeEventKind::Touch, events[1].kind);
    // A touch keeps x in values[0] and y in values[1], so this is the 20 of "10 20".
    EXPECT_FLOAT_EQ(20.0f, events[1].values[1]);
    EXPECT_EQ(TapeEventKind::PadButton, events[2].kind) << "a frame keeps its lines' order";
    EXPECT_EQ(TapeEventKind::PadAxis, events[3].kind);
    EXPECT_FLOAT_EQ(-0.5f, events[3].values[0]);
    EXPECT_FLOAT_EQ(-0.9f, events[4].values[1]);
    EXPECT_EQ(TapeEventKind::Resize, events[5].kind);
    EXPECT_EQ(TapeEventKind::Resign, events[6].kind);
}

TEST(EventTape, AMalformedLineIsReportedWithItsNumberAndSkipped)
{
    struct Case
    {
        const char* line;
        // A part of the expected message, not the whole of it.
        const char* reason;
    };
    // Several cases sit just past a limit: touch 128 where 127 is the last, pad 16 where 15 is the
    // last, width 0 where 1 is the least. "nan" is there because common number parsers accept it,
    // although it is no usable position.
    const Case cases[] = {
        {"0 resign", "the frame number '0' is not a number from 1"},
        {"x resign", "the frame number 'x'"},
        {"100000001 resign", "the frame number"},
        {"4", "a frame number and an event are needed"},
        {"4 touch 0 began 10", "a touch needs an ID, a phase and a position"},
        {"4 touch 128 began 10 20", "a touch ID is a number from 0 to 127"},
        {"4 touch 1 hover 10 20", "the touch phase 'hover'"},
        {"4 touch 1 began nan 20", "a touch position is two numbers"},
        {"4 key nokey down", "'nokey' names no key"},
        {"4 key space pressed", "a key needs a name, then down or up"},
        {"4 pad 16 button a down", "a pad index is a number from 0 to 15"},
        {"4 pad 0 axis lefty 2", "a pad axis value lies in -1..1"},
        {"4 pad 0 button z down", "the pad button 'z' is unknown"},
        {"4 accel 1 2", "an acceleration is three numbers"},
        {"4 resize 0 10", "a size is two numbers from 1 to 16384"},
        {"4 resign now", "resign takes nothing after it"},
        {"4 jump", "unknown event 'jump'"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        const std::vector<TapeEvent> events = ParseEventTape(std::string("2 activate\n") + c.line + "\n3 close\n", "events.txt");
        EXPECT_EQ(2u, events.size()) << c.line;
        ASSERT_EQ(1u, log.Messages().size()) << c.line;
        const std::string& message = log.Messages()[0].message;
        EXPECT_EQ(0u, message.find("Event tape 'events.txt', line 2: ")) << message;
        EXPECT_NE(std::string::npos, message.find(c.reason)) << message;
        EXPECT_NE(std::string::npos, message.find("the line is skipped")) << message;
    }
}

TEST(EventTape, HostileTapesCostTimeInProportionToTheirSize)
{
    // Long lines, a huge line count of garbage and deep nonsense all end fast.
    std::string text(kMaximumTapeLineLength * 64, 'x');
    text += "\n";
    // 1e300 is a valid number but far beyond the range of a float, so all 20000 lines are refused
    // as well.
    for (int i = 0; i < 20000; ++i)
        text += "1 touch 5 began 1e300 1\n";
    LogCapture log;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(ParseEventTape(text, "hostile").empty());
    // The limit is generous on purpose: it should catch work that grows much faster than the text,
    // not a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    // The first hundred problems are named, the rest counted on one line.
    ASSERT_EQ(101u, log.Messages().size());
    EXPECT_NE(std::string::npos, log.Messages()[0].message.find("longer than 1024 characters"));
    EXPECT_NE(std::string::npos, log.Messages()[99].message.find("line 100:"));
    // One overlong line and 20000 touch lines make 20001 refusals; 100 are named, which leaves
    // 19901 for the closing line.
    EXPECT_EQ("Event tape 'hostile': 19901 more lines are skipped.", log.Messages()[100].message);
}

TEST(EventTape, FilesThatCannotBeReadAreRefused)
{
    std::vector<TapeEvent> events;
    std::string error;
    EXPECT_FALSE(LoadEventTape("/nonexistent/tape", events, error));
    EXPECT_FALSE(error.empty());
    // A directory exists and can be opened on some systems, so it needs a check of its own beside
    // the missing file.
    EXPECT_FALSE(LoadEventTape("/tmp", events, error));
    EXPECT_EQ("not a regular file", error);
}

TEST(HeadlessShellPlatform, DeliversEachFrameItsEventsWithTheLiveTouches)
{
    LogCapture log;
    HeadlessShellPlatform platform(320, 240,
                                   ParseEventTape("2 touch 3 began 10 20\n2 touch 4 began 30 40\n3 touch 3 moved 15 25\n4 touch 3 ended 15 25\n"
                                                  "4 pad 2 button pause down\n5 accel 0.5 0 0\n5 resize 240 320\n6 close\n",
                                                  "tape"));
    RecordingSink sink;
    platform.PollEvents(1, sink);
    EXPECT_TRUE(sink.events.empty());
    // Frame 2 was never polled by itself. Polling frame 3 hands over everything due up to then, so
    // a skipped frame loses no events.
    platform.PollEvents(3, sink);
    // The sink sees the tape's touch ID plus one: 3 becomes 4 and 4 becomes 5. Phases 0, 1 and 3
    // are began, moved and ended, and "from" is the previous x, which for a new touch is its own
    // position.
    EXPECT_EQ((std::vector<std::string>{"touch 4 phase 0 at 10,20 from 10 live 1", "touch 5 phase 0 at 30,40 from 30 live 2",
                                        "touch 4 phase 1 at 15,25 from 10 live 2"}),
              sink.events);
    sink.events.clear();
    platform.SetAccelerometerEnabled(true, 60.0f);
    platform.PollEvents(6, sink);
    // A touch that ends still counts as live in the call that reports its end, hence "live 2". Its
    // previous x is 15, where the move on frame 3 left it.
    EXPECT_EQ((std::vector<std::string>{"touch 4 phase 3 at 15,25 from 15 live 2", "pause 0", "accel 0.500000", "resize 240x320", "terminate"}),
              sink.events)
        << "the pad at index 2 is the first connected one";
    int32_t width = 0, height = 0;
    platform.GetMainViewSize(width, height);
    EXPECT_EQ(240, width);
    GamepadState pads[4];
    // Four slots are offered and one is filled. The pad counts as connected from its first event,
    // without a line that connects it.
    EXPECT_EQ(1u, platform.GetGamepads(pads, 4));
    EXPECT_TRUE(pads[0].hasExtendedGamepad);
}

TEST(HeadlessShellPlatform, PadButtonsAndAxesMakeAnExtendedGamepad)
{
    HeadlessShellPlatform platform(8, 8, ParseEventTape("1 pad 0 button a down\n1 pad 0 axis lefty 1\n2 pad 0 button a up\n3 pad 0 disconnect\n", "t"));
    RecordingSink sink;
    GamepadState pad;
    platform.PollEvents(1, sink);
    ASSERT_EQ(1u, platform.GetGamepads(&pad, 1));
    EXPECT_TRUE(pad.buttonA.pressed);
    // A button on the tape is only down or up, so a press reports the full value 1.
    EXPECT_FLOAT_EQ(1.0f, pad.buttonA.value);
    EXPECT_FLOAT_EQ(1.0f, pad.leftThumbstick.y);
    platform.PollEvents(2, sink);
    platform.GetGamepads(&pad, 1);
    EXPECT_FALSE(pad.buttonA.pressed);
    platform.PollEvents(3, sink);
    // After the disconnect the count is 0, so the contents of pad no longer matter.
    EXPECT_EQ(0u, platform.GetGamepads(&pad, 1));
}

TEST(SdlShellPlatform, KeysMapOntoTheEngineKeyTable)
{
    struct Case
    {
        // Keys without a character are the scan code plus 0x40000000: "up" is scan code 0x52,
        // giving 0x40000052. Bit 30 leaves the sign bit clear, so these values still fit an
        // int32_t.
        int32_t sdlKey;
        const char* name;
    };
    // SDL's keycodes: ASCII below 128, else the scan code with bit 30 set.
    const Case cases[] = {{'a', "a"}, {32, "space"}, {13, "return"}, {27, "escape"}, {0x40000052, "up"}, {0x400000E1, "left shift"},
                          {0x4000003A, "f1"}, {0x40000062, "[0]"}, {0x400000E4, "right ctrl"}, {0x40000048, "pause"}};
    for (const Case& c : cases)
        EXPECT_EQ(StringToKey(c.name), EngineKeyCodeForSdlKey(c.sdlKey)) << c.name;
    // Zero means that there is no engine key, for unknown scan codes and for plain characters
    // alike.
    EXPECT_EQ(0, EngineKeyCodeForSdlKey(0x40000100)) << "a key the engine does not name";
    EXPECT_EQ(0, EngineKeyCodeForSdlKey(37)) << "'%' has no engine name";
}

} // namespace

namespace
{
// Text lines type into the headless keyboard while it is open; Return,
// Escape and Backspace then act on it instead of reaching the key state.
TEST(EventTape, TextTypesIntoTheOpenKeyboard)
{
    LogCapture log;
    std::vector<TapeEvent> tape = ParseEventTape("2 text Hello  there\n2 key backspace down\n3 key return down\n3 key a down\n"
                                                 "4 text \xC3(\n4 text\n",
                                                 "typing");
    ASSERT_EQ(tape.size(), 4u);
    // Both spaces survive: the text is taken as written and not split into words.
    EXPECT_EQ(tape[0].text, "Hello  there");
    EXPECT_TRUE(log.Contains("line 5: the text is not valid UTF-8"));
    EXPECT_TRUE(log.Contains("line 6: text needs something to type"));

    // Creating the platform also installs its keyboard as the current controller. With a view 200
    // high, the expected area starts at 80 and is 120 high, so it ends at the bottom edge: 40 for
    // the toolbar and 80 for the keys.
    HeadlessShellPlatform platform(320, 200, tape);
    ASSERT_EQ(GetInstalledKeyboardController(), &platform.Keyboard());
    KeyboardParams params;
    // Typed text is added after this starting text, so "> " stays in front of it.
    params.text = "> ";
    KeyboardSetParams(params);
    KeyboardShow();
    RecordingSink sink;
    platform.PollEvents(2, sink);
    // The keyboard with the field's 40-point toolbar above it.
    EXPECT_EQ(platform.Keyboard().QueryArea(), (KeyboardRect{0, 80, 320, 120}));
    // "> " and "Hello  there" joined, less the last letter, which the backspace on the same frame
    // removed.
    EXPECT_EQ(KeyboardGetText(), "> Hello  ther");
    // Return and "a" fall on the same frame. Return closes the keyboard first, so whether a key
    // goes to the keyboard or to the sink must be decided for each event, not once for each frame.
    platform.PollEvents(3, sink);
    EXPECT_TRUE(KeyboardIsDone());
    EXPECT_FALSE(KeyboardIsActive());
    EXPECT_EQ(KeyboardGetText(), "> Hello  ther");
    // Closed: keys reach the key state again.
    EXPECT_EQ(sink.events, (std::vector<std::string>{"key " + std::to_string(StringToKey("a")) + " down"}));
}
} // namespace
