#pragma once
// The managed classes and methods of the 2D physics script API, found once
// in the engine's API assembly on first use and found again whenever the
// assemblies are loaded again.
struct ContactPair2D;

// The managed Collision2D of a contact record as its current recipient sees
// it; null when the managed classes are missing.
void* MakeManagedCollision2D(const ContactPair2D& record);
