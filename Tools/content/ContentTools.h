#pragma once
// The content builder and the serialized-file dump behind norva-content.
// Both need the engine's types registered and a ContentPersistentManager
// installed (ContentToolSession does both). Errors come back as text naming
// the file, object and field at fault.
#include <string>
#include <vector>

#include <rapidjson/fwd.h>

class ContentPersistentManager;
class Object;
class Shader;
namespace TextRendering
{
class Font;
}

// Registers the engine's types, creates the file system and installs the
// tools' persistent manager for its lifetime.
class ContentToolSession
{
public:
    ContentToolSession();
    ~ContentToolSession();
    ContentToolSession(const ContentToolSession&) = delete;
    ContentToolSession& operator=(const ContentToolSession&) = delete;

    ContentPersistentManager& GetManager() { return *m_Manager; }

private:
    ContentPersistentManager* m_Manager;
    bool m_CreatedFileSystem;
};

// Builds every description (*.json) of contentDir into bundleDir: serialized
// files into bundleDir/Data, property lists into bundleDir itself. With pack
// the data files are packed (PackBundleData) before the bundle is moved into
// place.
bool BuildContent(const std::string& contentDir, const std::string& bundleDir, std::string& error, bool pack = false);
// The same over several content folders built into one bundle (the built-in
// resources beside the game's own content, for example); each description's
// files are found in its own folder.
bool BuildContent(const std::vector<std::string>& contentDirs, const std::string& bundleDir, std::string& error, bool pack = false);

// Script components need the managed runtime with the linked images: their
// script's class makes the instance whose fields are read from a description,
// written and dumped. Started once per process, from a metadata file of its
// own that is gone once the runtime has checked it. False with the reason.
bool StartContentScripting(std::string& error);
// Awakens a scripting manager read by the tools as the player's is, so that
// it opens its images and script classes are found.
void AwakeContentScriptingManager(Object& manager);
// Stops the managed runtime a build started for its script components
// (once their objects are gone); nothing when none was started.
void StopContentScripting();

// Relative, and never leaving the content folder.
bool IsContentRelativePath(const std::string& path);

// Checks one packed program text (every variant of every pass); false with
// the reason stops the build. None is installed by default: the programs are
// packed unchecked. Null removes it.
typedef bool (*ShaderProgramValidator)(const std::string& shaderName, const std::string& program, std::string& error);
void SetShaderProgramValidator(ShaderProgramValidator validator);

// Fills the shader from the shader description at source (relative to
// contentDir): its parsed form and its packed programs.
bool PackShaderDescription(const std::string& contentDir, const std::string& source, Shader& shader, std::string& error);

// Fills a dynamic font from a font description: the bytes of a font file of
// contentDir ("source") or of an installed family ("family"); false with the
// reason.
bool ImportFontDescription(const std::string& contentDir, const rapidjson::Value& description, TextRendering::Font& font, std::string& error);

// Packs the files of bundleDir/Data into bundleDir/Data/data.norva3d (LZ4
// chunks, one node per file) and removes the loose files.
bool PackBundleData(const std::string& bundleDir, std::string& error);

// Writes an asset-bundle archive holding one serialized file as the node
// nodeName (LZ4 chunks); false with the reason.
bool WriteAssetBundleArchive(const std::string& serializedFile, const std::string& nodeName, const std::string& archivePath, std::string& error);

// The objects of a serialized file as JSON: {"objects":[{"class", "pathID",
// "fields"}, ...]} in path-ID order, references as {m_FileID, m_PathID}.
bool DumpSerializedFile(const std::string& path, bool pretty, std::string& json, std::string& error);
