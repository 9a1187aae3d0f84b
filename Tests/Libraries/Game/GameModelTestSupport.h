#pragma once
// Services for the game's model in tests: an in-memory preference store
// with the engine store's typing rules, a recording random generator and a
// log that keeps its lines. Each test installs a fresh set and a fresh
// session (GameModelTest).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <variant>
#include <vector>

#include "Libraries/Game/session/GameServices.h"

namespace Game
{
class MemoryPrefStore final : public PrefStore
{
public:
    using Value = std::variant<int32_t, float, std::string>;
    std::map<std::string, Value> values;

    bool HasKey(const std::string& key) override { return values.count(key) != 0; }
    int32_t GetInt(const std::string& key, int32_t defaultValue) override { return Read<int32_t>(key, defaultValue); }
    float GetFloat(const std::string& key, float defaultValue) override { return Read<float>(key, defaultValue); }
    std::string GetString(const std::string& key, const std::string& defaultValue) override { return Read<std::string>(key, defaultValue); }
    void SetInt(const std::string& key, int32_t value) override { values[key] = value; }
    void SetFloat(const std::string& key, float value) override { values[key] = value; }
    void SetString(const std::string& key, const std::string& value) override { values[key] = value; }
    void DeleteKey(const std::string& key) override { values.erase(key); }

private:
    template<class T>
    T Read(const std::string& key, T defaultValue)
    {
        auto found = values.find(key);
        if (found == values.end() || !std::holds_alternative<T>(found->second))
            return defaultValue;
        return std::get<T>(found->second);
    }
};

// A small xorshift generator, reseedable like the engine's.
class TestRandom final : public RandomSource
{
public:
    std::vector<int32_t> seeds;
    void SetSeed(int32_t seed) override
    {
        seeds.push_back(seed);
        m_State = uint32_t(seed) * 1812433253u + 1;
    }
    float Range(float min, float max) override
    {
        m_State ^= m_State << 13;
        m_State ^= m_State >> 17;
        m_State ^= m_State << 5;
        return min + (max - min) * float(m_State & 0x7fffff) / float(0x7fffff);
    }

private:
    uint32_t m_State = 1;
};

class TestLog final : public GameLog
{
public:
    std::vector<std::string> lines;
    std::vector<std::string> warnings;
    void Log(const std::string& text) override { lines.push_back(text); }
    void LogWarning(const std::string& text) override { warnings.push_back(text); }
};

// Keeps what the scene loader asked for, in order: "load NAME", "time 0",
// "unload".
class RecordingSceneHost final : public SceneHost
{
public:
    std::vector<std::string> requests;
    void LoadScene(const std::string& name) override { requests.push_back("load " + name); }
    void SetTimeScale(float scale) override { requests.push_back("time " + std::to_string(int(scale))); }
    void UnloadUnusedAssets() override { requests.push_back("unload"); }
};

class GameModelTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    MemoryPrefStore prefs;
    TestRandom random;
    TestLog log;
    RecordingSceneHost scenes;

private:
    GameServices m_Previous;
};
} // namespace Game
