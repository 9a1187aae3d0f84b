#pragma once
// Shared by the cloud service tests: a temporary home for the service
// folders, a fixed cloud clock, a job scheduler the test runs by hand and a
// pump that drives services frame by frame.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/files/ApplicationFolders.h"
#include "Runtime/files/FileSystem.h"
#include "Runtime/services/CloudClock.h"
#include "Runtime/services/CloudJobScheduler.h"
#include "Runtime/services/CloudService.h"

namespace CloudTests
{
using namespace NorvaEngine::CloudWebService;

// 2023-11-14 22:13:20 UTC.
constexpr int64_t kStartMs = 1700000000000;

inline std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteText(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

inline std::vector<std::string> Subfolders(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.is_directory())
            names.push_back(entry.path().filename().string());
    return names;
}

// Runs jobs only when told, on the test's thread.
class ManualScheduler : public ICloudJobScheduler
{
public:
    bool Initialize() override { return true; }
    bool Shutdown() override
    {
        RunAll();
        return true;
    }
    bool ScheduleJob(CloudJobFunction function, void* userData) override
    {
        m_Jobs.push_back({function, userData});
        ++m_Scheduled;
        return true;
    }
    uint64_t GetScheduledJobCount() const override { return m_Scheduled; }
    size_t RunAll()
    {
        size_t ran = 0;
        while (!m_Jobs.empty())
        {
            const Job job = m_Jobs.front();
            m_Jobs.erase(m_Jobs.begin());
            job.function(job.userData);
            ++ran;
        }
        return ran;
    }
    size_t Queued() const { return m_Jobs.size(); }

private:
    struct Job
    {
        CloudJobFunction function;
        void* userData;
    };
    std::vector<Job> m_Jobs;
    uint64_t m_Scheduled = 0;
};

// Frames until done() holds or the seconds pass; true when it held.
inline bool Pump(CloudServiceSet& services, const std::function<bool()>& done, double seconds = 10.0)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end)
    {
        services.Update();
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

// Waits until every job scheduled so far on the service's worker has run.
inline bool DrainWorker(CloudService& service)
{
    std::atomic<bool> reached{false};
    service.GetScheduler().ScheduleTask([&reached]() { reached = true; });
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!reached && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return reached;
}

// A temporary home: the data and cache folders below it, the engine's file
// system up, the cloud clock at kStartMs.
class CloudTest : public testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/norva-cloud-XXXXXX";
        m_Root = mkdtemp(pattern);
        SetHome(m_Root / "data", m_Root / "cache");
        CreateFileSystem();
        SetCloudClockForTests(kStartMs);
    }
    void TearDown() override
    {
        UseRealCloudClock();
        DestroyFileSystem();
        unsetenv("XDG_DATA_HOME");
        unsetenv("XDG_CACHE_HOME");
        SetApplicationBundle(nullptr, nullptr);
        std::error_code error;
        std::filesystem::remove_all(m_Root, error);
    }
    void SetHome(const std::filesystem::path& data, const std::filesystem::path& cache)
    {
        setenv("XDG_DATA_HOME", data.c_str(), 1);
        setenv("XDG_CACHE_HOME", cache.c_str(), 1);
        SetApplicationBundle(m_Root.c_str(), "cloudtest.app");
    }
    // The archive of the analytics service of "cloudtest" under the data folder.
    std::filesystem::path Archive() const { return m_Root / "data/norva/cloudtest.app/Documents/Norva/cloudtest/Analytics/ArchivedEvents"; }

    std::filesystem::path m_Root;
};
} // namespace CloudTests
