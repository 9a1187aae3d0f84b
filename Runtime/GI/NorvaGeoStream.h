#pragma once
// The lighting kit's stream over an engine file accessor: one 4096-byte
// window serves small reads and collects small writes; large ones go
// straight to the file. A failed operation clears the ok flag and leaves the
// position where it was. A writing stream flushes its window when it is
// destroyed, so nothing written is lost when the file closes after it.
#include <cstddef>
#include <cstdint>

#include "Platform/LightingKit/GeoStream.h"
#include "Runtime/files/LightingInputHashes.h"

class FileAccessor;

class NorvaGeoStream : public Geo::IGeoStream, public GIStream
{
public:
    static constexpr size_t kWindowSize = 4096;

    explicit NorvaGeoStream(FileAccessor& accessor);
    ~NorvaGeoStream() override;
    NorvaGeoStream(const NorvaGeoStream&) = delete;
    NorvaGeoStream& operator=(const NorvaGeoStream&) = delete;

    size_t Write(const void* data, size_t size, size_t count) override;
    size_t Read(void* data, size_t size, size_t count) override;
    uint64_t BytesLeft() const override;
    uint64_t Tell() const override { return m_Position; }
    bool Seek(uint64_t position) override;
    bool GetFlag() const override { return m_Flag; }
    bool IsOk() const override { return m_Ok; }
    // Writes the collected bytes; false (and ok cleared) when the file refused them.
    bool Flush();

    uint64_t GetWindowStart() const { return m_WindowStart; }
    uint64_t GetWindowLength() const { return m_WindowLength; }

private:
    FileAccessor& m_Accessor;
    bool m_Ok = true;
    bool m_Flag = false;
    // Set by the first write: the window then holds bytes not yet written.
    bool m_Writing = false;
    uint64_t m_Position = 0;
    uint64_t m_WindowStart = 0;
    uint64_t m_WindowLength = 0;
    uint64_t m_FileSize = 0;
    uint8_t m_Window[kWindowSize];
};
