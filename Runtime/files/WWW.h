#pragma once
// WWW: the base of the engine's web-request records. The platform's request
// class derives from it and gives the four construction values their
// meaning; this side only builds the shared state: no URL yet, a lock for
// the request's threads, the values kept for the subclass, state 2 and one
// reference held by the creator.
#include <atomic>
#include <cstdint>
#include <string>

#include "Runtime/core/threads/Mutex.h"

class WWW
{
public:
    static constexpr int32_t kInitialState = 2;

    WWW(int32_t first, uint64_t second, uint64_t third, int32_t fourth);
    virtual ~WWW();
    WWW(const WWW&) = delete;
    WWW& operator=(const WWW&) = delete;

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // Deletes the request when the last reference goes; true then.
    bool Release();
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }

    const std::string& GetUrl() const { return m_Url; }
    int32_t GetState() const { return m_State; }
    int32_t GetConstructionValue1() const { return m_Value1; }
    uint64_t GetConstructionValue2() const { return m_Value2; }
    uint64_t GetConstructionValue3() const { return m_Value3; }
    int32_t GetConstructionValue4() const { return m_Value4; }

protected:
    std::string m_Url;
    Mutex m_Mutex;
    int32_t m_Value1;
    uint64_t m_Value2;
    uint64_t m_Value3;
    int32_t m_Value4;
    int32_t m_State;

private:
    std::atomic<int32_t> m_RefCount;
};
