/*
 * Turns a run into text and back, and moves a second body along it. While the run lasts, the
 * recorder's coroutine appends sampled poses to a shared static recording, and at the end it hands
 * their text and the finish time to the store. On playback the stored text is parsed into frames,
 * then a second coroutine steps through them by the game clock and applies the interpolated pose
 * to the spawned body. Both directions share one layout, with ";" after each frame, "^" between
 * its parts and "," between numbers, so writer and parser have to change together.
 */
#include "Libraries/Game/ghost/Ghost.h"

#include <cfloat>
#include <cmath>

#include "Libraries/Game/GameError.h"
#include "Libraries/Game/GameLiterals.h"
#include "Libraries/Game/ghost/GhostStore.h"
#include "Libraries/Game/play/PlayHelpers.h"
#include "Libraries/Game/player/PlayerBody.h"
#include "Libraries/Game/round/GameClock.h"
#include "Libraries/Game/session/EngineServices.h"
#include "Libraries/Game/session/GameServices.h"
#include "Libraries/Game/session/GameSession.h"
#include "Libraries/Game/session/PlayerProgress.h"
#include "Libraries/Game/util/InvariantNumber.h"
#include "Libraries/NorvaEngine/Application.h"
#include "Libraries/NorvaEngine/GenericMethods.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/String.h"

