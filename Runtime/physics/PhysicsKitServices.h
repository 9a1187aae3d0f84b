#pragma once
// What the physics kit asks of its host: memory (label Physics), an error
// callback into the engine's log, a CPU dispatcher that runs kit tasks as
// jobs, and memory streams for cooked data. The allocator, error callback
// and dispatcher are single objects that live for the whole process.
#include <cstdint>

#include "Platform/PhysicsKit/PxPhysicsKit.h"

class NovodexAllocator : public physx::PxAllocatorCallback
{
public:
    // 16-byte aligned, label Physics; the kit's type name, file and line are
    // not kept.
    void* allocate(size_t size, const char* typeName, const char* filename, int line) override;
    void deallocate(void* ptr) override;
};

class ErrorStream : public physx::PxErrorCallback
{
public:
    void reportError(physx::PxErrorCode code, const char* message, const char* file, int line) override;
};

class PhysxJobDispatcher : public physx::PxCpuDispatcher
{
public:
    // One job per task: it runs the task, then releases it. Nobody waits on
    // the job's fence; the kit follows its tasks through their references.
    void submitTask(physx::PxBaseTask& task) override;
    physx::PxU32 getWorkerCount() const override;
};

// Bytes written and read in one block (label File). Built over existing
// bytes it reads them without owning them; built over none it owns a block
// of the given size and grows it as it is written.
class MemoryStream : public physx::PxOutputStream, public physx::PxInputStream
{
public:
    MemoryStream(void* data, uint32_t size);
    ~MemoryStream() override;
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    physx::PxU32 write(const void* src, physx::PxU32 count) override;
    // Never past the bytes that are there: the written size of a stream that
    // was written, the whole block of one built over existing bytes.
    physx::PxU32 read(void* dest, physx::PxU32 count) override;

    const uint8_t* GetData() const { return m_Data; }
    uint32_t GetWrittenSize() const { return m_Written; }
    uint32_t GetCapacity() const { return m_Capacity; }
    uint32_t GetReadPosition() const { return m_ReadPosition; }

private:
    uint8_t* m_Data;
    bool m_OwnsData;
    // Built over existing bytes: all of them can be read.
    bool m_Wrapped;
    uint32_t m_ReadPosition;
    uint32_t m_Written;
    uint32_t m_Capacity;
};

NovodexAllocator& GetNovodexAllocator();
ErrorStream& GetPhysicsErrorStream();
PhysxJobDispatcher& GetPhysxJobDispatcher();

// How far the queries widen bounds.
extern const float kQueryBoundsEpsilon;
extern const float kQueryContactEpsilon;
