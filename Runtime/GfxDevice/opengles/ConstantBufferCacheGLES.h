#pragma once
// CPU copies of the uniform blocks the device feeds to GLSL programs, each
// with a dirty flag, a binding point and a pooled GL uniform buffer that
// receives the whole copy before a draw when it changed.
#include <cstddef>
#include <cstdint>
#include <vector>

class DataBufferGLES;
class DataBufferPoolGLES;

class ConstantBufferCacheGLES
{
public:
    static constexpr uint32_t kNotFound = 0xFFFFFFFFu;

    explicit ConstantBufferCacheGLES(DataBufferPoolGLES& pool);
    ~ConstantBufferCacheGLES();
    ConstantBufferCacheGLES(const ConstantBufferCacheGLES&) = delete;
    ConstantBufferCacheGLES& operator=(const ConstantBufferCacheGLES&) = delete;

    // Frees every copy and releases every pooled buffer.
    void Clear();
    // Copies size bytes into the buffer of (name, size), creating it (zeroed
    // when data is null) when it does not exist yet.
    void Set(int nameID, int size, const void* data);
    // The entry of (name, size), or kNotFound; a binding point of 0 or more
    // becomes the entry's binding.
    uint32_t Find(int nameID, int bindingPoint, int size);
    void ResetBindings();
    // Compares before copying: an equal value leaves the entry clean. A write
    // outside the entry is refused.
    void Write(uint32_t index, int offset, const void* data, int length);
    // Uploads dirty entries and binds every entry that has a binding point.
    void Upload();
    // Marks the bound entries' buffers used by the current frame.
    void MarkUsed();

    size_t GetCount() const { return m_Records.size(); }
    bool IsDirty(uint32_t index) const { return index < m_Records.size() && m_Records[index].dirty; }
    int GetBinding(uint32_t index) const { return index < m_Records.size() ? m_Records[index].binding : -1; }
    const DataBufferGLES* GetBuffer(uint32_t index) const { return index < m_Records.size() ? m_Records[index].buffer : nullptr; }
    const uint8_t* GetData(uint32_t index) const { return index < m_Records.size() ? m_Records[index].data.data() : nullptr; }

private:
    struct Record
    {
        std::vector<uint8_t> data;
        DataBufferGLES* buffer;
        int16_t binding;
        bool dirty;
    };
    // Name and size together: two buffers with one name but different sizes
    // are different entries. Both halves are full 32-bit values, so no pair
    // of (name, size) can stand for another.
    static uint64_t Key(int nameID, int size) { return (static_cast<uint64_t>(static_cast<uint32_t>(size)) << 32) | static_cast<uint32_t>(nameID); }

    DataBufferPoolGLES& m_Pool;
    std::vector<Record> m_Records;
    std::vector<uint64_t> m_Keys;
};
