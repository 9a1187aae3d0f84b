#pragma once
// Helpers of the settings-manager tests: a manager made the way loading makes
// one, its stored bytes, and reading bytes back through each back-end.
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/core/memory/MemoryLabel.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Tests/Runtime/serialize/SerializeTestUtility.h"

// Produces a manager of class T, destroyed with the holder.
template<class T>
class ScopedManager
{
public:
    ScopedManager() : m_Object(static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemManager, kCreateOnMainThread))) {}
    ~ScopedManager() { DestroyObject(m_Object); }
    ScopedManager(const ScopedManager&) = delete;
    ScopedManager& operator=(const ScopedManager&) = delete;
    T* operator->() const { return m_Object; }
    T& operator*() const { return *m_Object; }
    T* Get() const { return m_Object; }

private:
    T* m_Object;
};

// Builds expected stored bytes field by field, little-endian unless asked
// for big-endian data (ints and floats reversed, bytes as they are).
class ByteBuilder
{
public:
    explicit ByteBuilder(bool bigEndian = false) : m_BigEndian(bigEndian) {}
    ByteBuilder& Int(int32_t v) { return Word(&v); }
    ByteBuilder& Float(float v) { return Word(&v); }
    ByteBuilder& Bool(bool v)
    {
        m_Bytes.push_back(v ? 1 : 0);
        return *this;
    }
    ByteBuilder& Align()
    {
        while (m_Bytes.size() % 4 != 0)
            m_Bytes.push_back(0);
        return *this;
    }
    ByteBuilder& String(const std::string& s)
    {
        Int(int32_t(s.size()));
        Raw(s.data(), s.size());
        return Align();
    }
    ByteBuilder& Raw(const void* data, size_t size)
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        m_Bytes.insert(m_Bytes.end(), bytes, bytes + size);
        return *this;
    }
    const Bytes& Get() const { return m_Bytes; }

private:
    ByteBuilder& Word(const void* word)
    {
        uint8_t bytes[4];
        std::memcpy(bytes, word, 4);
        if (m_BigEndian)
        {
            std::swap(bytes[0], bytes[3]);
            std::swap(bytes[1], bytes[2]);
        }
        return Raw(bytes, 4);
    }

    Bytes m_Bytes;
    bool m_BigEndian;
};
