#pragma once
// The script API's tests: the scripting host as the player starts it, a
// delayed-call manager and a tag manager in the table, game objects made
// through the API and destroyed after each test, and running managed code
// the way a script's call does (its exception handed back).
#include <string>
#include <vector>

#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Platform/Trevix/Exception.h"
#include "Tests/Runtime/Managed/ManagedTestEnvironment.h"

class DelayedCallManager;
class TagManager;

namespace trx
{
class SystemType;
}

// What a managed call raised: "(nothing)" when it returned.
struct Raised
{
    std::string className;
    std::string message;
};

template<class Body>
Raised RaisedBy(Body&& body)
{
    trx::Exception* exception = trx::CatchAsManaged(body);
    if (exception == nullptr)
        return {"(nothing)", ""};
    return {exception->GetClass()->FullName(), trx::GetExceptionMessageUtf8(exception)};
}

trx::SystemType* TypeOfClass(const char* name);

class EngineApiTest : public ScriptingTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // new GameObject(name) as a script makes it; destroyed at tear-down.
    NorvaEngine::GameObject* NewGameObject(const char* name);
    // Runs the delayed-call passes after Update.
    void RunDelayedCalls();

    DelayedCallManager* m_DelayedCalls = nullptr;
    TagManager* m_Tags = nullptr;

private:
    std::vector<int32_t> m_Created;
    Object* m_PreviousDelayedCalls = nullptr;
    Object* m_PreviousTags = nullptr;
};

// The application's data folder (documents, preferences) in a fresh
// temporary folder for the scope: the user's own are never touched.
class ScopedDataFolder
{
public:
    ScopedDataFolder();
    ~ScopedDataFolder();
    ScopedDataFolder(const ScopedDataFolder&) = delete;
    ScopedDataFolder& operator=(const ScopedDataFolder&) = delete;

    const std::string& Path() const { return m_Folder; }

private:
    std::string m_Folder;
    std::string m_Previous;
    bool m_HadPrevious = false;
};