namespace Game
{
namespace
{
// Coroutines are started by these names, so they have to match the method names listed in
// TRX_METHODS.
constexpr const char* kRecordRoutine = "Record";
constexpr const char* kDriveRoutine = "Drive";
constexpr float kSampleInterval = 0.5f;

// Keeps empty pieces and returns at least one: "a;b;" gives "a", "b" and "", and an empty text
// gives a single "".
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (true)
    {
        const size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

float ParseNumber(const std::string& text)
{
    const std::optional<double> value = ParseInvariantDouble(text);
    if (!value)
        Raise(GameErrorKind::Format, "Input string was not in a correct format.");
    // Checked while still a double, because converting a value beyond the float range is
    // undefined.
    if (std::fabs(*value) > double(FLT_MAX))
        Raise(GameErrorKind::Overflow, "Value was either too large or too small for a Single.");
    return float(*value);
}

// Turns a missing part into a game error, where plain indexing past the vector's end would be
// undefined.
const std::string& Part(const std::vector<std::string>& parts, size_t index)
{
    if (index >= parts.size())
        Raise(GameErrorKind::IndexOutOfRange, "Index was outside the bounds of the array.");
    return parts[index];
}
} // namespace

// ---- frames ------------------------------------------------------------------------

GhostFrame GhostFrame::Sample(NorvaEngine::Component* body)
{
    NorvaEngine::Transform* transform = Play::Required(body)->get_transform();
    GhostFrame frame;
    frame.time = GameClock::Elapsed();
    frame.position = transform->get_position();
    frame.rotation = transform->get_rotation();
    return frame;
}

NorvaEngine::Vector3 GhostFrame::ParseVector(const std::string& text)
{
    const std::vector<std::string> parts = Split(text, ',');
    NorvaEngine::Vector3 vector{0, 0, 0};
    vector.x = ParseNumber(Part(parts, 0));
    vector.y = ParseNumber(Part(parts, 1));
    vector.z = ParseNumber(Part(parts, 2));
    return vector;
}

// Reads the first three "^" parts and ignores further ones. The angles go back through Euler,
// mirroring ToText, which writes degrees and not the quaternion's components.
GhostFrame GhostFrame::FromText(const std::string& text)
{
    GhostFrame frame;
    if (text.empty())
        return frame;
    const std::vector<std::string> parts = Split(text, '^');
    frame.time = ParseNumber(Part(parts, 0));
    frame.position = ParseVector(Part(parts, 1));
    frame.rotation = NorvaEngine::Quaternion::Euler(ParseVector(Part(parts, 2)));
    return frame;
}

std::string GhostFrame::VectorText(float x, float y, float z)
{
    return FormatInvariantFloat(x) + "," + FormatInvariantFloat(y) + "," + FormatInvariantFloat(z);
}

// A frame at time 1.5, position (2, 0, 0), without rotation, becomes "1.5^2,0,0^0,0,0".
std::string GhostFrame::ToText() const
{
    const NorvaEngine::Vector3 angles = rotation.get_eulerDegrees();
    return FormatInvariantFloat(time) + "^" + VectorText(position.x, position.y, position.z) + "^" + VectorText(angles.x, angles.y, angles.z);
}

// ---- recordings ----------------------------------------------------------------------

GhostRecording::GhostRecording(const std::string& text)
{
    for (const std::string& piece : Split(text, ';'))
    {
        // ToText ends each frame with ";", so the last piece of its output is empty and stops the
        // loop here. An empty text stops at once and leaves no frames.
        if (piece.empty())
            break;
        frames.push_back(GhostFrame::FromText(piece));
    }
}

std::unique_ptr<GhostRecording> GhostRecording::FromStored(const std::string& text)
{
    // Bounds the parsing work before any piece is split off: 8192 * 128 = 1048576 bytes.
    if (text.size() > kMaxTextBytes)
        Raise(GameErrorKind::Format, "it holds " + std::to_string(text.size()) + " bytes, more than the " + std::to_string(kMaxTextBytes) +
                                         " a round records");
    auto recording = std::make_unique<GhostRecording>(text);
    if (recording->frames.empty())
        Raise(GameErrorKind::Format, "it holds no frame");
    // Still needed after the byte limit: a short frame such as "0^0,0,0^0,0,0;" takes 14 bytes, so
    // far more than 8192 of them fit within it.
    if (recording->frames.size() > kMaxFrames)
        Raise(GameErrorKind::Format, "it holds " + std::to_string(recording->frames.size()) + " frames, more than the " +
                                         std::to_string(kMaxFrames) + " a round records");
    return recording;
}

void GhostRecording::RecordFrame()
{
    // Once the recording is full, further poses are dropped, the one at the end of the run
    // included.
    if (frames.size() >= kMaxFrames)
        return;
    frames.push_back(GhostFrame::Sample(NorvaEngine::FindObjectOfType<PlayerBody>()));
}

std::string GhostRecording::ToText() const
{
    std::string text;
    for (const GhostFrame& frame : frames)
        text += frame.ToText() + ";";
    return text;
}

// With frames at 1.0 and 1.5 and now at 1.25, t is 0.25 / 0.5 = 0.5, halfway between the poses.
GhostFrame GhostRecording::Interpolate(const GhostFrame& a, const GhostFrame& b, float now)
{
    const float span = b.time - a.time;
    // Two frames of one time: the later pose, rather than 0/0.
    const float t = span > 0.0f ? (now - a.time) / span : 1.0f;
    GhostFrame frame;
    frame.time = now;
    frame.position = NorvaEngine::Vector3::Lerp(a.position, b.position, t);
    frame.rotation = NorvaEngine::Quaternion::Lerp(a.rotation, b.rotation, t);
    return frame;
}

// Rewinds without touching the frames. Current() answers null from here until the next Step.
void GhostRecording::StartPlayback()
{
    m_State = PlaybackState::kStart;
    m_Cursor = 0;
    m_HasPrevious = false;
    m_HasCurrent = false;
}

// Moves the cursor on until m_Next is no longer behind now, so a long frame can skip several
// samples. With frames at 0, 0.5 and 1.0 and now at 0.7, the frame at 0.5 becomes m_Previous, the
// one at 1.0 m_Next, and t is 0.2 / 0.5 = 0.4.
bool GhostRecording::Advance(float now)
{
    while (true)
    {
        if (m_Cursor >= frames.size())
        {
            // No frame is left ahead of now, so the last one passed becomes the pose. Without any
            // frame there is no pose, and Current() stays null.
            m_HasCurrent = m_HasPrevious;
            if (m_HasPrevious)
                m_Current = m_Previous;
            m_State = PlaybackState::kLastAnswered;
            return true;
        }
        m_Next = frames[m_Cursor++];
        if (now > m_Next.time)
        {
            m_Previous = m_Next;
            m_HasPrevious = true;
            continue;
        }
        m_Current = Interpolate(m_Previous, m_Next, now);
        m_HasCurrent = true;
        m_State = PlaybackState::kBetween;
        return true;
    }
}

bool GhostRecording::Step(float now)
{
    switch (m_State)
    {
    case PlaybackState::kStart:
        m_Cursor = 0;
        // The first frame is taken as m_Previous up front, so that Advance has a left end to
        // interpolate from. A recording of one frame then runs straight into the end case and
        // answers that frame.
        m_HasPrevious = !frames.empty();
        if (m_HasPrevious)
            m_Previous = frames[m_Cursor++];
        return Advance(now);
    case PlaybackState::kBetween:
        if (now > m_Next.time)
        {
            // The cursor already stands past m_Next, so it has to be kept as the left end before
            // Advance overwrites it.
            m_Previous = m_Next;
            return Advance(now);
        }
        m_Current = Interpolate(m_Previous, m_Next, now);
        return true;
    case PlaybackState::kLastAnswered:
        // m_Current is left as it is, so callers can go on reading the final pose after false is
        // returned.
        m_State = PlaybackState::kEnded;
        return false;
    case PlaybackState::kEnded:
        return false;
    }
    return false;
}

// ---- the ghost's body ---------------------------------------------------------------------

GhostBody* GhostBody::Spawn()
{
    NorvaEngine::Object* source = NorvaEngine::Resources::Load(trx::String::FromUtf8(GameLiterals::kGhostPrefab));
    NorvaEngine::Object* copy = NorvaEngine::Object::Instantiate(source);
    auto* gameObject = NorvaEngine::CastTo<NorvaEngine::GameObject>(copy);
    // Covers both a failed load and a resource of another type, before the component lookup uses
    // the object.
    if (!Play::Exists(gameObject))
        trx::RaiseInvalidCastException("The ghost's resource is not a game object");
    return NorvaEngine::GetComponent<GhostBody>(gameObject);
}

void GhostBody::ApplyFrame(const GhostFrame* frame)
{
    if (frame == nullptr)
        trx::RaiseNullReferenceException();
    get_transform()->set_position(frame->position);
    get_transform()->set_rotation(frame->rotation);
}

// ---- the recorder --------------------------------------------------------------------------

std::unique_ptr<GhostRecording> GhostRecorder::current;

void GhostRecorder::Start()
{
    // Has to come before the coroutine starts, since Record writes through current without a null
    // check.
    current = std::make_unique<GhostRecording>();
    StartCoroutineNamed(trx::String::FromUtf8(kRecordRoutine));
}

// Passes on finishTime as it stands, so Record sets it before each call.
void GhostRecorder::Save()
{
    if (current == nullptr)
        return;
    const std::string text = current->ToText();
    RunModel([&] { GhostStore::SaveIfBetter(text, finishTime); });
}

trx::Ref<trx::IEnumerator> GhostRecorder::Record()
{
    // Samples about every half second plus a frame while the run lasts, and
    // one last pose at its end. Recording stops there: the stored ghost is
    // the run, not the results screen after it. The run starts when the
    // countdown releases the craft (the clock's own start comes first):
    // poses before that are one still pose at time 0.
    co_yield nullptr;
    while (!GameClock::timerStarted && !GameSession::roundOver)
        co_yield nullptr;
    current->RecordFrame();
    while (true)
    {
        // On the first pass this catches a round that ended before the clock started: it is saved
        // with the single pose taken above.
        if (GameSession::roundOver)
        {
            finishTime = GameClock::GetShownTime();
            Save();
            co_return;
        }
        co_yield nullptr;
        // The timer starts a frame after the sample, so the first frame's time is not counted.
        // With frames of 0.2 seconds it reaches 0.6 on the fourth frame, 0.8 seconds after the
        // last sample. Playback is unaffected by such uneven gaps, as each pose carries its own
        // clock time.
        float timer = 0.0f;
        co_yield nullptr;
        while (true)
        {
            if (GameSession::roundOver)
            {
                finishTime = GameClock::GetShownTime();
                current->RecordFrame();
                finishTime = GameClock::GetShownTime();
                Save();
                co_return;
            }
            timer += NorvaEngine::Time::get_deltaTime();
            if (timer > kSampleInterval)
            {
                current->RecordFrame();
                break;
            }
            co_yield nullptr;
        }
    }
}

// ---- the player ------------------------------------------------------------------------------

std::unique_ptr<GhostRecording> GhostPlayer::recording;

void GhostPlayer::Start()
{
    const bool hasGhost = RunModel([] { return GhostStore::HasGhost(); });
    // The option is read only when a ghost exists. Without a ghost, or with the option off, the
    // player removes its own object and starts no coroutine.
    if (!hasGhost || !RunModel([] { return OptionFlags::Get(GameOption::Ghost); }))
    {
        NorvaEngine::Object::Destroy(get_gameObject());
        return;
    }
    const std::string text = RunModel([] { return GhostStore::LoadGhostText(); });
    // A damaged stored ghost is stored data gone bad, not a script fault:
    // the round goes on without a ghost, and says why.
    try
    {
        recording = GhostRecording::FromStored(text);
    }
    catch (const GameError& error)
    {
        // The recording is static and the failed parse never assigned it, so one from an earlier
        // player would otherwise remain.
        recording.reset();
        Log().LogWarning(std::string("The stored ghost of this course is damaged and does not run: ") + error.what());
        NorvaEngine::Object::Destroy(get_gameObject());
        return;
    }
    // The body has to exist before playback starts, because Drive requires it on each applied
    // frame.
    body = GhostBody::Spawn();
    Log().Log("A ghost of " + std::to_string(recording->frames.size()) + " frames runs the course");
    StartPlayback();
}

void GhostPlayer::StartPlayback()
{
    if (recording == nullptr)
        trx::Raise(trx::CreateEngineException("The ghost player has no recording to play"));
    StartCoroutineNamed(trx::String::FromUtf8(kDriveRoutine));
}

trx::Ref<trx::IEnumerator> GhostPlayer::Drive()
{
    // Rewinds the recording, which is a different StartPlayback from the player's own that started
    // this coroutine.
    recording->StartPlayback();
    bool ended = false;
    while (true)
    {
        // Until the clock runs the body keeps its spawn pose. The null check is repeated each
        // frame because the static recording can be reset while this coroutine is suspended.
        if (GameClock::timerStarted && recording != nullptr)
        {
            // Step stands first in the condition so that it runs each frame, and the flag limits
            // the log line to once. After the end the loop goes on applying the last pose.
            if (!recording->Step(GameClock::Elapsed()) && !ended)
            {
                ended = true;
                Log().Log("The ghost rests at the end of its run");
            }
            Play::Required(body)->ApplyFrame(recording->Current());
        }
        co_yield nullptr;
    }
}
} // namespace Game

// Matches the TRX_DECLARE_CLASS entries in the header. GhostFrame and GhostRecording are plain C++
// types and need no entry.
TRX_DEFINE_CLASS(Game::GhostBody)
TRX_DEFINE_CLASS(Game::GhostRecorder)
TRX_DEFINE_CLASS(Game::GhostPlayer)
