/*
 * Makes the Metadata folder and then has the platform layer write global-metadata.dat into it; a
 * folder that already exists is no failure, and the error text is touched only when a step fails.
 */
#include "Runtime/Managed/ManagedImages.h"

#include <filesystem>
#include <system_error>

#include "Platform/Trevix/MetadataFile.h"

bool WriteManagedMetadataFile(const std::string& managedFolder, std::string& error)
{
    const std::filesystem::path folder = std::filesystem::path(managedFolder) / "Metadata";
    std::error_code failure;
    std::filesystem::create_directories(folder, failure);
    if (failure)
    {
        error = "can't make " + folder.string() + ": " + failure.message();
        return false;
    }
    const std::string path = (folder / "global-metadata.dat").string();
    if (!trx::WriteMetadataFile(path))
    {
        error = "can't write the managed metadata file " + path;
        return false;
    }
    return true;
}
