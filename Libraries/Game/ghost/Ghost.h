#pragma once
// A ghost: the replay of the player's best run on a course, a second body
// that moves along the recorded poses while the player races. Frames are
// sampled on the game clock's run time, so a ghost keeps step with the
// present run whatever the frame rate. The recorder samples the craft
// about every half second and saves the run at its end when it is at least
// as fast as the stored one; the player spawns the ghost's body and moves
// it along the stored run once the clock runs.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Libraries/Game/GameImage.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/MathTypes.h"
#include "Platform/Trevix/Coroutine.h"

namespace Game
{
struct GhostFrame
{
    float time = 0.0f;
    NorvaEngine::Vector3 position{0, 0, 0};
    NorvaEngine::Quaternion rotation{0, 0, 0, 0};

    // The body's world pose at the present run time.
    static GhostFrame Sample(NorvaEngine::Component* body);
    // One frame's text; empty keeps zero values. Fewer than three parts
    // raise IndexOutOfRange (after the parts before are stored), a number
    // that does not read the format error, one beyond the float range the
    // overflow error.
    static GhostFrame FromText(const std::string& text);
    static NorvaEngine::Vector3 ParseVector(const std::string& text);
    static std::string VectorText(float x, float y, float z);
    // time^x,y,z^ex,ey,ez with the Euler angles in degrees, 0 to 360; every
    // number in the "." form with up to 7 significant digits.
    std::string ToText() const;
};

class GhostRecording
{
public:
    GhostRecording() = default;
    // Frames up to the first empty piece between ";".
    explicit GhostRecording(const std::string& text);

    std::vector<GhostFrame> frames;

    // The most a recording holds: the recorder takes about two frames a
    // second, so this is over an hour of run, far past any round; it stops
    // sampling there. A stored ghost beyond it (in frames, or in the bytes
    // that many frames' texts can take) is damaged, refused before it is
    // parsed.
    static constexpr size_t kMaxFrames = 8192;
    static constexpr size_t kMaxFrameTextBytes = 128;
    static constexpr size_t kMaxTextBytes = kMaxFrames * kMaxFrameTextBytes;
    // Raises GameError (the format error) for a stored ghost that a round
    // cannot have recorded: longer than kMaxTextBytes, parsing to no frame or
    // to more than kMaxFrames; answers the recording otherwise.
    static std::unique_ptr<GhostRecording> FromStored(const std::string& text);

    void RecordFrame();
    bool HasEnoughFrames() const { return frames.size() > 2; }
    std::string ToText() const;
    static GhostFrame Interpolate(const GhostFrame& a, const GhostFrame& b, float now);

    // The playback: each step answers the pose for the run time now; after
    // the last frame it answers that frame once, then ends (false).
    void StartPlayback();
    bool Step(float now);
    // Null before the first step of a recording without frames.
    const GhostFrame* Current() const { return m_HasCurrent ? &m_Current : nullptr; }

private:
    enum class PlaybackState
    {
        kStart,
        kBetween,
        kLastAnswered,
        kEnded,
    };
    bool Advance(float now);

    PlaybackState m_State = PlaybackState::kStart;
    size_t m_Cursor = 0;
    bool m_HasPrevious = false;
    GhostFrame m_Previous;
    GhostFrame m_Next;
    GhostFrame m_Current;
    bool m_HasCurrent = false;
};

// The component on the ghost's prefab.
class GhostBody : public NorvaEngine::ManagedBehaviour
{
public:
    static GhostBody* Spawn();
    // A null frame raises the null-reference error.
    void ApplyFrame(const GhostFrame* frame);

    TRX_DECLARE_CLASS(GhostBody, NorvaEngine::ManagedBehaviour)
};

class GhostRecorder : public NorvaEngine::ManagedBehaviour
{
public:
    // The recording of the present scene, replaced by each recorder's start.
    static std::unique_ptr<GhostRecording> current;
    float finishTime = 0.0f;

    void Start();
    void Save();
    trx::Ref<trx::IEnumerator> Record();

    TRX_DECLARE_CLASS(GhostRecorder, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(finishTime)
    TRX_METHODS(Start, Save, Record)
};

class GhostPlayer : public NorvaEngine::ManagedBehaviour
{
public:
    int32_t setting = 0;
    GhostBody* body = nullptr;
    // The loaded ghost; one player plays at a time.
    static std::unique_ptr<GhostRecording> recording;

    int32_t get_Setting() { return setting; }
    void set_Setting(int32_t value) { setting = value; }
    void Start();
    void StartPlayback();
    trx::Ref<trx::IEnumerator> Drive();

    TRX_DECLARE_CLASS(GhostPlayer, NorvaEngine::ManagedBehaviour)
    TRX_FIELDS(setting, body)
    TRX_METHODS(Start, StartPlayback, Drive)
};
} // namespace Game
