/*
 * Builds the engine state that script API tests run on and takes it down again. SetUp starts the
 * scripting host, then swaps fresh managers into the global table and keeps the old ones; TearDown
 * destroys the objects NewGameObject recorded, then the managers, and puts the old ones back.
 * ScopedDataFolder makes a similar swap for the data folder, with its scope as the lifetime.
 */
#include "Tests/Libraries/NorvaEngine/EngineApiTestSupport.h"

#include <cstdlib>
#include <filesystem>

#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/String.h"
#include "Platform/Trevix/corlib/CoreLibrary.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/tags/TagManager.h"
#include "Runtime/files/ApplicationFolders.h"
#include "Runtime/player/loop/DelayedCallManager.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Runtime/shell/PlayerPrefs.h"
#include "Tests/common/LogCapture.h"

namespace
{
template<class T>
T* ProduceManager(int index, Object*& previous)
{
    // Read before the slot is overwritten, since TearDown puts this manager back.
    previous = GetGameManager(index);
    auto* manager = static_cast<T*>(Object::Produce(TypeOf<T>(), kInstanceIDNone, kMemManager, kCreateOnMainThread));
    manager->Reset();
    SetGameManager(index, manager);
    return manager;
}
} // namespace

trx::SystemType* TypeOfClass(const char* name)
{
    return trx::GetTypeObject(EngineClass(name));
}

void EngineApiTest::SetUp()
{
    ScriptingTest::SetUp();
    m_DelayedCalls = ProduceManager<DelayedCallManager>(kDelayedCallManagerIndex, m_PreviousDelayedCalls);
    m_Tags = ProduceManager<TagManager>(kTagManagerIndex, m_PreviousTags);
}

void EngineApiTest::TearDown()
{
    {
        LogCapture quiet;
        // Newest first, and by instance ID rather than pointer: an object the test has already
        // destroyed is not found and is skipped.
        for (auto it = m_Created.rbegin(); it != m_Created.rend(); ++it)
        {
            if (Object* object = FindObjectByInstanceID(*it))
                DestroyObjectChecked(object);
        }
        m_Created.clear();
        DestroyObject(m_DelayedCalls);
        SetGameManager(kDelayedCallManagerIndex, m_PreviousDelayedCalls);
        DestroyObject(m_Tags);
        SetGameManager(kTagManagerIndex, m_PreviousTags);
    }
    ScriptingTest::TearDown();
}

NorvaEngine::GameObject* EngineApiTest::NewGameObject(const char* name)
{
    auto* gameObject = trx::New<NorvaEngine::GameObject>();
    gameObject->ConstructWithName(name != nullptr ? trx::String::FromUtf8(name) : nullptr);
    m_Created.push_back(gameObject->GetInstanceID());
    return gameObject;
}

void EngineApiTest::RunDelayedCalls()
{
    m_DelayedCalls->Update(DelayedCallManager::kRunDynamicFrameRate);
}

ScopedDataFolder::ScopedDataFolder()
{
    // mkdtemp writes the final name over the X's, so this must be a writable array.
    char pattern[] = "/tmp/norva-api-XXXXXX";
    if (mkdtemp(pattern) != nullptr)
        m_Folder = pattern;
    const char* previous = std::getenv("XDG_DATA_HOME");
    // Tells an unset variable from an empty one, so the destructor knows whether to set or unset
    // it.
    m_HadPrevious = previous != nullptr;
    if (m_HadPrevious)
        m_Previous = previous;
    setenv("XDG_DATA_HOME", m_Folder.c_str(), 1);
    SetApplicationBundle((m_Folder + "/Game.app").c_str(), "com.norva.api-tests");
    // Comes last, so the preferences are read from the new folder.
    PlayerPrefs::ReloadFromDisk();
}

ScopedDataFolder::~ScopedDataFolder()
{
    PlayerPrefs::ReloadFromDisk();
    SetApplicationBundle(nullptr, nullptr);
    if (m_HadPrevious)
        setenv("XDG_DATA_HOME", m_Previous.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
    if (!m_Folder.empty())
    {
        // With an error code, a failed removal does not throw out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_Folder, ignored);
    }
}
