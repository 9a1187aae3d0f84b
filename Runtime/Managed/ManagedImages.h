#pragma once
// The managed metadata file the content build writes for the managed images
// linked into it (the player links the same, Libraries/CMakeLists.txt), so
// the player's check answers "match" for a bundle built alongside it.
#include <string>

// Writes <managedFolder>/Metadata/global-metadata.dat for the images added
// so far (the content build's step). False with error text when it can't.
bool WriteManagedMetadataFile(const std::string& managedFolder, std::string& error);
