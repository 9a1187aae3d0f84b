/*
 * Builds a table that ties each built-in resource's name and class to a file-local ID and an
 * InstanceID, and resolves objects from it on request. Initialize sets the file path first,
 * because every registration passes it to the ID function, then adds the rows and sorts them.
 * Look-ups search the sorted table by halving, so a row added later must be put in order before it
 * can be relied on. A replacement ID function has to be installed before Initialize, since IDs are
 * taken at registration.
 */
#include "Runtime/player/settings/BuiltinResourceManager.h"

#include <algorithm>
#include <cstring>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/object/ClassIDs.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/core/object/PPtr.h"
#include "Runtime/core/object/TypeRecord.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/serialize/persistent/PersistentManager.h"

namespace
{
const char kBuiltinResourcesPath[] = "Library/norva default resources";

InstanceID DefaultInstanceID(const char* path, int64_t localFileID)
{
    if (PersistentManager* manager = GetPersistentManagerPtr())
        return manager->GetInstanceIDFromPathAndLocalID(path, localFileID);
    // Without a persistent manager nothing can load, but every row still
    // needs an ID of its own.
    LockObjectCreation();
    // Drawn while object creation is locked and kept in a local, so it can be returned after the
    // unlock.
    const InstanceID id = AllocateRuntimeInstanceID();
    UnlockObjectCreation();
    return id;
}

BuiltinResourceIDFunction s_IDFunction = &DefaultInstanceID;

// By name (byte-wise), then class ID; a key without a class comes first.
bool EntryLess(const BuiltinResourceEntry& a, const BuiltinResourceEntry& b)
{
    // strcmp orders by byte value, so capitals come before small letters: "Quad.fbx" sorts ahead
    // of "icosphere.fbx".
    const int byName = std::strcmp(a.name, b.name);
    if (byName != 0)
        return byName < 0;
    // Two entries without a class are neither less than the other, which keeps this a strict
    // ordering as std::sort and lower_bound require.
    if (a.type == nullptr || b.type == nullptr)
        return a.type == nullptr && b.type != nullptr;
    return a.type->classID < b.type->classID;
}

// The class is held as a plain number here; Initialize turns it into a type record.
struct Row
{
    int64_t localID;
    int32_t classID;
    const char* name;
};

// A name alone does not identify a row: "Arial.ttf" stands for a material, a font and a texture.
// Row order is free because the table is sorted after registration.
const Row kRows[] = {
    {17, ClassID::Shader, "Internal-ErrorShader.shader"},
    {68, ClassID::Shader, "Internal-Clear.shader"},
    {69, ClassID::Shader, "Internal-Colored.shader"},
    {10101, ClassID::Shader, "Font.shader"},
    {10001, ClassID::Texture2D, "Soft.psd"},
    {10100, ClassID::Material, "Arial.ttf"},
    {10102, ClassID::Font, "Arial.ttf"},
    {10103, ClassID::Texture2D, "Arial.ttf"},
    {10200, ClassID::Mesh, "Sphere.fbx"},
    {10202, ClassID::Mesh, "Cube.fbx"},
    {10203, ClassID::Mesh, "Cylinder.fbx"},
    {10204, ClassID::Mesh, "Plane.fbx"},
    {10205, ClassID::Mesh, "Capsule.fbx"},
    {10206, ClassID::Mesh, "New-Cylinder.fbx"},
    {10207, ClassID::Mesh, "New-Sphere.fbx"},
    {10208, ClassID::Mesh, "New-Capsule.fbx"},
    {10209, ClassID::Mesh, "New-Plane.fbx"},
    {10210, ClassID::Mesh, "Quad.fbx"},
    {10211, ClassID::Mesh, "icosphere.fbx"},
    {10212, ClassID::Mesh, "icosahedron.fbx"},
    {10213, ClassID::Mesh, "pyramid.fbx"},
    {10401, ClassID::Texture2D, "EscToExit_back.png"},
    {10402, ClassID::Texture2D, "EscToExit_text.png"},
    {10403, ClassID::Texture2D, "NorvaSplash-cube.png"},
    {10404, ClassID::Sprite, "NorvaSplash-cube.png"},
    {10411, ClassID::Texture2D, "WarningSign.psd"},
    {11000, ClassID::ManagedBehaviour, "GameSkin/GameSkin.guiskin"},
    {11998, ClassID::ManagedScript, "DeveloperConsole"},
    {11999, ClassID::ManagedScript, "UserAuthorizationDialog"},
    {12001, ClassID::ManagedScript, "GUISkin"},
};

// Position decides the local ID, 11001 plus the index: "GameSkin/box.png" gets 11001 and
// "GameSkin/button.png", at index 5, gets 11006. Inserting or moving a name shifts the IDs behind
// it.
const char* const kSkinTextures[] = {
    "GameSkin/box.png", "GameSkin/button active.png", "GameSkin/button hover.png", "GameSkin/button on hover.png",
    "GameSkin/button on.png", "GameSkin/button.png", "GameSkin/horizontal scrollbar thumb.png",
    "GameSkin/horizontal scrollbar.png", "GameSkin/horizontalslider.png", "GameSkin/slider thumb active.png",
    "GameSkin/slider thumb.png", "GameSkin/slidert humb hover.png", "GameSkin/toggle active.png",
    "GameSkin/toggle hover.png", "GameSkin/toggle on hover.png", "GameSkin/toggle on.png",
    "GameSkin/toggle on active.png", "GameSkin/toggle.png", "GameSkin/vertical scrollbar thumb.png",
    "GameSkin/vertical scrollbar.png", "GameSkin/verticalslider.png", "GameSkin/window on.png",
    "GameSkin/window.png", "GameSkin/textfield.png", "GameSkin/textfield on.png", "GameSkin/textfield hover.png",
};
// Initialize loops to a literal 26, so this stops the build if the table changes size without the
// loop.
static_assert(sizeof(kSkinTextures) / sizeof(kSkinTextures[0]) == 26, "skin texture IDs 11001 to 11026");
} // namespace

