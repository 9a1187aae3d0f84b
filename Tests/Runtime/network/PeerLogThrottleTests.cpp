// The throttle of lines peers cause: the first line of each kind per
// connection, a steady rate of first lines per address, summaries of what
// was left out, and forgetting, so that a later peer's first refusal is
// always written.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/network/PeerLogThrottle.h"

namespace
{
struct Written
{
    int lines = 0;
    int summaries = 0;
    int errorSummaries = 0;
};

// Lines of one kind from each of the connections at the time.
Written Send(PeerLogThrottle& throttle, uint32_t address, uint16_t port, int count, double now, const std::string& line = "Dropped Network.Destroy",
             bool error = true)
{
    Written written;
    for (int i = 0; i < count; ++i)
    {
        PeerLogThrottle::Summary summary;
        written.lines += throttle.Admit(PeerLogThrottle::ConnectionKey(address, port), line, error, now, summary, "peer") ? 1 : 0;
        written.summaries += summary.text.empty() ? 0 : 1;
        written.errorSummaries += summary.error ? 1 : 0;
    }
    return written;
}
} // namespace

TEST(PeerLogThrottleTest, ALaterConnectionsFirstLineOfAKindIsWritten)
{
    PeerLogThrottle throttle;
    EXPECT_EQ(Send(throttle, 1, 100, 1000, 0.0).lines, 1);
    // The same kind from a later connection of the same address, at once
    // and after a quiet while, and from another address.
    EXPECT_EQ(Send(throttle, 1, 101, 5, 1.0).lines, 1);
    EXPECT_EQ(Send(throttle, 1, 100, 5, 1.0 + PeerLogThrottle::kForgetSeconds).lines, 1);
    EXPECT_EQ(Send(throttle, 2, 100, 5, 1.0).lines, 1);
}

TEST(PeerLogThrottleTest, AReconnectLoopWritesAtTheAddressRate)
{
    PeerLogThrottle throttle;
    // A thousand connections in 20 s, each with its session's lines (the
    // information a debug level asks for), an error twice, and the summary
    // of what it left out when it ends.
    int lines = 0;
    for (uint16_t port = 0; port < 1000; ++port)
    {
        const double now = port * 0.02;
        for (const char* session : {"New connection established", "Sent initalization to player", "Scope index is now in scope", "A client has disconnected"})
            lines += Send(throttle, 1, port, 1, now, session, false).lines;
        lines += Send(throttle, 1, port, 2, now).lines;
        PeerLogThrottle::Summary summary;
        throttle.Forget(PeerLogThrottle::ConnectionKey(1, port), now, summary, "peer");
        lines += summary.text.empty() ? 0 : 1;
    }
    // Error lines and information lines each at the address's rate.
    const int most = 2 * int(PeerLogThrottle::kAddressBurst + 20.0 / PeerLogThrottle::kAddressRefillSeconds) + 1;
    EXPECT_LE(lines, most);
    EXPECT_GE(lines, int(PeerLogThrottle::kAddressBurst));
    // What was left out is still summed up, once the address has lines again.
    Send(throttle, 1, 5000, 2, 100.0);
    PeerLogThrottle::Summary summary;
    throttle.Forget(PeerLogThrottle::ConnectionKey(1, 5000), 100.0, summary, "peer");
    EXPECT_NE(summary.text.find("more lines caused by messages from peer were left out"), std::string::npos);
    EXPECT_GT(std::stoull(summary.text), 4000u);
}

TEST(PeerLogThrottleTest, LeftOutLinesAreSummedUpAndForgottenWithTheirConnection)
{
    PeerLogThrottle throttle;
    // Counted lines come out as a summary at most every kSummarySeconds.
    Written first = Send(throttle, 1, 100, 500, 0.0);
    EXPECT_EQ(first.lines, 1);
    EXPECT_EQ(first.summaries, 0);
    EXPECT_EQ(Send(throttle, 1, 100, 500, 5.0).summaries, 0);
    EXPECT_EQ(Send(throttle, 1, 100, 1, PeerLogThrottle::kSummarySeconds).summaries, 1);
    EXPECT_EQ(Send(throttle, 1, 100, 500, PeerLogThrottle::kSummarySeconds + 1.0).summaries, 0);
    Send(throttle, 1, 100, 7, PeerLogThrottle::kSummarySeconds + 2.0);
    PeerLogThrottle::Summary summary;
    throttle.Forget(PeerLogThrottle::ConnectionKey(1, 100), PeerLogThrottle::kSummarySeconds + 2.0, summary, "127.0.0.1:100");
    EXPECT_EQ(summary.text, "507 more lines caused by messages from 127.0.0.1:100 were left out");
    EXPECT_TRUE(summary.error);
    // Information lines left out sum up as information.
    Send(throttle, 1, 101, 3, 50.0, "Added RPC to buffer.", false);
    throttle.Forget(PeerLogThrottle::ConnectionKey(1, 101), 50.0, summary, "127.0.0.1:101");
    EXPECT_EQ(summary.text, "2 more lines caused by messages from 127.0.0.1:101 were left out");
    EXPECT_FALSE(summary.error);
    EXPECT_EQ(throttle.GetConnectionCount(), 0u);
    // More connections than it remembers: the newest one still writes.
    for (uint16_t port = 0; port < PeerLogThrottle::kMaxRemembered + 10; ++port)
        Send(throttle, 100 + port, port, 1, 100.0 + port);
    EXPECT_LE(throttle.GetConnectionCount(), PeerLogThrottle::kMaxRemembered);
    EXPECT_EQ(Send(throttle, 9999, 1, 1, 1000.0).lines, 1);
}
