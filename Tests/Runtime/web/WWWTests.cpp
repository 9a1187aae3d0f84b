#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "Runtime/core/threads/JobSystem.h"
#include "Runtime/core/utility/Version.h"
#include "Runtime/web/WWW.h"
#include "Tests/Runtime/web/LoopbackServer.h"

namespace
{
bool WaitDone(WWW* www, double seconds = 30.0)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!www->IsDone() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return www->IsDone();
}

std::string Body(WWW* www)
{
    return std::string(reinterpret_cast<const char*>(www->GetData()), www->GetSize());
}

WWW* Get(const std::string& url)
{
    return CreateWWW(url.c_str(), nullptr, -1, {}, false, 0, 0, 0);
}
} // namespace

TEST(WWW, VersionHeaderOnlyForHttpAddresses)
{
    const std::map<std::string, std::string> caller = {{"X-Norva-Version", "mine"}, {"A", "1"}};
    for (const char* url : {"http://x/", "https://x/", "httpfoo"})
    {
        const auto headers = MakeRequestHeaders(url, caller);
        EXPECT_EQ(GetNorvaVersionText(), headers.at("X-Norva-Version")) << url;
        EXPECT_EQ("1", headers.at("A"));
    }
    for (const char* url : {"file:///tmp/x", "ftp://x/", "htt"})
        EXPECT_EQ("mine", MakeRequestHeaders(url, caller).at("X-Norva-Version")) << url;
}

TEST(WWW, GetDeliversTheBodyAndSendsTheVersion)
{
    LoopbackServer server;
    WWW* www = Get(server.Url("/ok"));
    ASSERT_TRUE(WaitDone(www));
    EXPECT_EQ("", www->GetError());
    EXPECT_EQ("hello", Body(www));
    EXPECT_EQ(1.0f, www->GetProgress());
    EXPECT_EQ(0.0, www->GetETA());
    EXPECT_EQ(1, www->GetKind());
    const std::string headers = www->GetResponseHeaders();
    EXPECT_NE(std::string::npos, headers.find("Content-Type: text/plain\r\n")) << headers;
    EXPECT_LT(headers.find("Content-Length: 5\r\n"), headers.find("Content-Type")) << headers;
    EXPECT_NE(std::string::npos, headers.find("Status: HTTP/1.1 200 no error\r\n"));
    ASSERT_EQ(1u, server.Requests().size());
    EXPECT_EQ(GetNorvaVersionText(), server.Requests()[0].Header("X-Norva-Version"));
    EXPECT_EQ("GET", server.Requests()[0].method);
    www->Release();
}

TEST(WWW, RedirectsAndErrors)
{
    LoopbackServer server;
    WWW* redirected = Get(server.Url("/redirect"));
    WWW* notModified = Get(server.Url("/notmod"));
    WWW* missing = Get(server.Url("/missing"));
    ASSERT_TRUE(WaitDone(redirected));
    ASSERT_TRUE(WaitDone(notModified));
    ASSERT_TRUE(WaitDone(missing));
    EXPECT_EQ("hello", Body(redirected));
    EXPECT_EQ("", redirected->GetError());
    EXPECT_EQ("", notModified->GetError());
    EXPECT_EQ("not found", missing->GetError());
    EXPECT_EQ("no such page", Body(missing));
    redirected->Release();
    notModified->Release();
    missing->Release();
}

TEST(WWW, PostSendsItsBodyWithItsLength)
{
    LoopbackServer server;
    const std::string form = "name=norva&x=1";
    WWW* www = CreateWWW(server.Url("/echo").c_str(), form.data(), static_cast<int32_t>(form.size()), {{"X-Extra", "e"}}, false, 0, 0, 0);
    ASSERT_TRUE(WaitDone(www));
    EXPECT_EQ(1.0f, www->GetUploadProgress());
    ASSERT_EQ(1u, server.Requests().size());
    const LoopbackRequest request = server.Requests()[0];
    EXPECT_EQ("POST", request.method);
    EXPECT_EQ(std::to_string(form.size()), request.Header("Content-Length"));
    EXPECT_EQ(form, request.body);
    EXPECT_EQ("e", request.Header("X-Extra"));
    www->Release();

    // A body of length 0 is no body.
    WWW* empty = CreateWWW(server.Url("/echo").c_str(), form.data(), 0, {}, false, 0, 0, 0);
    ASSERT_TRUE(WaitDone(empty));
    EXPECT_FALSE(static_cast<iPhoneWWW*>(empty)->HasUploadHandler());
    EXPECT_EQ("GET", server.Requests()[1].method);
    empty->Release();
}

