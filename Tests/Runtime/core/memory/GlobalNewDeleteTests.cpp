/*
 * Checks that the replaced global new and delete send their memory to the heap behind the
 * NewDelete label, and how they fail. The first tests allocate through the different operator
 * forms and ask that heap whether it owns the result. The later ones swap in an allocator that has
 * no memory and watch the console. While it is in place any ordinary new fails as well, so it is
 * removed before the assertions build their strings.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "Runtime/core/memory/BaseAllocator.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Tests/Runtime/core/memory/MemoryTestSupport.h"

// This executable always links the replacement of the global new and delete.

namespace
{
BaseAllocator* NewDeleteHeap() { return GetMemoryManager().GetAllocator(kMemNewDelete); }

// Sizes the compiler can't see through, so it neither folds nor warns about them.
size_t Opaque(size_t size)
{
    // Reading a volatile is a side effect the compiler must carry out, so the value stays unknown
    // to it.
    volatile size_t hidden = size;
    return hidden;
}
}

TEST(GlobalNewDelete, ZeroSizeNewGivesAtLeastFourBytes)
{
    void* p = ::operator new(Opaque(0));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(NewDeleteHeap()->Contains(p));
    EXPECT_GE(NewDeleteHeap()->GetPtrSize(p), 4u);
    // Writing four bytes shows that the minimum is usable memory and not just a reported number.
    memset(p, 0xAB, 4);
    ::operator delete(p);
}

TEST(GlobalNewDelete, EveryFormIsServedUnderNewDelete)
{
    int* single = new int(5);
    int* array = new int[100];
    int* nothrowSingle = new (std::nothrow) int(6);
    // 64 is above the usual default alignment for new, so these two expressions call the overloads
    // that take an alignment.
    struct alignas(64) Wide { char bytes[64]; };
    Wide* wide = new Wide;
    Wide* wideArray = new Wide[3];
    // The casts give the list one element type, which the deduction of the initializer list needs.
    for (const void* p : {static_cast<const void*>(single), static_cast<const void*>(array), static_cast<const void*>(nothrowSingle),
                          static_cast<const void*>(wide), static_cast<const void*>(wideArray)})
        EXPECT_TRUE(NewDeleteHeap()->Contains(p));
    EXPECT_TRUE(IsAligned(wide, 64));
    EXPECT_TRUE(IsAligned(wideArray, 64));
    delete single;
    delete[] array;
    delete nothrowSingle;
    delete wide;
    delete[] wideArray;

    // The standard library's containers go through the same path.
    std::vector<std::string> words(50, std::string(100, 'w'));
    EXPECT_TRUE(NewDeleteHeap()->Contains(words.data()));
    // 100 characters exceed the buffer kept inside the string object in the common libraries, so
    // the text is a heap block of its own.
    EXPECT_TRUE(NewDeleteHeap()->Contains(words[7].data()));
}

TEST(GlobalNewDelete, FailedNewThrowsAndNothrowNewGivesNull)
{
    LogCapture capture;
    const size_t huge = Opaque(SIZE_MAX - 8);
    EXPECT_THROW((void)::operator new(huge), std::bad_alloc);
    EXPECT_THROW((void)::operator new[](huge), std::bad_alloc);
    EXPECT_EQ(::operator new(huge, std::nothrow), nullptr);
    EXPECT_EQ(::operator new[](huge, std::nothrow), nullptr);
}

namespace
{
size_t CountOccurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    // Continues behind each match, so overlapping matches count once. The part must not be empty,
    // or the position would stop moving.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// Routes the NewDelete label to an allocator without memory while alive.
class FailingNewDelete
{
public:
    // The swap returns the allocator that was in place, which the destructor needs to restore it.
    FailingNewDelete() : m_Previous(GetMemoryManager().SetAllocatorForTesting(kMemNewDelete, &m_Failing)) {}
    ~FailingNewDelete() { GetMemoryManager().SetAllocatorForTesting(kMemNewDelete, m_Previous); }
    // A copy would carry the same saved pointer and a second destructor would restore it too,
    // possibly in the wrong order.
    FailingNewDelete(const FailingNewDelete&) = delete;
    FailingNewDelete& operator=(const FailingNewDelete&) = delete;

private:
    // Must be declared before m_Previous: members are initialised in declaration order, and the
    // initialiser of m_Previous passes this object's address on.
    FailingAllocator m_Failing;
    BaseAllocator* m_Previous;
};
}

// The report cannot use the global new it reports on: it is printed once
// from a fixed buffer, and the new throws.
TEST(GlobalNewDelete, FailingAllocatorReportsOnceAndThrows)
{
    ConsoleCapture console;
    bool threw = false;
    {
        // The inner scope restores the real heap before the checks, since those use new for their
        // own strings.
        FailingNewDelete failing;
        try
        {
            (void)::operator new(Opaque(100));
        }
        catch (const std::bad_alloc&)
        {
            threw = true;
        }
    }
    EXPECT_TRUE(threw);
    const std::string text = console.Text();
    // Exactly one report: if reporting went through the failing new itself, it would trigger
    // further reports.
    EXPECT_EQ(CountOccurrences(text, "Could not allocate memory: System out of memory!"), 1u) << text;
    EXPECT_NE(text.find("Trying to allocate: 100B with 16 alignment. MemoryLabel: NewDelete"), std::string::npos) << text;
}

// A report whose own logging runs out of memory still answers null.
TEST(GlobalNewDelete, ReportThatCannotLogStillAnswersNull)
{
    ConsoleCapture console;
    FailingAllocator failingResource;
    BaseAllocator* previous = GetMemoryManager().SetAllocatorForTesting(kMemResource, &failingResource);
    // Starts as a value that is not null, so the check at the end proves that the call returned
    // null and did not leave the variable alone.
    void* result = reinterpret_cast<void*>(1);
    bool threw = false;
    {
        // With both labels failing, the request fails and so does every new that the report's
        // logging makes.
        FailingNewDelete failing;
        try
        {
            result = AllocateMemory(Opaque(64), 16, kMemResource, kAllocateOptionNone, __FILE__, __LINE__);
        }
        catch (...)
        {
            // Catches everything, because an exception of any type that leaves AllocateMemory
            // breaks the promise to answer null.
            threw = true;
        }
    }
    // Restores the label before failingResource goes out of scope; otherwise the manager would
    // keep a dangling pointer.
    GetMemoryManager().SetAllocatorForTesting(kMemResource, previous);
    EXPECT_FALSE(threw);
    EXPECT_EQ(result, nullptr);
    EXPECT_NE(console.Text().find("MemoryLabel: Resource"), std::string::npos);
}