void SetBuiltinResourceIDFunction(BuiltinResourceIDFunction function)
{
    s_IDFunction = function != nullptr ? function : &DefaultInstanceID;
}

BuiltinResourceManager& GetBuiltinResourceManager()
{
    static BuiltinResourceManager s_Manager;
    return s_Manager;
}

InstanceID BuiltinResourceManager::GetResourceInstanceID(const TypeRecord* type, const char* name) const
{
    if (name == nullptr)
        return 0;
    // The two IDs are left at 0 because EntryLess compares only name and class.
    const BuiltinResourceEntry key = {name, type, 0, 0};
    auto it = std::lower_bound(m_Entries.begin(), m_Entries.end(), key, &EntryLess);
    // Neither side being less means name and class are both equal. Asking with a base class
    // therefore finds no row.
    if (it != m_Entries.end() && !EntryLess(key, *it))
        return it->instanceID;
    return 0;
}

Object* BuiltinResourceManager::GetResource(const TypeRecord* type, const char* name)
{
    // Replaced so that strcmp and the error text below have a string to work with.
    if (name == nullptr)
        name = "";
    if (!m_Ready && std::strcmp(name, "Soft.psd") != 0)
        return nullptr;
    const InstanceID id = GetResourceInstanceID(type, name);
    Object* object = id != 0 ? ResolvePPtrInstanceID(id) : nullptr;
    // The loaded object is checked too, because the row only says which class is expected. A null
    // type always ends in the error.
    if (object != nullptr && type != nullptr && object->IsDerivedFrom(type))
        return object;
    ErrorString(std::string("The resource ") + name + " could not be loaded from the resource file!");
    return nullptr;
}

void BuiltinResourceManager::RegisterResource(int64_t localFileID, const char* name, const TypeRecord* type)
{
    // The entry keeps the name pointer, not a copy of the text, so the string must outlive the
    // table.
    const InstanceID id = s_IDFunction(m_FilePath.c_str(), localFileID);
    m_Entries.push_back(BuiltinResourceEntry{name, type, localFileID, id});
}

void BuiltinResourceManager::Initialize()
{
    m_FilePath = kBuiltinResourcesPath;
    m_Ready = true;
    // Rows are added to whatever the table already holds, so a repeated call expects it to have
    // been emptied first.
    for (const Row& row : kRows)
        RegisterResource(row.localID, row.name, FindTypeByClassID(row.classID));
    for (int i = 0; i < 26; ++i)
        RegisterResource(11001 + i, kSkinTextures[i], FindTypeByClassID(ClassID::Texture2D));
    std::sort(m_Entries.begin(), m_Entries.end(), &EntryLess);
}

void BuiltinResourceManager::DestroyAllResources()
{
    // Only what was loaded: a lookup that could load would read and awaken
    // a resource just to destroy it.
    for (const BuiltinResourceEntry& entry : m_Entries)
    {
        if (Object* object = FindObjectByInstanceID(entry.instanceID, true))
            DestroyObject(object);
    }
    // Only the rows go; the path and the ready flag stay, so a later GetResource logs an error
    // until Initialize fills the table again.
    m_Entries.clear();
}

void BuiltinResourceManager::ResetForTests()
{
    // Forgets the rows without destroying loaded objects, unlike DestroyAllResources.
    m_Entries.clear();
    m_FilePath.clear();
    m_Ready = false;
}

void InitializeBuiltinResources()
{
    GetBuiltinResourceManager().Initialize();
}
