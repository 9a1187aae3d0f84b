#pragma once
// The kit's stream: position-addressed reads and writes of items, with a
// flag that stays true until an operation fails.
#include <cstddef>
#include <cstdint>

namespace Geo
{
class IGeoStream
{
public:
    virtual ~IGeoStream() = default;
    // Items of size bytes; the answer is how many whole items moved.
    virtual size_t Write(const void* data, size_t size, size_t count) = 0;
    virtual size_t Read(void* data, size_t size, size_t count) = 0;
    // Bytes a reader may still expect; readers size nothing beyond them.
    virtual uint64_t BytesLeft() const { return UINT64_MAX; }
    virtual uint64_t Tell() const = 0;
    virtual bool Seek(uint64_t position) = 0;
    virtual bool GetFlag() const = 0;
    virtual bool IsOk() const = 0;
};
} // namespace Geo
