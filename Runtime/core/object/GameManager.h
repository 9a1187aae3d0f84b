#pragma once
// Managers: settings and services that exist once per application
// (GlobalGameManager) or once per scene (LevelGameManager), kept in the
// GameManagerTable so that any code reaches them by a constant index.
#include "Runtime/core/object/Object.h"

class GameManager : public Object
{
    NORVA_DECLARE_ABSTRACT_OBJECT(GameManager, Object)
public:
    GameManager(MemoryLabel label, ObjectCreationMode mode);
    ~GameManager() override;

    // Clears every table entry that points at this manager, so the table
    // never holds a destroyed manager.
    void CleanupBeforeDestroy() override;
    const char* GetName() const override;

    // --- operations appended by managers, in slot order ---
    virtual bool QueryTrait() const;
    // Called on the managers at table indices 13 and 14 while the application quits.
    virtual void OnQuit();
    // Called each frame on the managers at table indices 13 and 14.
    virtual void FrameUpdate();
};

class GlobalGameManager : public GameManager
{
    NORVA_DECLARE_ABSTRACT_OBJECT(GlobalGameManager, GameManager)
public:
    GlobalGameManager(MemoryLabel label, ObjectCreationMode mode);
    ~GlobalGameManager() override;

    // The class name: a manager has no stored name.
    const char* GetName() const override;
};

class LevelGameManager : public GameManager
{
    NORVA_DECLARE_ABSTRACT_OBJECT(LevelGameManager, GameManager)
public:
    LevelGameManager(MemoryLabel label, ObjectCreationMode mode);
    ~LevelGameManager() override;

    const char* GetName() const override;
};
