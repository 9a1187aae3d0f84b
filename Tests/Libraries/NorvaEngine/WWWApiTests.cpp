// NorvaEngine.WWW against a server on 127.0.0.1 in the test process.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "Libraries/NorvaEngine/WWW.h"
#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/String.h"
#include "Tests/Libraries/NorvaEngine/EngineApiTestSupport.h"
#include "Tests/common/LogCapture.h"
#include "Tests/Runtime/web/LoopbackServer.h"

namespace
{
// The engine keeps a class of its own by this name at global scope.
using ManagedWWW = NorvaEngine::WWW;

// The WWW members take managed strings, so test literals pass through this conversion from UTF-8.
trx::String* Text(const std::string& text)
{
    return trx::String::FromUtf8(text);
}

// Polls every 2 ms for at most 30 seconds and returns false on a timeout, so callers assert the
// result before reading the response. The state is read once more at the end, so a request that
// finishes right at the deadline still counts as done. The steady clock keeps the limit
// independent of changes to the system time.
bool WaitDone(ManagedWWW* www)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!www->get_isDone() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return www->get_isDone();
}

using WWWApiTest = EngineApiTest;
} // namespace

TEST_F(WWWApiTest, PostsItsBodyAndThePairsOfItsHeaders)
{
    LoopbackServer server;
    // The body is exactly three bytes, copied without the literal's terminating zero, so the
    // server must see "a=1" and nothing after it.
    trx::Array<uint8_t>* body = trx::Array<uint8_t>::New(3);
    std::memcpy(body->begin(), "a=1", 3);
    // Headers form a flat array of alternating names and values. With three entries the last name
    // has no value and must be dropped rather than sent or read past the end.
    trx::Array<trx::String*>* headers = trx::Array<trx::String*>::New(3);
    (*headers)[0] = Text("X-One");
    (*headers)[1] = Text("1");
    (*headers)[2] = Text("X-Dangling");
    ManagedWWW* www = trx::New<ManagedWWW>();
    www->ConstructPost(Text(server.Url("/echo")), body, headers);
    ASSERT_TRUE(WaitDone(www));
    EXPECT_EQ(nullptr, www->get_error());
    // The count is asserted first because the next line takes element 0.
    ASSERT_EQ(1u, server.Requests().size());
    const LoopbackRequest request = server.Requests()[0];
    EXPECT_EQ("POST", request.method);
    EXPECT_EQ("a=1", request.body);
    EXPECT_EQ("1", request.Header("X-One"));
    EXPECT_FALSE(request.HasHeader("X-Dangling"));
    EXPECT_NE(std::string::npos, www->get_text()->ToUtf8().find("POST /echo"));
    EXPECT_NE(std::string::npos, www->get_responseHeadersString()->ToUtf8().find("Content-Length: "));
    www->Dispose();
}

TEST_F(WWWApiTest, BytesAreEmptyWhileRunningAndADisposedRequestRaises)
{
    LoopbackServer server;
    ManagedWWW* www = ManagedWWW::New(Text(server.Url("/slow?ms=2000")));
    // Waiting until the server has the request makes sure it is under way, while the delayed reply
    // keeps it from finishing before the reads below.
    ASSERT_TRUE(server.WaitForRequest("/slow", 10.0));
    // The two getters differ before completion: the bytes come back as an empty, non-null array,
    // while reading the text raises.
    trx::Array<uint8_t>* running = www->get_bytes();
    ASSERT_NE(nullptr, running);
    EXPECT_EQ(0, running->Length());
    const Raised early = RaisedBy([&] { www->get_text(); });
    EXPECT_EQ("NorvaEngine.NorvaException", early.className);
    // Disposing while the request still runs is allowed, and a second call has no effect. After
    // that, reading a property raises with a message of its own.
    www->Dispose();
    www->Dispose();
    const Raised raised = RaisedBy([&] { www->get_error(); });
    EXPECT_EQ("System.NullReferenceException", raised.className);
    EXPECT_EQ("WWW class has already been disposed.", raised.message);
}

