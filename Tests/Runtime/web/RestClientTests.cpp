#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "Runtime/files/FileSystem.h"
#include "Runtime/web/RestClient.h"
#include "Tests/Runtime/web/LoopbackServer.h"

using namespace NorvaEngine::CloudWebService;

namespace
{
bool PollUntilDone(WWWRestClient& client, RestDownloader& downloader)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!downloader.IsDone() && std::chrono::steady_clock::now() < end)
    {
        client.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return downloader.IsDone();
}

struct CountingListener : IRestDownloaderListener
{
    int ended = 0;
    void OnDownloadEnded() override { ++ended; }
};

std::filesystem::path TempFolder()
{
    char pattern[] = "/tmp/norva-rest-XXXXXX";
    return mkdtemp(pattern);
}

// The downloader writes through the engine's file system.
class RestFileDownloaderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Root = TempFolder();
        CreateFileSystem();
    }
    void TearDown() override
    {
        DestroyFileSystem();
        std::filesystem::remove_all(m_Root);
    }
    std::filesystem::path m_Root;
};
} // namespace

TEST(RestClient, ParsesHeaderTexts)
{
    struct Case
    {
        const char* text;
        const char* error;
        uint32_t status;
    };
    const Case cases[] = {
        {"Status: HTTP/1.1 200 no error\r\nA: 1\r\n", nullptr, 200},
        {"Status: HTTP/1.1 205 reset content\r\n", nullptr, 205},
        {"HTTP/1.1 204 No Content\nA: 1\n", nullptr, 204},
        {"HTTP/1.1  302 Found\nA: 1\nHTTP/1.1 500 x\n", nullptr, 302},
        {"A: 1\n", "not found", 0},
        {"A: 1\n", "404 not found", 404},
        {"", nullptr, 200},
    };
    for (const Case& c : cases)
    {
        WWWRestHeaderMap headers;
        uint32_t status = 7;
        const std::string error = c.error != nullptr ? c.error : "";
        ParseRestResponseHeaders(c.text, headers, status, c.error != nullptr ? &error : nullptr);
        EXPECT_EQ(c.status, status) << c.text;
    }
    WWWRestHeaderMap headers;
    uint32_t status = 0;
    ParseRestResponseHeaders("Status: HTTP/1.1 200 no error\r\netag: \"v\"\r\nx:y\n", headers, status, nullptr);
    EXPECT_EQ("HTTP/1.1 200 no error\r", headers.at("STATUS"));
    EXPECT_EQ("\"v\"\r", headers.at("ETAG"));
    EXPECT_EQ(0u, headers.count("X"));
}

TEST(RestClient, SuccessStatusesAndHeaders)
{
    LoopbackServer server;
    struct Case
    {
        const char* path;
        bool success;
    };
    const Case cases[] = {{"/etag", true}, {"/status?code=204", true}, {"/status?code=205", false},
                          {"/status?code=304", false}, {"/missing", false}};
    for (const Case& c : cases)
    {
        CountingListener listener;
        RestDownloader downloader;
        downloader.SetListener(&listener);
        WWWRestClient client; // the downloader outlives the client that calls it
        client.SetUrl(server.Url(c.path));
        client.SetDownloader(&downloader);
        client.SetRequestHeader("X-Asked", "1");
        ASSERT_TRUE(client.Get());
        ASSERT_TRUE(PollUntilDone(client, downloader)) << c.path;
        EXPECT_EQ(!c.success, downloader.IsFailed()) << c.path;
        EXPECT_EQ(1, listener.ended);
        if (std::string(c.path) == "/etag")
        {
            EXPECT_EQ(200u, client.GetResponseCode());
            ASSERT_NE(nullptr, client.GetResponseHeader("ETag"));
            EXPECT_EQ("\"v1\"\r", *client.GetResponseHeader("ETag"));
            ASSERT_NE(nullptr, client.GetResponseHeader("STATUS"));
            EXPECT_EQ(0u, client.GetResponseHeader("STATUS")->find("HTTP/1.1 200"));
        }
        if (std::string(c.path) == "/missing")
            EXPECT_EQ(0u, client.GetResponseCode());
    }
    for (const LoopbackRequest& request : server.Requests())
    {
        EXPECT_EQ("GET", request.method);
        EXPECT_EQ("1", request.Header("X-Asked"));
    }
}

TEST(RestClient, PostWithoutDataSendsGet)
{
    LoopbackServer server;
    RestDownloader downloader;
    WWWRestClient client;
    client.SetUrl(server.Url("/echo"));
    client.SetDownloader(&downloader);
    ASSERT_TRUE(client.Post());
    client.Poll();
    ASSERT_TRUE(PollUntilDone(client, downloader));
    const std::string data = "k=v";
    client.SetPostData(data.data(), static_cast<uint32_t>(data.size()));
    ASSERT_TRUE(client.Post());
    ASSERT_TRUE(PollUntilDone(client, downloader));
    ASSERT_EQ(2u, server.Requests().size());
    EXPECT_EQ("GET", server.Requests()[0].method);
    EXPECT_EQ("POST", server.Requests()[1].method);
    EXPECT_EQ("k=v", server.Requests()[1].body);
}

TEST_F(RestFileDownloaderTest, WritesTheBodyUnderNewFolders)
{
    LoopbackServer server;
    const std::filesystem::path root = m_Root;
    const std::string target = (root / "a" / "b" / "body.txt").string();
    RestFileDownloader downloader;
    WWWRestClient client;
    ASSERT_TRUE(downloader.SetFilePath(target));
    client.SetUrl(server.Url("/big?n=3000"));
    client.SetDownloader(&downloader);
    ASSERT_TRUE(client.Get());
    ASSERT_TRUE(PollUntilDone(client, downloader));
    EXPECT_FALSE(downloader.IsFailed());
    EXPECT_EQ(3000u, downloader.GetBytesWritten());
    std::ifstream in(target, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    EXPECT_EQ(std::string(3000, 'b'), content.str());
}

TEST_F(RestFileDownloaderTest, ABodyThatCannotBeWrittenIsAFailure)
{
    LoopbackServer server;
    const std::filesystem::path root = m_Root;
    std::ofstream(root / "plain").put('x');
    RestFileDownloader downloader;
    WWWRestClient client;
    EXPECT_FALSE(downloader.SetFilePath((root / "plain" / "below.txt").string()));
    client.SetUrl(server.Url("/ok"));
    client.SetDownloader(&downloader);
    ASSERT_TRUE(client.Get());
    ASSERT_TRUE(PollUntilDone(client, downloader));
    EXPECT_TRUE(downloader.IsFailed());
}