TEST(WWWConnection, MethodCodesAndRefusedBodies)
{
    LoopbackServer server;
    EXPECT_STREQ("unknown", WWWConnection::GetMethodText(7, nullptr));
    EXPECT_STREQ("PATCH", WWWConnection::GetMethodText(WWWConnection::kMethodCustom, "PATCH"));
    {
        StatusWithHeaders status;
        DownloadHandlerBuffer* download = new DownloadHandlerBuffer();
        WWWConnection connection;
        ASSERT_EQ(WWWConnection::kStarted,
                  connection.Start(server.Url("/echo").c_str(), -1, 7, "", 0, 1, nullptr, nullptr, download, &status, false));
        connection.Wait();
        EXPECT_TRUE(download->IsDone());
        EXPECT_EQ(200, status.status.GetStatusCode());
        download->Release();
    }
    ASSERT_EQ(1u, server.Requests().size());
    EXPECT_EQ("unknown", server.Requests()[0].method);

    // An upload handler that cannot be read: never sent, and it says why.
    UploadHandlerRaw* unreadable = new UploadHandlerRaw(nullptr, 0);
    WWWConnection refused;
    StatusWithHeaders status;
    EXPECT_EQ(WWWConnection::kRefused, refused.Start(server.Url("/echo").c_str(), -1, 1, "", 0, 1, nullptr, unreadable, nullptr, &status, false));
    EXPECT_FALSE(refused.GetErrorText().empty());
    unreadable->Release();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(1u, server.Requests().size());
}

TEST(WWW, EtaIsZeroBeforeDataAndAfterCompletion)
{
    LoopbackServer server;
    WWW* www = Get(server.Url("/slow?ms=1500"));
    EXPECT_EQ(0.0, www->GetETA());
    // Nothing is sent, so the upload counts as done only once an answer arrives.
    EXPECT_EQ(0.0f, www->GetUploadProgress());
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    double seen = 0.0;
    float uploadOnData = 0.0f;
    while (!www->IsDone() && std::chrono::steady_clock::now() < end)
    {
        if (static_cast<iPhoneWWW*>(www)->GetPartialSize() > 0 && seen == 0.0)
        {
            seen = www->GetETA();
            uploadOnData = www->GetUploadProgress();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(www->IsDone());
    EXPECT_GT(seen, 0.0);
    EXPECT_EQ(1.0f, uploadOnData);
    EXPECT_EQ(0.0, www->GetETA());
    EXPECT_EQ(30u, www->GetSize());
    www->Release();
}

TEST(WWW, DisposeWithCancelReturnsAtOnceWithoutFinishing)
{
    CreateJobSystem();
    {
        LoopbackServer server;
        WWW* www = Get(server.Url("/slow?ms=10000"));
        ASSERT_TRUE(server.WaitForRequest("/slow", 10.0));
        www->Retain(); // the test keeps looking at it
        const auto before = std::chrono::steady_clock::now();
        WWW::Dispose(www, true);
        EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2));
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!www->IsTransferDone() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_TRUE(www->IsTransferDone());
        while (www->GetRefCount() > 1 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_EQ(1, www->GetRefCount());
        EXPECT_FALSE(www->IsDownloadComplete()); // no finish reached the buffer
        www->Release();
    }
    DestroyJobSystem();
}

TEST(WWW, LastReleaseWaitsForTheTransfer)
{
    LoopbackServer server;
    WWW* www = Get(server.Url("/slow?ms=600"));
    ASSERT_TRUE(server.WaitForRequest("/slow", 10.0));
    const auto before = std::chrono::steady_clock::now();
    EXPECT_TRUE(www->Release());
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(200));
}

TEST(WWWConnection, ADownloadHandlerThatStopsTakingEndsTheRequestWithAnError)
{
    // Keeps at most 10 bytes, as a full buffer would.
    struct Capped : DownloadHandlerBuffer
    {
        uint32_t ReceiveData(const void* data, uint32_t length) override
        {
            return GetSize() + length > 10 ? 0 : DownloadHandlerBuffer::ReceiveData(data, length);
        }
    };
    LoopbackServer server;
    StatusWithHeaders status;
    Capped* download = new Capped();
    {
        WWWConnection connection;
        ASSERT_EQ(WWWConnection::kStarted,
                  connection.Start(server.Url("/big?n=100000").c_str(), -1, 0, "", 0, 1, nullptr, nullptr, download, &status, false));
        connection.Wait();
        EXPECT_TRUE(download->IsDone());
        EXPECT_EQ("The receiver could not keep the response body", connection.GetErrorText());
    }
    EXPECT_LE(download->GetSize(), 10u);
    download->Release();
}

TEST(WWW, ItsAddressIsShownWithoutCredentials)
{
    struct Case
    {
        const char* url;
        const char* shown;
    };
    const Case cases[] = {
        {"http://user:secret@127.0.0.1:9/a?b=c@d", "http://127.0.0.1:9/a?b=c@d"},
        {"https://user@host/x", "https://host/x"},
        {"http://a:b@c@host", "http://host"},
        {"http://host/path@x", "http://host/path@x"},
        {"file:///tmp/x", "file:///tmp/x"},
        {"no address", "no address"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.shown, WWWConnection::WithoutCredentials(c.url)) << c.url;
    WWW* www = Get("http://user:secret@127.0.0.1:9/x");
    EXPECT_EQ("http://127.0.0.1:9/x", www->GetUrl());
    www->Cancel();
    www->Release();
}