TEST_F(WWWApiTest, HeaderTextBecomesADictionaryByUpperCaseName)
{
    // The first line is stored under STATUS. The two spellings of X-Dup fold into one upper-case
    // key with their values joined as "a, b". The lines "no separator" and "A:b" add no entry,
    // which is why the count is 2.
    auto* headers = ManagedWWW::ParseHeaderText(Text("HTTP/1.1 200 OK\r\nX-Dup: a\r\nx-dup: b\r\nno separator\r\nA:b\n"));
    trx::String* value = nullptr;
    ASSERT_TRUE(headers->TryGetValue(Text("X-DUP"), value));
    EXPECT_EQ("a, b", value->ToUtf8());
    ASSERT_TRUE(headers->TryGetValue(Text("STATUS"), value));
    EXPECT_EQ("HTTP/1.1 200 OK", value->ToUtf8());
    EXPECT_EQ(2, headers->get_Count());
    EXPECT_EQ("System.ArgumentException", RaisedBy([] { ManagedWWW::ParseHeaderText(nullptr); }).className);

    LoopbackServer server;
    ManagedWWW* www = ManagedWWW::New(Text(server.Url("/ok")));
    ASSERT_TRUE(WaitDone(www));
    // The headers of a real response go through the same upper-casing, so lookups have to use the
    // upper-case name.
    ASSERT_TRUE(www->get_responseHeaders()->TryGetValue(Text("CONTENT-TYPE"), value));
    EXPECT_EQ("text/plain", value->ToUtf8());
    www->Dispose();
}

TEST_F(WWWApiTest, AMissingPageGivesItsErrorAndBody)
{
    LoopbackServer server;
    ManagedWWW* www = ManagedWWW::New(Text(server.Url("/missing")));
    ASSERT_TRUE(WaitDone(www));
    // An error reply still completes the request: the error text is set, and the 12 bytes of the
    // body stay readable beside it.
    ASSERT_NE(nullptr, www->get_error());
    EXPECT_EQ("not found", www->get_error()->ToUtf8());
    EXPECT_EQ(12, www->get_bytes()->Length());
    www->Dispose();
}

TEST_F(WWWApiTest, TextIsDecodedInTheCharsetOfItsContentType)
{
    LoopbackServer server;
    // Quoted, followed by a further parameter.
    ManagedWWW* latin = ManagedWWW::New(Text(server.Url("/latin1")));
    ASSERT_TRUE(WaitDone(latin));
    // The bytes C3 A9 are the UTF-8 form of the accented e, which Latin-1 holds in the single byte
    // E9. Taking the reply for UTF-8 would not give this text.
    EXPECT_EQ("caf\xC3\xA9", latin->get_text()->ToUtf8());
    latin->Dispose();

    // A charset the runtime does not know is named in the log and UTF-8 used.
    ManagedWWW* odd = ManagedWWW::New(Text(server.Url("/oddcharset")));
    ASSERT_TRUE(WaitDone(odd));
    // The capture starts after the download has finished, so the logged charset name must come
    // from decoding inside get_text.
    LogCapture log;
    EXPECT_EQ("plain", odd->get_text()->ToUtf8());
    EXPECT_TRUE(log.Contains("klingon"));
    odd->Dispose();
}

TEST_F(WWWApiTest, RequestUrlsResolveAgainstTheLocalAddress)
{
    using NorvaEngine::WebRequestUrls;
    struct Case
    {
        const char* local;
        const char* target;
        const char* resolved;
    };
    const char* base = "http://a/b/c/d;p?q";
    const Case cases[] = {
        {base, "g", "http://a/b/c/g"},
        {base, "./g/", "http://a/b/c/g/"},
        {base, "../g", "http://a/b/g"},
        {base, "../../../g", "http://a/g"},
        {base, "/g", "http://a/g"},
        {base, "/./g/../h", "http://a/h"},
        {base, "//g/x", "http://g/x"},
        {base, "?y", "http://a/b/c/d;p?y"},
        {base, "#s", "http://a/b/c/d;p?q#s"},
        {base, "", "http://a/b/c/d;p?q"},
        {base, "https://other:8080/x?z", "https://other:8080/x?z"},
        {"file:///data/index.html", "level1.json", "file:///data/level1.json"},
        {"http://a", "x", "http://a/x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.resolved, WebRequestUrls::ResolveRequestUrl(Text(c.local), Text(c.target))->ToUtf8()) << c.local << " + " << c.target;
    // A local address without a scheme cannot serve as a base, so it raises instead of giving a
    // relative result.
    EXPECT_EQ("System.ArgumentException", RaisedBy([] { WebRequestUrls::ResolveRequestUrl(Text("pages/index"), Text("g")); }).className);
}
