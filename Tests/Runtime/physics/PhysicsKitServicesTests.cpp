// What the physics kit gets from the engine: its error reports in the log,
// memory streams, and memory of its own label.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/physics/PhysicsKitServices.h"
#include "Tests/common/LogCapture.h"

namespace
{
// The observer is installed as a bare function address with no context argument, so what it
// receives is gathered here; each case empties the list before its report.
std::vector<LogEntry> s_Entries;
void KeepEntry(const LogEntry& entry) { s_Entries.push_back(entry); }
} // namespace

TEST(PhysicsKitServices, KitErrorsReachTheLogByCode)
{
    struct Case
    {
        physx::PxErrorCode code;
        std::vector<int> modes;
    };
    // An empty mode list means the code must log nothing. Debug info is expected twice, first as a
    // log entry and then as an error, both with the same message.
    const Case cases[] = {
        {physx::eINVALID_PARAMETER, {kLogModeError}},
        {physx::eINTERNAL_ERROR, {kLogModeError}},
        {physx::eDEBUG_INFO, {kLogModeLog, kLogModeError}},
        {physx::eDEBUG_WARNING, {}},
        {physx::ePERF_WARNING, {}},
    };
    for (const Case& c : cases)
    {
        LogCapture capture;
        s_Entries.clear();
        const LogEntryObserver previous = SetLogEntryObserver(&KeepEntry);
        GetPhysicsErrorStream().reportError(c.code, "the shape is not valid", "PxShape.cpp", 77);
        // The old observer goes back before the first check, because a failing ASSERT returns from
        // the test at once and would leave this one installed.
        SetLogEntryObserver(previous);
        ASSERT_EQ(c.modes.size(), s_Entries.size()) << "code " << int(c.code);
        for (size_t i = 0; i < s_Entries.size(); ++i)
        {
            EXPECT_EQ(c.modes[i], s_Entries[i].mode);
            EXPECT_EQ("the shape is not valid", s_Entries[i].message);
        }
        // Only the last entry is asked for file and line: for debug info that is the error, not
        // the log entry before it.
        if (!s_Entries.empty())
        {
            EXPECT_EQ("PxShape.cpp", s_Entries.back().file) << "the error carries the kit's file and line";
            EXPECT_EQ(77, s_Entries.back().line);
        }
    }
}

TEST(PhysicsKitServices, AStreamGrowsByAPageOrTwiceTheWrite)
{
    MemoryStream stream(nullptr, 0);
    const std::vector<uint8_t> ten(10, 7);
    EXPECT_EQ(10u, stream.write(ten.data(), 10));
    EXPECT_EQ(4096u, stream.GetCapacity());
    // Filled to the last byte: a write that would reach the end grows first.
    const std::vector<uint8_t> fill(4085, 1);
    // 10 + 4085 = 4095 bytes, one short of the block of 4096, is the most it takes without
    // growing.
    stream.write(fill.data(), uint32_t(fill.size()));
    EXPECT_EQ(4096u, stream.GetCapacity());
    EXPECT_EQ(4095u, stream.GetWrittenSize());
    const std::vector<uint8_t> big(5000, 9);
    EXPECT_EQ(5000u, stream.write(big.data(), 5000));
    // Twice the write, 2 * 5000, exceeds a page and is added to the old capacity: 14096. The
    // written size is 4095 + 5000 = 9095, so index 9094 is the last byte.
    EXPECT_EQ(4096u + 10000u, stream.GetCapacity());
    EXPECT_EQ(9095u, stream.GetWrittenSize());
    EXPECT_EQ(9, stream.GetData()[9094]);
    EXPECT_EQ(7, stream.GetData()[0]);
}

TEST(PhysicsKitServices, ReadsReturnOnlyTheBytesThatAreThere)
{
    // Written: nothing past the written bytes, though the block is larger.
    MemoryStream written(nullptr, 0);
    const char text[] = "cooked";
    // Six bytes leave out the terminating zero, so reads of 4 and 60 give 4, then 2, then nothing.
    written.write(text, 6);
    char out[64];
    EXPECT_EQ(4u, written.read(out, 4));
    EXPECT_EQ(2u, written.read(out, 60));
    EXPECT_EQ(0u, written.read(out, 60));

    // Wrapped: the whole block, and never more.
    uint8_t bytes[5] = {1, 2, 3, 4, 5};
    MemoryStream wrapped(bytes, 5);
    EXPECT_EQ(3u, wrapped.read(out, 3));
    EXPECT_EQ(2u, wrapped.read(out, 10));
    EXPECT_EQ(4, out[0]);
    EXPECT_EQ(5, out[1]);
}

TEST(PhysicsKitServices, KitMemoryIsAlignedForIt)
{
    void* block = GetNovodexAllocator().allocate(24, "Test", __FILE__, __LINE__);
    ASSERT_NE(nullptr, block);
    // 24 is no multiple of 16, so the alignment cannot come from the size asked for.
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(block) % 16);
    GetNovodexAllocator().deallocate(block);
}
