/*
 * Brings audio up and down around each test and leaves time in the test's hands. A test starts the
 * manager, makes objects and clips, calls Frame to let queued plays begin, and calls Mix to move
 * the DSP clock on and collect samples. Objects are remembered by instance ID rather than by
 * pointer, so the teardown can pass over those a test has already destroyed. It takes things down
 * in the reverse of their making: objects, manager, time manager, module, then the folder.
 */
#pragma once
// The audio layer in a test process: an audio manager started on the kit's
// non-real-time output (mixed by the test, never by a thread), the audio
// module, a time manager, game objects, and WAV files written by the test.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Runtime/audio/AudioClip.h"
#include "Runtime/audio/AudioListener.h"
#include "Runtime/audio/AudioManager.h"
#include "Runtime/audio/AudioModule.h"
#include "Runtime/audio/AudioSource.h"
#include "Runtime/audio/sound/SoundManager.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/object/ModuleInterfaces.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/files/FileSystem.h"
#include "Runtime/player/loop/TimeManager.h"
#include "Runtime/player/objects/GameObjectUtility.h"

// A mono or stereo 16-bit PCM WAV file: a sine of the frequency at the
// amplitude (0..1), frames long.
inline std::string MakeWav(int rate, int channels, int frames, double frequency, double amplitude)
{
    std::string data;
    // Copies the value's bytes in the machine's own order, which matches WAV on little-endian
    // machines.
    auto put32 = [&data](uint32_t v) { data.append(reinterpret_cast<const char*>(&v), 4); };
    auto put16 = [&data](uint16_t v) { data.append(reinterpret_cast<const char*>(&v), 2); };
    const uint32_t bytes = uint32_t(frames * channels * 2);
    data += "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 4 for the WAVE tag, 24 for the format chunk
    // and 8 for the data header make 36.
    put32(36 + bytes);
    data += "WAVEfmt ";
    put32(16);
    put16(1);
    put16(uint16_t(channels));
    put32(uint32_t(rate));
    // Bytes per second, then bytes per frame: 96000 and 2 for mono at 48000.
    put32(uint32_t(rate * channels * 2));
    put16(uint16_t(channels * 2));
    put16(16);
    data += "data";
    put32(bytes);
    for (int i = 0; i < frames; ++i)
    {
        const double value = amplitude * std::sin(2.0 * 3.14159265358979 * frequency * double(i) / double(rate));
        // Scaling by 32767 keeps an amplitude of 1 within 16 bits at both ends; 32768 would
        // overflow at the top.
        const int16_t sample = int16_t(std::lround(value * 32767.0));
        for (int c = 0; c < channels; ++c)
            put16(uint16_t(sample));
    }
    return data;
}

class AudioTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (GetFileSystem() == nullptr)
            CreateFileSystem();
        // The output must be chosen before the module and the manager start, or they could open a
        // real device.
        SetAudioKitOutputOverride(audiokit::OUTPUTTYPE_NOSOUND_NRT);
        AudioModuleInitialize();
        // A time manager that already exists is used and left alone. The ID is set only for one
        // made here, which tells TearDown what to remove.
        if (GetTimeManager() == nullptr)
        {
            Object* time = Object::Produce(TypeOf<TimeManager>(), 0, kMemManager, kCreateOnMainThread);
            time->Reset();
            time->AwakeAfterLoad(3);
            SetGameManager(kTimeManagerIndex, time);
            m_TimeID = time->GetInstanceID();
        }
        // The process ID keeps test processes running at the same time out of each other's files.
        m_Folder = std::filesystem::temp_directory_path() / ("norva-audio-test-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_Folder);
    }

    void TearDown() override
    {
        // Newest first, and before the manager goes, so that sources can still give back their
        // channels and groups.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            if (Object* object = FindObjectByInstanceID(*it, true))
                DestroyObjectChecked(object);
        m_Objects.clear();
        RemoveManager();
        if (m_TimeID != kInstanceIDNone)
        {
            SetGameManager(kTimeManagerIndex, nullptr);
            if (Object* time = FindObjectByInstanceID(m_TimeID, true))
                DestroyObject(time);
        }
        AudioModuleCleanup();
        SetAudioKitOutputOverride(audiokit::OUTPUTTYPE_AUTODETECT);
        std::error_code ignored;
        // With the error code given, a file that cannot be removed does not throw and fail the
        // test.
        std::filesystem::remove_all(m_Folder, ignored);
    }

    // Settings made by configure come after the defaults and before the awakening, so the manager
    // wakes with them. The table slot is filled first too, so code run by the awakening can find
    // the manager.
    AudioManager& StartManager(void (*configure)(AudioManager&) = nullptr)
    {
        Object* object = Object::Produce(TypeOf<AudioManager>(), 0, kMemManager, kCreateOnMainThread);
        object->Reset();
        AudioManager& manager = *static_cast<AudioManager*>(object);
        if (configure != nullptr)
            configure(manager);
        SetGameManager(kAudioManagerIndex, object);
        m_ManagerID = object->GetInstanceID();
        manager.AwakeAfterLoad(3);
        return manager;
    }

    // May be called by a test and again by TearDown: the cleared ID makes the second call do
    // nothing.
    void RemoveManager()
    {
        if (m_ManagerID == kInstanceIDNone)
            return;
        Object* manager = FindObjectByInstanceID(m_ManagerID, true);
        if (manager != nullptr)
            DestroyObject(manager);
        SetGameManager(kAudioManagerIndex, nullptr);
        m_ManagerID = kInstanceIDNone;
    }

    GameObject* MakeObject(const char* name, const Vector3f& position)
    {
        GameObject* gameObject = CreateGameObject(name, "Transform", nullptr);
        m_Objects.push_back(gameObject->GetInstanceID());
        gameObject->GetTransform()->SetPosition(position);
        return gameObject;
    }

    // The cast is unchecked, so className must name T. The component is not listed for teardown,
    // as it goes with its game object.
    template<class T>
    T* Add(GameObject& gameObject, const char* className)
    {
        return static_cast<T*>(AddComponent(gameObject, className, nullptr));
    }

    // An existing file of the same name is replaced, so clips alive together need different names.
    // The stream closes on return, so the data is written by the time the caller uses the path.
    std::string WriteFile(const std::string& name, const std::string& bytes)
    {
        const std::filesystem::path path = m_Folder / name;
        std::ofstream out(path, std::ios::binary);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        return path.string();
    }

    // A clip whose resource is the WAV at offset inside a file of its own.
    AudioClip* MakeClip(const std::string& wav, int rate, int channels, float length, uint64_t offset = 0, const std::string& name = "clip.resource")
    {
        // The filler before the WAV has no RIFF tag, so a reader that ignored the offset would
        // find no valid header.
        const std::string path = WriteFile(name, std::string(size_t(offset), '\x55') + wav);
        AudioClip* clip = static_cast<AudioClip*>(Object::Produce(TypeOf<AudioClip>(), 0, kMemBaseObject, kCreateOnMainThread));
        m_Objects.push_back(clip->GetInstanceID());
        SampleClip::StoredFields fields;
        fields.channels = channels;
        fields.frequency = rate;
        fields.bitsPerSample = 16;
        // Taken as given, so it should equal frames / rate: 4800 / 48000 is 0.1.
        fields.length = length;
        fields.resource.m_Source = path;
        fields.resource.m_Offset = offset;
        fields.resource.m_Size = wav.size();
        clip->SetStoredFields(fields);
        return clip;
    }

    // Mixes blocks on the test's thread and returns what reached the output.
    static std::vector<float> Mix(AudioManager& manager, unsigned blocks)
    {
        manager.GetFMODSystem()->mixBlocks(blocks);
        std::vector<float> out;
        // Callers that throw the result away count on this emptying the output, so that a later
        // call returns new blocks only.
        manager.GetFMODSystem()->takeOutput(&out);
        return out;
    }

    // Looks at all channels together, starting at the sample index from. Empty input gives 0, the
    // same as silence.
    static float Peak(const std::vector<float>& samples, size_t from = 0)
    {
        float peak = 0.0f;
        for (size_t i = from; i < samples.size(); ++i)
            peak = std::max(peak, std::fabs(samples[i]));
        return peak;
    }

    // One frame of the audio slots.
    static void Frame()
    {
        // Runs the update alone; the DSP clock is moved by Mix.
        if (IAudio* audio = GetIAudio())
            audio->Update();
    }

    std::vector<InstanceID> m_Objects;
    InstanceID m_ManagerID = kInstanceIDNone;
    InstanceID m_TimeID = kInstanceIDNone;
    std::filesystem::path m_Folder;
};
