// The edit-mode question the engine asks of script classes: the class or a
// base below ManagedBehaviour carries the edit-mode attribute.
#include <gtest/gtest.h>

#include "Libraries/NorvaEngine/AttributeHelperEngine.h"
#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/Metadata.h"
#include "Platform/Trevix/ScriptingApi.h"
#include "Runtime/Managed/ManagedInvocation.h"
#include "Runtime/Managed/ScriptingClassCaches.h"
#include "Tests/Libraries/NorvaEngine/EngineApiTestSupport.h"
#include "Tests/Runtime/Managed/TestScripts.h"

namespace AttributeScripts
{
// Registers three small script classes and asks the engine's own check whether each one runs in
// edit mode. The attribute sits on EditorTool alone, so the child can only pass through its base,
// and PlainTool shows the answer without it. Registration happens during static initialisation,
// before the tests look the classes up by name.
class EditorTool : public NorvaEngine::ManagedBehaviour
{
};
class EditorToolChild : public EditorTool
{
};
class PlainTool : public NorvaEngine::ManagedBehaviour
{
};

void Register()
{
    const char* image = TestScripts::kTestScriptsImage;
    trx::RegisterClass<EditorTool>(image, "Attributes", "EditorTool")
        .Parent<NorvaEngine::ManagedBehaviour>()
        .Attribute(trx::ClassOf<NorvaEngine::ExecuteInEditor>());
    trx::RegisterClass<EditorToolChild>(image, "Attributes", "EditorToolChild").Parent<EditorTool>();
    trx::RegisterClass<PlainTool>(image, "Attributes", "PlainTool").Parent<NorvaEngine::ManagedBehaviour>();
}
// The initialiser is what matters: it hands Register over at start-up. The value itself is not
// read.
const bool kRegistered = trx::AddImageRegistration(&Register);
} // namespace AttributeScripts

namespace
{
class AttributeQueryTest : public EngineApiTest
{
protected:
    // Asks through a managed invocation, as the engine does. The method takes a type object, so
    // the class pointer is converted first.
    static bool IsEditorScript(ScriptingClassPtr klass)
    {
        ManagedInvocation invocation(GetCoreScriptingClasses().checkIsEditorScript);
        invocation.AddObject(GetManagedClassTypeObject(klass));
        return invocation.InvokeBool();
    }
};

TEST_F(AttributeQueryTest, AClassRunsInEditModeWhenItOrABaseBelowManagedBehaviourSaysSo)
{
    // IsEditorScript builds its invocation from this method, so a null one must end the test here.
    ASSERT_NE(GetCoreScriptingClasses().checkIsEditorScript, nullptr);
    EXPECT_TRUE(IsEditorScript(TestClass("Attributes", "EditorTool")));
    EXPECT_TRUE(IsEditorScript(TestClass("Attributes", "EditorToolChild")));
    EXPECT_FALSE(IsEditorScript(TestClass("Attributes", "PlainTool")));
    // The common base carries no attribute; if it did, all scripts deriving from it would answer
    // true.
    EXPECT_FALSE(IsEditorScript(GetCoreScriptingClasses().managedBehaviour));
}
} // namespace
