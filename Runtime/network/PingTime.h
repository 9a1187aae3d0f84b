#pragma once
// One ICMP echo to an address, measured on the manager's ping thread: the
// main thread and the thread share the record, each holding a reference.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

class PingTime
{
public:
    // One reference, the creator's.
    explicit PingTime(const std::string& address);
    PingTime(const PingTime&) = delete;
    PingTime& operator=(const PingTime&) = delete;

    void Retain() { m_References.fetch_add(1, std::memory_order_relaxed); }
    // The last release deletes the record.
    void Release();

    // Milliseconds, -1 until measured or after a timeout.
    int32_t GetTime() const;
    bool IsDone() const;
    std::string GetAddress() const;
    void SetResult(int32_t milliseconds, bool done);

private:
    ~PingTime() = default;

    mutable std::mutex m_Mutex;
    int32_t m_Time = -1;
    bool m_Done = false;
    std::string m_Address;
    std::atomic<int32_t> m_References{1};
};

// The RFC 1071 sum of an ICMP message whose checksum field is zero.
uint16_t ICMPChecksum(const uint8_t* bytes, size_t length);
// Measures the record's address (a datagram ICMP socket, a raw one where
// the system allows only those) and releases the routine's reference.
void PingThreadRoutine(PingTime* ping);
