#include "Runtime/core/threads/Semaphore.h"

#include <cerrno>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/utility/Format.h"

void Semaphore::Create()
{
    if (m_Created)
        Destroy();
    if (sem_init(&m_Semaphore, 0, 0) != 0)
    {
        ErrorString(Format("Could not create semaphore (error %d)", errno));
        return;
    }
    m_Created = true;
}

void Semaphore::Destroy()
{
    if (!m_Created)
        return;
    sem_destroy(&m_Semaphore);
    m_Created = false;
}

void Semaphore::WaitForSignal()
{
    if (!m_Created)
    {
        ErrorString("Waiting on a semaphore that was not created");
        return;
    }
    // The garbage collector suspends threads with signals, which interrupts the wait.
    while (sem_wait(&m_Semaphore) != 0 && errno == EINTR)
    {
    }
}

void Semaphore::Signal()
{
    if (!m_Created)
    {
        ErrorString("Signalling a semaphore that was not created");
        return;
    }
    sem_post(&m_Semaphore);
}

void Semaphore::Reset()
{
    if (!m_Created)
    {
        Create();
        return;
    }
    // Draining rather than recreating: destroying a semaphore that another
    // thread is waiting on is undefined, and the count ends at 0 either way.
    while (sem_trywait(&m_Semaphore) == 0 || errno == EINTR)
    {
    }
}
