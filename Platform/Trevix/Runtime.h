#pragma once
// Start and stop of the managed runtime, its one domain, and the logical
// thread attachment that the host's attach table works with.

#include <string>

#include "Platform/Trevix/MetadataFile.h"

namespace trx
{
struct Domain
{
    std::string name;
};

// What a thread attached to the domain is known by.
struct ManagedThread
{
    Domain* domain = nullptr;
    bool ownsCollectorRegistration = false;
};

void SetCommandLine(int argc, const char* const* argv);
int GetCommandLineCount();
const std::string& GetCommandLineArgument(int index);

void SetConfigFolder(const std::string& folder);
// The metadata check reads "Metadata/global-metadata.dat" in this folder.
void SetDataFolder(const std::string& folder);
const std::string& GetDataFolder();

// Starts the collector (on the calling thread, which must be the main thread
// before any other thread exists), seals the metadata, checks the metadata
// file and attaches the calling thread. Calling it again returns the domain.
Domain* Initialize(const char* domainName);
// What the check of "Metadata/global-metadata.dat" in the data folder found
// when the runtime started (missing when no data folder was set).
MetadataCheck GetMetadataCheckAtStart();
// Runs pending finalisers and stops the finaliser thread.
void Shutdown();
Domain* GetDomain();

// Null when the calling thread is not attached.
ManagedThread* GetCurrentThread();
// Attaches the calling thread (registering it with the collector); returns
// the existing record when already attached. Null when not initialised.
ManagedThread* AttachThread(Domain* domain);
// Detaches the calling thread; thread must be its own record.
void DetachThread(ManagedThread* thread);
} // namespace trx
