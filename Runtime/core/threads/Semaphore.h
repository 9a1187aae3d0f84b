#pragma once
// Counting semaphore starting at 0: WaitForSignal blocks until a Signal is
// pending and consumes it.

#include <semaphore.h>

class Semaphore
{
public:
    Semaphore() { Create(); }
    ~Semaphore() { Destroy(); }
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    void Create();
    void Destroy();
    void WaitForSignal();
    void Signal();
    // Discards pending signals.
    void Reset();

private:
    sem_t m_Semaphore;
    bool m_Created = false;
};
