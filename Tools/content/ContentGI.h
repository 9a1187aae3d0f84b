#pragma once
// norva-content's GI step: a scene description's "gi" member lists its GI
// systems (renderers, output size, place in an atlas) and probe sets; the
// step rasterises each system's input points from its renderers' second
// texture coordinates, fills the scene's lightmap settings with the GI scene
// mapping and writes the data files where the player looks for them.
#include <filesystem>
#include <functional>
#include <string>

#include "rapidjson/document.h"

class LightmapSettings;
class Object;

struct ContentGIScene
{
    // For messages: the scene file's name.
    std::string file;
    // The scene's GI data folder, relative to the bundle's Data folder.
    std::string dataFolder;
    const rapidjson::Value* description = nullptr;
    LightmapSettings* settings = nullptr;
    // A described object of the scene by its symbolic name, or null.
    std::function<Object*(const std::string&)> findObject;
};

// The data folder of a scene: the parent of its path, "GI", and its name
// without extension ("Assets/Scenes/Main.scene" gives "Assets/Scenes/GI/Main").
std::string ContentGIDataFolder(const std::string& scenePath);

// Fills the mapping and writes every file under dataDir; false with error
// naming the scene and the field on a description it cannot build.
bool BuildContentGI(const ContentGIScene& scene, const std::filesystem::path& dataDir, std::string& error);
