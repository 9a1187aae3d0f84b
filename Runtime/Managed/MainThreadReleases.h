#pragma once
// Native records behind script API objects (coroutine handles, operations,
// curves, styles, keyboards) are used and freed by the main thread, while the
// finalisers of their managed objects run on the runtime's finaliser thread.
// A finaliser therefore never touches the record: its release waits here and
// the main thread runs it between frames, so every record has one owner
// thread and needs no lock of its own.
#include <cstddef>

using NativeRelease = void (*)(void* record);

// On the main thread the release runs at once; on any other thread it is
// queued for the main thread. A null record is ignored.
void ReleaseOnMainThread(NativeRelease release, void* record);

// Runs the queued releases in the order they were posted (main thread only:
// the player loop each frame, and the scripting shutdown after the last
// finalisers).
void RunQueuedNativeReleases();

size_t GetQueuedNativeReleaseCount();
