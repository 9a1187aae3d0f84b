/*
 * Holds immutable text as one pointer that leads either into the common strings or just past the
 * header of a counted heap copy. Assign picks between the two, Copy adds a share, and Release
 * drops one and frees the block with the last. IsHeapCopy must be asked before HeaderOf, because
 * common text has no header in front of it.
 */
#include "Runtime/core/utility/SharedConstString.h"

#include <atomic>
#include <cstddef>
#include <cstring>

#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/utility/CommonStringTable.h"
#include "Runtime/core/utility/CommonStrings.h"

namespace
{
// Heap copies are laid out as {count, label, text, terminating zero}.
struct SharedStringHeader
{
    std::atomic<int32_t> count;
    MemoryLabel label;
};
static_assert(sizeof(SharedStringHeader) == 8, "the text follows the 8-byte header");
static_assert(std::atomic<int32_t>::is_always_lock_free, "counts must be lock-free");

SharedStringHeader* HeaderOf(const char* text)
{
    return reinterpret_cast<SharedStringHeader*>(const_cast<char*>(text) - sizeof(SharedStringHeader));
}

bool IsHeapCopy(const char* text)
{
    return text != nullptr && !IsInTypeTreeCommonStrings(text);
}

const char* CommonEmptyString()
{
    return TypeTreeCommonStrings + kTypeTreeCommonEmptyStringOffset;
}
}

void SharedConstString::Init() noexcept
{
    // Overwrites the pointer without releasing it, so the string must hold no share at this point.
    m_Text = CommonEmptyString();
}

void SharedConstString::Assign(const char* text, MemoryLabel label)
{
    if (text == m_Text)
        return;
    const char* shared = CommonStringTable::Find(text);
    if (shared == nullptr && text != nullptr)
    {
        const size_t length = strlen(text);
        void* block = AllocateMemory(sizeof(SharedStringHeader) + length + 1, kDefaultMemoryAlignment, label, kAllocateOptionNone, __FILE__, __LINE__);
        if (block != nullptr)
        {
            SharedStringHeader* header = new (block) SharedStringHeader{{1}, label};
            char* copy = reinterpret_cast<char*>(header + 1);
            memcpy(copy, text, length + 1);
            shared = copy;
        }
    }
    // Release only now: text may be this string's own heap copy.
    Release();
    // A failed allocation ends up here as the empty string.
    m_Text = shared != nullptr ? shared : CommonEmptyString();
}

void SharedConstString::Copy(const SharedConstString& other) noexcept
{
    if (other.m_Text == m_Text)
        return;
    // Relaxed order is enough: other already holds a share, so the count cannot reach zero
    // meanwhile.
    if (IsHeapCopy(other.m_Text))
        HeaderOf(other.m_Text)->count.fetch_add(1, std::memory_order_relaxed);
    Release();
    m_Text = other.m_Text != nullptr ? other.m_Text : CommonEmptyString();
}

void SharedConstString::Release() noexcept
{
    if (IsHeapCopy(m_Text))
    {
        SharedStringHeader* header = HeaderOf(m_Text);
        // fetch_sub returns the old count, so 1 means this was the last share. acq_rel makes the
        // other owners' earlier accesses happen before the free.
        if (header->count.fetch_sub(1, std::memory_order_acq_rel) == 1)
        {
            // The label lives in the block being freed, so it is copied out first.
            const MemoryLabel label = header->label;
            header->~SharedStringHeader();
            FreeMemory(header, label);
        }
    }
    // Makes a second Release do nothing.
    m_Text = nullptr;
}

bool SharedConstString::IsCommon() const
{
    return !IsHeapCopy(m_Text);
}

int32_t SharedConstString::GetReferenceCount() const
{
    return IsHeapCopy(m_Text) ? HeaderOf(m_Text)->count.load(std::memory_order_relaxed) : 0;
}
