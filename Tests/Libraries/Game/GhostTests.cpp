// Ghost recordings on the scripting host (rotations go through the
// engine's quaternion calls): the text form both ways and the playback's
// interpolation between recorded frames.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Libraries/Game/GameError.h"
#include "Libraries/Game/ghost/Ghost.h"
#include "Tests/Libraries/NorvaEngine/EngineApiTestSupport.h"

namespace
{
using Game::GhostFrame;
using Game::GhostRecording;
using NorvaEngine::Quaternion;
using NorvaEngine::Vector3;

GhostFrame Frame(float time, Vector3 position, float degreesZ)
{
    // The angle is in degrees about z alone, so the x and y parts of the rotation stay zero.
    GhostFrame frame;
    frame.time = time;
    frame.position = position;
    frame.rotation = Quaternion::Euler(0, 0, degreesZ);
    return frame;
}

class GhostTest : public EngineApiTest
{
};

TEST_F(GhostTest, AFrameIsWrittenAsTimePositionAndEulerAngles)
{
    // The text has three fields split by ^, with commas inside the position and the angles; whole
    // numbers are written without a decimal point.
    EXPECT_EQ(Frame(1.5f, {2, 3.25f, 0}, 90).ToText(), "1.5^2,3.25,0^0,0,90");
    // A quarter turn back is written as 270 and reads as the same turn.
    const GhostFrame back = Frame(0.25f, {-1, 0, 0}, -90);
    EXPECT_EQ(back.ToText(), "0.25^-1,0,0^0,0,270");
    const GhostFrame read = GhostFrame::FromText(back.ToText());
    // A quaternion and its negation are the same turn, so the dot product is compared by size,
    // near 1 for equal turns. The x and y terms are zero for a turn about z and can be left out.
    EXPECT_NEAR(std::fabs(read.rotation.z * back.rotation.z + read.rotation.w * back.rotation.w), 1.0f, 1e-5f);
    GhostRecording recording;
    recording.frames = {Frame(0, {0, 0, 0}, 0), Frame(1.5f, {2, 3.25f, 0}, 90)};
    // Each frame's text is closed by a semicolon, the last one's too.
    EXPECT_EQ(recording.ToText(), "0^0,0,0^0,0,0;1.5^2,3.25,0^0,0,90;");
    EXPECT_EQ(GhostRecording(recording.ToText()).ToText(), recording.ToText());
}

TEST_F(GhostTest, ParsingStopsAtTheFirstEmptyPieceAndBadFramesRaise)
{
    // The piece between the two semicolons is empty, so reading ends there and the well-formed
    // frame after it is dropped: one frame, not two.
    EXPECT_EQ(GhostRecording("1^0,0,0^0,0,0;;2^1,1,1^0,0,0;").frames.size(), 1u);
    EXPECT_EQ(GhostRecording("").frames.size(), 0u);
    const struct
    {
        const char* text;
        // The first row lacks the rotation field and the second has a position of two numbers;
        // both are missing pieces, not bad numbers. The last row's 1e99 is a well-formed number
        // that does not fit a float.
        Game::GameErrorKind kind;
    } table[] = {
        {"1^2,3,4", Game::GameErrorKind::IndexOutOfRange},
        {"1^2,3^0,0,0", Game::GameErrorKind::IndexOutOfRange},
        {"x^2,3,4^0,0,0", Game::GameErrorKind::Format},
        {"1^2,3,4^0,0,1e99", Game::GameErrorKind::Overflow},
    };
    for (const auto& row : table)
    {
        try
        {
            GhostFrame::FromText(row.text);
            // Reached only when nothing was raised, which is a failure for every row.
            ADD_FAILURE() << row.text << " read";
        }
        catch (const Game::GameError& error)
        {
            EXPECT_EQ(error.Kind(), row.kind) << row.text;
        }
    }
    GhostRecording two;
    // Only the number of frames matters here, so default frames will do; three is the least that
    // counts as enough.
    two.frames.resize(2);
    EXPECT_FALSE(two.HasEnoughFrames());
    two.frames.resize(3);
    EXPECT_TRUE(two.HasEnoughFrames());
}

TEST_F(GhostTest, PlaybackAnswersThePoseBetweenFramesThenTheLastOnce)
{
    GhostRecording recording;
    recording.frames = {Frame(0, {0, 0, 0}, 0), Frame(0.5f, {2, 0, 0}, 0), Frame(1.0f, {4, 2, 0}, 90)};
    recording.StartPlayback();
    // The first step already jumps over the whole stretch from 0 to 0.5. Time 0.75 is halfway from
    // 0.5 to 1.0, so x is 2 + (4 - 2) * 0.5 = 3 and y is 0 + (2 - 0) * 0.5 = 1.
    ASSERT_TRUE(recording.Step(0.75f));
    const GhostFrame* middle = recording.Current();
    ASSERT_NE(middle, nullptr);
    EXPECT_FLOAT_EQ(middle->time, 0.75f);
    EXPECT_FLOAT_EQ(middle->position.x, 3.0f);
    EXPECT_FLOAT_EQ(middle->position.y, 1.0f);
    // The expected turn comes from the engine's own Lerp at the same fraction, so the playback
    // must blend quaternions as the engine does.
    const Quaternion half = Quaternion::Lerp(Quaternion::Euler(0, 0, 0), Quaternion::Euler(0, 0, 90), 0.5f);
    EXPECT_NEAR(middle->rotation.z, half.z, 1e-6f);
    EXPECT_NEAR(middle->rotation.w, half.w, 1e-6f);
    // Past the end: the last frame once, then the end.
    ASSERT_TRUE(recording.Step(2.0f));
    EXPECT_FLOAT_EQ(recording.Current()->time, 1.0f);
    EXPECT_FLOAT_EQ(recording.Current()->position.x, 4.0f);
    // The end is told by the return value; the current pose stays on the last frame and can still
    // be read.
    EXPECT_FALSE(recording.Step(2.1f));
    EXPECT_FLOAT_EQ(recording.Current()->time, 1.0f);

    GhostRecording single;
    single.frames = {Frame(0.2f, {1, 1, 0}, 0)};
    single.StartPlayback();
    // A lone frame is answered at once, although time 0 lies before its own 0.2, and the next step
    // ends the playback, also before 0.2.
    EXPECT_TRUE(single.Step(0.0f));
    EXPECT_FLOAT_EQ(single.Current()->position.x, 1.0f);
    EXPECT_FALSE(single.Step(0.1f));

    GhostRecording empty;
    empty.StartPlayback();
    // The first step says true even with no frames, so a caller has to test Current for null and
    // not rely on the step's answer.
    EXPECT_TRUE(empty.Step(0.0f));
    EXPECT_EQ(empty.Current(), nullptr);
}

// What a round cannot have recorded is damaged, refused before a ghost runs
// (the player then warns and runs none); a recording stops growing at the
// bound, so none of the game's own is ever refused.
TEST_F(GhostTest, AStoredGhostARoundCannotHaveRecordedIsDamaged)
{
    const std::string frame = "0.5^1,2,0^0,0,90;";
    std::string most;
    // Builds a text exactly at the frame bound; with one frame more it must be refused, so the
    // bound itself is still allowed.
    for (size_t i = 0; i < GhostRecording::kMaxFrames; ++i)
        most += frame;
    const struct
    {
        const char* name;
        std::string text;
        bool damaged;
    } table[] = {
        {"one frame", frame, false},
        {"the most frames", most, false},
        {"empty", "", true},
        {"an empty first piece", ";" + frame, true},
        {"one frame too many", most + frame, true},
        {"more bytes than the most frames take", std::string(GhostRecording::kMaxTextBytes + 1, '1'), true},
    };
    for (const auto& row : table)
    {
        try
        {
            const std::unique_ptr<GhostRecording> recording = GhostRecording::FromStored(row.text);
            // Control gets here only if the text was accepted, so a damaged row that raised
            // nothing fails on this line.
            EXPECT_FALSE(row.damaged) << row.name;
            EXPECT_FALSE(recording->frames.empty()) << row.name;
        }
        catch (const Game::GameError& error)
        {
            EXPECT_TRUE(row.damaged) << row.name << ": " << error.what();
            // Every refusal carries the same kind, whether the text was empty or too long.
            EXPECT_EQ(error.Kind(), Game::GameErrorKind::Format) << row.name;
        }
    }
    // The longest frame text the writer makes fits the byte bound's share.
    EXPECT_LE(Frame(-1.234567e38f, {-3.4e38f, -3.4e38f, -3.4e38f}, -123.4567f).ToText().size() + 1, GhostRecording::kMaxFrameTextBytes);
}
} // namespace
