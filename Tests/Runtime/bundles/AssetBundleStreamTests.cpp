// Bundles downloaded from a server on 127.0.0.1: the request streams the
// archive into a bundle load, which lands in the cache or in memory.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "Runtime/bundles/AssetBundle.h"
#include "Runtime/bundles/AssetBundleManager.h"
#include "Runtime/bundles/AssetBundleStreamLoad.h"
#include "Runtime/bundles/CachingManager.h"
#include "Runtime/files/ApplicationFolders.h"
#include "Runtime/files/ArchiveStorageReader.h"
#include "Runtime/files/AssetBundleFileSystem.h"
#include "Runtime/player/loading/PreloadManager.h"
#include "Runtime/web/WWW.h"
#include "Tests/Runtime/bundles/BundleTestSupport.h"
#include "Tests/Runtime/files/ArchiveFixtures.h"
#include "Tests/Runtime/player/DataFolderTest.h"
#include "Tests/Runtime/web/LoopbackServer.h"
#include "Tests/common/LogCapture.h"

namespace
{
using archive_fixtures::BuildLegacyStreamArchive;
using archive_fixtures::CompressibleBytes;

// A file that is missing or cannot be opened gives an empty string instead of an error, so a check
// on its contents fails by comparison. Binary mode keeps every byte as stored.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Points the data folder at the test's own directory through XDG_DATA_HOME, so the cache is
// written below m_Folder, and brings the managers up and down around each test. Tests get a
// finished request from Download, look at its feed, and turn the feed into a live bundle with
// LoadFed.
class AssetBundleStreamTest : public DataFolderTest
{
protected:
    void SetUp() override
    {
        // The base goes first, because m_Folder, used below, is inherited from it.
        DataFolderTest::SetUp();
        const char* previous = std::getenv("XDG_DATA_HOME");
        m_HadData = previous != nullptr;
        // The text is copied before setenv runs, which may invalidate the pointer getenv returned.
        if (m_HadData)
            m_PreviousData = previous;
        setenv("XDG_DATA_HOME", m_Folder.c_str(), 1);
        SetApplicationBundle("/nowhere/StreamTest", "streamtest");
        CreateAssetBundleManager();
        // Spelled out by hand, so it has to stay in step with the data folder and the "streamtest"
        // name set above.
        m_Cache = m_Folder + "/norva/streamtest/Library/NorvaCache/Shared";
    }
    void TearDown() override
    {
        // Listed feeds are dropped while the managers still exist, and the environment is put back
        // only after the caching manager is gone.
        AssetBundleStreamFeed::CleanupAll();
        DestroyPreloadManager();
        DestroyAssetBundleManager();
        DestroyAssetBundleFileSystem();
        DestroyCachingManager();
        if (m_HadData)
            setenv("XDG_DATA_HOME", m_PreviousData.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        // Clears the process-wide bundle identity, so that the next test does not inherit
        // "streamtest".
        SetApplicationBundle(nullptr, nullptr);
        DataFolderTest::TearDown();
    }

    // A "NorvaWeb" archive: one LZMA stream holding the directory and the
    // bundle's serialized file, padded so it spans several cache chunks.
    std::string LzmaBundle(const std::string& tag)
    {
        std::string file = WriteBundleSerializedFile(Path(tag + ".serialized"), tag);
        // The padding of 0x50000 bytes is two and a half times the 0x20000 that a cached chunk may
        // hold, so the unpacked data needs at least three chunks however small the serialized file
        // is.
        return BuildLegacyStreamArchive(true, {{"CAB-" + tag, file}, {"padding.resS", CompressibleBytes(0x50000, 7)}});
    }

    // The request with a feed that caches, as only tests ask for.
    WWW* Download(const std::string& url, bool useCache)
    {
        // The caller owns the returned request and must end it with Release. The feed is reached
        // through it, so tests release it last.
        WWW* www = CreateWWW(url.c_str(), nullptr, -1, {}, useCache, 0, 0, 0);
        // After 60 seconds a stuck download becomes a failed expectation instead of a hanging test
        // run.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!www->IsDone() && std::chrono::steady_clock::now() < end)
        {
            // Feeds are advanced from this loop, on the test's own thread, while the request is
            // still running.
            AssetBundleStreamFeed::UpdateAll();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // An ASSERT cannot be used here, since it returns void from a function that has a result.
        // A request that timed out is therefore still handed back.
        EXPECT_TRUE(www->IsDone());
        return www;
    }

    // Queues the feed's finished load and runs it to its end.
    AssetBundle* LoadFed(AssetBundleStreamFeed& feed)
    {
        AssetBundleLoadFromStreamAsyncOperation* operation = feed.GetOperation();
        // Our own reference keeps the operation alive past the queue's work, because its bundle ID
        // is read afterwards.
        operation->Retain();
        GetPreloadManager().AddToQueue(operation);
        GetPreloadManager().WaitForAllAsyncOperationsToComplete();
        Object* object = FindObjectByInstanceID(operation->GetBundleID(), true);
        operation->Release();
        // Null stands both for no object under that ID and for an object of another type, so
        // callers assert on the result before using it.
        return object != nullptr && object->Is<AssetBundle>() ? static_cast<AssetBundle*>(object) : nullptr;
    }

    std::string m_Cache;
    std::string m_PreviousData;
    bool m_HadData = false;
};
} // namespace

TEST_F(AssetBundleStreamTest, LzmaDownloadLandsInTheCacheAsLz4Chunks)
{
    LoopbackServer server;
    server.ServeBundle("web.bundle", LzmaBundle("web"));
    const std::string url = server.Url("/bundle/web.bundle?v=1");
    WWW* www = Download(url, true);
    AssetBundleStreamFeed* feed = www->GetStreamFeed();
    ASSERT_NE(feed, nullptr);
    EXPECT_EQ(www->GetError(), "");
    EXPECT_TRUE(feed->IsCached());
    EXPECT_TRUE(www->IsCached());

    // The folder name depends on the full URL, query included, and on the same two zeros that
    // Download passed on.
    const std::string folder = m_Cache + "/" + GetBundleCacheFolderName(*GetCachingManager().GetCurrentCache(), url, 0, 0);
    EXPECT_EQ(feed->GetOperation()->GetDataFolder(), folder);
    EXPECT_TRUE(feed->GetOperation()->IsDataInCache());
    EXPECT_FALSE(std::filesystem::exists(folder + "/__lock"));
    const std::string info = ReadAll(folder + "/__info");
    EXPECT_EQ(info.rfind("-1\n", 0), 0u) << info;
    EXPECT_NE(info.find("\n1\n__data\n"), std::string::npos) << info;
    // The length of 8 is given explicitly because the signature ends in a zero byte. Built from
    // the literal alone, the string would stop after 7 characters and never match.
    EXPECT_EQ(ReadAll(folder + "/__data").substr(0, 8), std::string("NorvaFS\0", 8));
    {
        // The reader lives in its own scope and is closed and released before the bundle load
        // below opens the same archive.
        ArchiveStorageReader* reader = NORVA_NEW(ArchiveStorageReader, kMemFile)();
        ASSERT_EQ(reader->OpenArchive((folder + "/__data").c_str(), 0), kArchiveReadOk);
        ASSERT_GT(reader->GetBlocks().size(), 1u);
        for (const ArchiveBlock& block : reader->GetBlocks())
        {
            EXPECT_EQ(block.Kind(), uint32_t(kCompressionLz4));
            EXPECT_LE(block.uncompressedSize, 0x20000u);
        }
        reader->CloseFile();
        reader->Release();
    }
    // Nothing is left under Temp.
    std::error_code ignored;
    // If Temp did not exist, is_empty would set the error code and return false, so this also
    // requires that the folder was created.
    EXPECT_TRUE(std::filesystem::is_empty(m_Folder + "/norva/streamtest/Library/NorvaCache/Temp", ignored));

    AssetBundle* bundle = LoadFed(*feed);
    ASSERT_NE(bundle, nullptr);
    EXPECT_STREQ(bundle->m_AssetBundleName.c_str(), "web");
    // A loaded bundle pins its cache folder; the unload below is what lets go of it.
    EXPECT_TRUE(GetCachingManager().GetCurrentCache()->IsFolderInUse(folder));
    UnloadAssetBundle(*bundle, true);
    // Unloaded, the folder stays in the cache and may be evicted again.
    EXPECT_FALSE(GetCachingManager().GetCurrentCache()->IsFolderInUse(folder));
    EXPECT_TRUE(std::filesystem::exists(folder + "/__data"));
    www->Release();
}

TEST_F(AssetBundleStreamTest, TooSmallACacheKeepsTheBundleInMemory)
{
    // The tiny limit has to be in force before the download starts, since the feed picks its
    // target while the bytes arrive.
    GetCachingManager().SetCurrentCache("Shared", 10, false);
    GetCachingManager().GetCurrentCache()->WaitUntilReady();
    LoopbackServer server;
    server.ServeBundle("small.bundle", LzmaBundle("small"));
    // Created before the download, because the message is logged during it.
    LogCapture capture;
    WWW* www = Download(server.Url("/bundle/small.bundle"), true);
    AssetBundleStreamFeed* feed = www->GetStreamFeed();
    ASSERT_NE(feed, nullptr);
    EXPECT_TRUE(capture.Contains("Not enough space in cache to write file."));
    EXPECT_FALSE(feed->IsCached());
    // The directory of a "NorvaWeb" archive is not known at its header yet.
    EXPECT_EQ(feed->GetOperation()->GetDataFolder().rfind("mem:/NorvaAssetBundle", 0), 0u) << feed->GetOperation()->GetDataFolder();
    // Falling back to memory is not a failure: the bundle loads the same way as a cached one.
    AssetBundle* bundle = LoadFed(*feed);
    ASSERT_NE(bundle, nullptr);
    UnloadAssetBundle(*bundle, true);
    www->Release();
}

TEST_F(AssetBundleStreamTest, AMemoryTargetStopsAtItsLimit)
{
    // The limit is process-wide. It is restored straight after the download, before an ASSERT
    // could leave the test early.
    const uint64_t saved = GetStreamedMemoryTargetLimit();
    // 0x10000 bytes is a fifth of the padding's 0x50000, so unpacking must cross the limit.
    SetStreamedMemoryTargetLimit(0x10000);
    LoopbackServer server;
    // Far more unpacked than sent.
    server.ServeBundle("bomb.bundle", LzmaBundle("bomb"));
    const std::string url = server.Url("/bundle/bomb.bundle");
    WWW* www = Download(url, false);
    SetStreamedMemoryTargetLimit(saved);
    AssetBundleStreamFeed* feed = www->GetStreamFeed();
    ASSERT_NE(feed, nullptr);
    EXPECT_TRUE(feed->IsFailed());
    EXPECT_EQ(feed->GetErrorText(), "Failed to decompress data for the AssetBundle '" + url + "'.");
    www->Release();
}

TEST_F(AssetBundleStreamTest, ADirectoryWithoutSerializedFileIsNotABundle)
{
    LoopbackServer server;
    server.ServeBundle("plain.bundle", BuildLegacyStreamArchive(true, {{"readme.txt", "just text"}}));
    const std::string url = server.Url("/bundle/plain.bundle");
    WWW* www = Download(url, false);
    AssetBundleStreamFeed* feed = www->GetStreamFeed();
    ASSERT_NE(feed, nullptr);
    EXPECT_TRUE(feed->IsFailed());
    // The archive itself unpacks; it is turned down because its only entry is a text file.
    EXPECT_EQ(feed->GetOperation()->GetResultCode(), AssetBundleLoadFromAsyncOperation::kResultNotValidBundle);
    // The request's text names the URL twice: inside the sentence and again after "URL: ".
    EXPECT_EQ(www->WWW::GetError(), "The '" + url + "' file is not a valid AssetBundle. URL: " + url);
    www->Release();
}

TEST_F(AssetBundleStreamTest, OtherBodiesAreNotStreamed)
{
    LoopbackServer server;
    // The first seven characters match the archive signature, but the eighth is an X and not a
    // zero byte, so no feed is made. The 26 characters stay with the request as an ordinary body.
    server.ServeBundle("text", "NorvaFSX is not an archive");
    WWW* www = Download(server.Url("/bundle/text"), true);
    EXPECT_EQ(www->GetStreamFeed(), nullptr);
    EXPECT_EQ(www->GetSize(), 26u);
    www->Release();
}

TEST_F(AssetBundleStreamTest, ADamagedStreamFailsWithTheDecompressionText)
{
    std::string archive = LzmaBundle("bad");
    // The LZMA stream's bytes after its first kilobyte turned to noise.
    for (size_t i = archive.size() / 2; i < archive.size(); ++i)
        archive[i] = char(i * 131);
    LoopbackServer server;
    server.ServeBundle("bad.bundle", archive);
    const std::string url = server.Url("/bundle/bad.bundle");
    WWW* www = Download(url, true);
    AssetBundleStreamFeed* feed = www->GetStreamFeed();
    // The start of the archive is untouched, so it is still recognised and gets a feed; the damage
    // only shows during unpacking.
    ASSERT_NE(feed, nullptr);
    EXPECT_TRUE(feed->IsFailed());
    EXPECT_EQ(feed->GetErrorText(), "Failed to decompress data for the AssetBundle '" + url + "'.");
    // Nothing half-written is left in the cache.
    const std::string folder = m_Cache + "/" + GetBundleCacheFolderName(*GetCachingManager().GetCurrentCache(), url, 0, 0);
    EXPECT_FALSE(std::filesystem::exists(folder));
    www->Release();
}

TEST_F(AssetBundleStreamTest, ShutdownLetsGoOfListedFeedsAndKeepsHeldOnes)
{
    AssetBundleStreamFeed* held = AssetBundleStreamFeed::Create("http://x/held.bundle", 0, 0, 0, false);
    // Adds an owner besides the feed list. Without it, CleanupAll below would leave this pointer
    // dangling.
    held->AddRef();
    AssetBundleStreamFeed::Create("http://x/listed.bundle", 0, 0, 0, false);
    EXPECT_FALSE(held->IsDone());
    EXPECT_EQ(held->GetArchiveSize(), 0u);
    // Fed without bytes: the conversion has nothing to finish.
    held->Feed(nullptr, 0, true);
    EXPECT_TRUE(held->IsFed());
    EXPECT_TRUE(held->IsFailed());
    EXPECT_TRUE(held->IsDone());
    EXPECT_EQ(held->GetErrorText(), "Failed to decompress data for the AssetBundle 'http://x/held.bundle'.");
    // The listed-only feed goes (the leak checker sees it), the held one stays usable.
    AssetBundleStreamFeed::CleanupAll();
    EXPECT_LE(held->GetOperation()->GetProgress(), 0.9f);
    // Finalize comes before the last reference is given up; the feed must not be touched after
    // Release.
    held->Finalize();
    held->Release();
}
