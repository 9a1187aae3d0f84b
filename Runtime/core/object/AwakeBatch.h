#pragma once
// Objects awakened, activated or deactivated together form a batch: work an
// engine module can leave to the batch's end is done once there instead of
// once per object (the 2D physics resets a body's mass once after all its
// colliders are made or taken apart, not after each). The awake queues and
// the activation walk hold a scope around each pass; the module installs
// what opening and closing a batch does. Scopes nest: only the outermost
// one's end closes the batch.
struct AwakeBatchHooks
{
    void (*begin)();
    void (*end)();
};
// Null removes the hooks. Set once at start-up, on the main thread.
void SetAwakeBatchHooks(const AwakeBatchHooks* hooks);

class AwakeBatchScope
{
public:
    AwakeBatchScope();
    ~AwakeBatchScope();
    AwakeBatchScope(const AwakeBatchScope&) = delete;
    AwakeBatchScope& operator=(const AwakeBatchScope&) = delete;

private:
    const AwakeBatchHooks* m_Hooks;
};
