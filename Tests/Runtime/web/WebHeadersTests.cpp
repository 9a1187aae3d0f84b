/*
 * Drives the web request helpers directly, with no server: header text, status codes, and the
 * download and upload handlers. ParseHeaders or AddHeader fills a WWWHeaders value and
 * FormatHeaders turns it back into text, so one string comparison covers names, values and order.
 * The handler tests call the handlers by hand and check sizes, capacity and progress between the
 * calls. Each handler is made with new and given back through Release, not delete.
 */
#include <gtest/gtest.h>

#include "Tests/common/LogCapture.h"

#include "Runtime/web/WWWHeaders.h"
#include "Runtime/web/WebHandlers.h"

TEST(WWWHeaders, ParsesHeaderTexts)
{
    struct Case
    {
        const char* text;
        const char* formatted;
    };
    // A repeated name joins its values with a comma under the first spelling, and an empty first
    // value still counts, hence ",1". A later empty value clears the entry instead. Spaces before
    // a value go, those after it stay. Lines without a colon, the status line among them, are
    // skipped, and a lone \r or \n ends a line too.
    const Case cases[] = {
        {"", ""},
        {"  \r\n \t", ""},
        {"Name:   value  \r\n", "Name: value  \r\n"},
        {"A:\r\nA: 1\r\n", "A: ,1\r\n"},
        {"X-Key: a\nx-key: b\n", "X-Key: a,b\r\n"},
        {"HTTP/1.1 200 OK\r\nB: 2\r\n", "B: 2\r\n"},
        {"\r\n\r\nB: 2\rC: 3", "B: 2\r\nC: 3\r\n"},
        {"B: 2\nno colon here", "B: 2\r\n"},
        {"A: 1\nA:\n", "A: \r\n"},
    };
    for (const Case& c : cases)
    {
        WWWHeaders headers;
        ParseHeaders(headers, c.text);
        EXPECT_EQ(c.formatted, FormatHeaders(headers)) << c.text;
    }
}

TEST(WWWHeaders, FormatsInCaseFoldedOrder)
{
    WWWHeaders headers;
    AddHeader(headers, "B", "2", false);
    AddHeader(headers, "a", "1", false);
    AddHeader(headers, "ab", "3", false);
    // Plain byte order would put "B" before both lowercase names.
    EXPECT_EQ("a: 1\r\nab: 3\r\nB: 2\r\n", FormatHeaders(headers));
    // With true the new value replaces the stored 1, and "A" finds the entry made as "a".
    AddHeader(headers, "A", "9", true);
    EXPECT_EQ("9", headers.at("a"));
}

TEST(StatusHelper, ClassifiesCodes)
{
    StatusHelper status;
    for (int code : {300, 301, 302, 303, 305, 307})
    {
        status.SetStatusCode(code);
        EXPECT_TRUE(status.IsRedirectStatus()) << code;
        EXPECT_FALSE(status.IsFinalStatus()) << code;
    }
    // 304 and 306 lie among the redirect codes but end the request.
    for (int code : {304, 306, 200, 404})
    {
        status.SetStatusCode(code);
        EXPECT_FALSE(status.IsRedirectStatus()) << code;
        EXPECT_TRUE(status.IsFinalStatus()) << code;
    }
    // Interim answers: another status follows them.
    for (int code : {100, 101})
    {
        status.SetStatusCode(code);
        EXPECT_FALSE(status.IsFinalStatus()) << code;
    }
    status.SetStatusCode(399);
    EXPECT_FALSE(status.IsErrorStatus());
    status.SetStatusCode(400);
    EXPECT_TRUE(status.IsErrorStatus());
}

TEST(DownloadHandlerBuffer, MeasuresProgressAgainstItsCapacity)
{
    DownloadHandlerBuffer* buffer = new DownloadHandlerBuffer();
    EXPECT_EQ(0.0f, buffer->GetProgress());
    buffer->OnContentLength(1000);
    const std::string quarter(250, 'q');
    EXPECT_EQ(250u, buffer->ReceiveData(quarter.data(), 250));
    EXPECT_FLOAT_EQ(0.25f, buffer->GetProgress());
    const std::string more(1000, 'm');
    // 250 + 1000 bytes pass the announced 1000, so the array must grow and progress must not
    // exceed 1.
    buffer->ReceiveData(more.data(), 1000);
    EXPECT_GE(buffer->GetCapacity(), 1250u);
    EXPECT_LE(buffer->GetProgress(), 1.0f);
    EXPECT_EQ(1250u, buffer->GetSize());
    buffer->CompleteContent();
    EXPECT_TRUE(buffer->IsDone());
    EXPECT_EQ(1.0f, buffer->GetProgress());
    buffer->Release();
}

TEST(DownloadHandlerBuffer, AnnouncedLengthReservesOnlyUpToItsCap)
{
    DownloadHandlerBuffer* buffer = new DownloadHandlerBuffer();
    buffer->OnContentLength(0x7FFFFFFFull);
    EXPECT_EQ(0x7FFFFFFFull, buffer->GetCapacity());
    EXPECT_EQ(0.0f, buffer->GetProgress());
    buffer->Release();
}

// An endless body in pieces of an odd size: doubling the array would have
// reserved nearly twice the limit for the last stretch before the refusal.
TEST(DownloadHandlerBuffer, AnEndlessBodyNeverReservesPastTheLimit)
{
    DownloadHandlerBuffer* buffer = new DownloadHandlerBuffer();
    const std::string piece(1000, 'e');
    uint64_t fed = 0;
    {
        LogCapture log;
        // A refused piece returns a different count than its size and ends the loop. It must leave
        // nothing behind, so the stored size equals the bytes counted here.
        while (buffer->ReceiveData(piece.data(), uint32_t(piece.size())) == piece.size())
            fed += piece.size();
        EXPECT_EQ(1u, log.Count("Web response body is larger than the download limit"));
    }
    EXPECT_EQ(fed, buffer->GetSize());
    // The refusal came no earlier than needed: one more piece would have passed the limit.
    EXPECT_GT(fed + piece.size(), DownloadHandlerBuffer::kMaxBodySize);
    EXPECT_LE(buffer->GetCapacity(), DownloadHandlerBuffer::kMaxBodySize);
    buffer->Release();
}

TEST(UploadHandlerRaw, ReadsWhatRemains)
{
    UploadHandlerRaw* upload = new UploadHandlerRaw("abcdef", 6);
    char out[16] = {};
    EXPECT_EQ(4u, upload->Read(out, 1, 4));
    EXPECT_EQ(2u, upload->GetRemaining());
    // Ten bytes are asked for but 6 - 4 = 2 are left; a read at the end then gives 0.
    EXPECT_EQ(2u, upload->Read(out, 1, 10));
    EXPECT_EQ(0u, upload->Read(out, 1, 10));
    EXPECT_EQ(1.0f, upload->GetProgress());
    upload->ResetPosition();
    EXPECT_EQ(6u, upload->GetRemaining());
    upload->Release();

    UploadHandlerRaw* empty = new UploadHandlerRaw(nullptr, 0);
    // With no data at all a read reports failure, not 0, while progress already stands at 1.
    EXPECT_EQ(UploadHandler::kReadFailed, empty->Read(out, 1, 1));
    EXPECT_EQ(1.0f, empty->GetProgress());
    empty->Release();
}
