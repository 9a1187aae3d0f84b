#pragma once
// The managed classes and methods of the 3D physics script API, found once
// in the engine's API assembly on first use and found again whenever the
// assemblies are loaded again.
struct Collision;

// The managed Collision of a contact record as its current receiver (the
// record's flipped side) sees it; null when the managed classes are missing.
void* MakeManagedCollision(const Collision& record);
