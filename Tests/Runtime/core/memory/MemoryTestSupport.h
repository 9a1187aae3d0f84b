/*
 * Gives the memory tests an allocator that refuses all requests, an alignment check and a console
 * capture. The capture swaps a temporary file in as the console stream while it lives and puts the
 * former stream back when it ends, so nested captures have to end in reverse order.
 */
#pragma once
// Helpers shared by the memory tests.
#include <cstdint>
#include <cstdio>
#include <string>

#include "Runtime/core/logging/ConsoleOutput.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/BaseAllocator.h"
#include "Tests/common/LogCapture.h"

// An allocator that never has memory, to drive the out-of-memory paths.
class FailingAllocator : public BaseAllocator
{
public:
    FailingAllocator() : BaseAllocator("FAILING") {}
    void* Allocate(size_t, size_t) override { return nullptr; }
    void* Reallocate(void*, size_t, size_t) override { return nullptr; }
    void Deallocate(void*) override {}
    bool Contains(const void*) const override { return false; }
    size_t GetPtrSize(const void*) const override { return 0; }
};

inline bool IsAligned(const void* pointer, size_t alignment)
{
    return reinterpret_cast<uintptr_t>(pointer) % alignment == 0;
}

// Collects what is printed to the engine console while it lives.
class ConsoleCapture
{
public:
    // m_File is declared before m_Previous, so the file exists by the time it is handed to
    // SetConsoleStream.
    ConsoleCapture() : m_File(tmpfile()), m_Previous(SetConsoleStream(m_File)) {}
    ~ConsoleCapture()
    {
        SetConsoleStream(m_Previous);
        if (m_File != nullptr)
            fclose(m_File);
    }
    // A copy would close the same file twice.
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    std::string Text()
    {
        std::string text;
        if (m_File == nullptr)
            return text;
        fflush(m_File);
        // Reading to the end leaves the position there, so later output is appended and a second
        // call returns the whole text again.
        rewind(m_File);
        char chunk[4096];
        size_t read;
        while ((read = fread(chunk, 1, sizeof(chunk), m_File)) > 0)
            text.append(chunk, read);
        return text;
    }

private:
    FILE* m_File;
    FILE* m_Previous;
};
