#include "Runtime/core/object/GameManager.h"

#include "Runtime/core/object/GameManagerTable.h"

NORVA_IMPLEMENT_OBJECT(GameManager)
NORVA_IMPLEMENT_OBJECT(GlobalGameManager)
NORVA_IMPLEMENT_OBJECT(LevelGameManager)

GameManager::GameManager(MemoryLabel label, ObjectCreationMode)
    : Object(label)
{
}

GameManager::~GameManager() = default;

void GameManager::CleanupBeforeDestroy()
{
    Super::CleanupBeforeDestroy();
    for (int i = 0; i < kGameManagerCount; ++i)
    {
        if (GetGameManager(i) == this)
            SetGameManager(i, nullptr);
    }
}

const char* GameManager::GetName() const
{
    return "";
}

bool GameManager::QueryTrait() const
{
    return true;
}

void GameManager::OnQuit()
{
}

void GameManager::FrameUpdate()
{
}

GlobalGameManager::GlobalGameManager(MemoryLabel label, ObjectCreationMode mode)
    : GameManager(label, mode)
{
}

GlobalGameManager::~GlobalGameManager() = default;

const char* GlobalGameManager::GetName() const
{
    return GetClassName();
}

LevelGameManager::LevelGameManager(MemoryLabel label, ObjectCreationMode mode)
    : GameManager(label, mode)
{
}

LevelGameManager::~LevelGameManager() = default;

const char* LevelGameManager::GetName() const
{
    return GetClassName();
}
