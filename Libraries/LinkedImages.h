#pragma once
// The managed images linked into the player. The player adds them before the
// managed runtime starts and the content builder before it writes the
// metadata file, so both see the same classes and the player's metadata
// check answers "match" for a bundle built alongside it.

// Adds the registration function of every managed library linked into the
// player, in a fixed order. Safe to call more than once; must run before the
// runtime starts (the metadata is sealed then).
void AddLinkedManagedImages();
