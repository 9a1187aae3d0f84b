#pragma once
// The managed images linked into the player. The player adds them before the
// managed runtime starts and the content builder before it writes the
// metadata file, so both see the same classes and the player's metadata
// check answers "match" for a bundle built alongside it.
#include <string>

// Adds the registration function of every managed library linked into the
// player, in a fixed order. Safe to call more than once.
void AddLinkedManagedImages();

// Writes <managedFolder>/Metadata/global-metadata.dat for the linked images
// (the content build's step). False with error text when it can't.
bool WriteManagedMetadataFile(const std::string& managedFolder, std::string& error);
