// The canvas update registry's pass: layout phases outermost first, the
// refusal of graphic registrations during the graphic phases, destroyed
// elements' completion calls; and the graphic registry's per-canvas sets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Libraries/UI/CanvasUpdateRegistry.h"
#include "Libraries/UI/Graphic.h"
#include "Platform/Trevix/String.h"
#include "Tests/Libraries/UI/UITestSupport.h"
#include "Tests/common/LogCapture.h"

using NorvaEngine::GameObject;
using NorvaUI::CanvasUpdateRegistry;
using UITests::Calls;
using UITests::RebuildRecorder;
using Strings = std::vector<std::string>;

namespace
{
class RegistryTest : public UITest
{
protected:
    RebuildRecorder* Element(GameObject* gameObject, const char* tag)
    {
        auto* element = Add<RebuildRecorder>(gameObject);
        element->tag = trx::String::FromUtf8(tag);
        return element;
    }
};

TEST_F(RegistryTest, LayoutPhasesRebuildOutermostFirstThenTheGraphicPhasesRun)
{
    GameObject* root = NewGameObject("Root");
    GameObject* child = Child("Child", root);
    GameObject* grandchild = Child("Grandchild", child);
    RebuildRecorder* g = Element(grandchild, "g");
    RebuildRecorder* c = Element(child, "c");
    RebuildRecorder* r = Element(root, "r");
    EXPECT_TRUE(CanvasUpdateRegistry::TryRegisterCanvasElementForLayoutRebuild(g));
    EXPECT_FALSE(CanvasUpdateRegistry::TryRegisterCanvasElementForLayoutRebuild(g));
    CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(c);
    CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(r);
    CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(c);
    CanvasUpdateRegistry::get_instance()->PerformUpdate();
    EXPECT_EQ(Calls(), (Strings{"r rebuild 0", "c rebuild 0", "g rebuild 0", "r rebuild 1", "c rebuild 1", "g rebuild 1", "r rebuild 2",
                                "c rebuild 2", "g rebuild 2", "r layout complete", "c layout complete", "g layout complete", "c rebuild 3",
                                "c rebuild 4", "c graphic complete"}));
    // Both queues are empty after the pass.
    Calls().clear();
    CanvasUpdateRegistry::get_instance()->PerformUpdate();
    EXPECT_TRUE(Calls().empty());
}

TEST_F(RegistryTest, GraphicRegistrationDuringTheGraphicPhasesIsRefused)
{
    RebuildRecorder* element = Element(NewGameObject("Greedy"), "e");
    element->requeueInPreRender = true;
    CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(element);
    {
        LogCapture log;
        CanvasUpdateRegistry::get_instance()->PerformUpdate();
        EXPECT_EQ(log.Count("for graphic rebuild while we are already inside a graphic rebuild loop"), 1u);
    }
    Calls().clear();
    CanvasUpdateRegistry::get_instance()->PerformUpdate();
    EXPECT_TRUE(Calls().empty());
}

TEST_F(RegistryTest, ADestroyedElementGetsItsCompletionButNoRebuild)
{
    RebuildRecorder* element = Element(NewGameObject("Doomed"), "d");
    CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(element);
    CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(element);
    NorvaEngine::Object::DestroyImmediate(element);
    CanvasUpdateRegistry::get_instance()->PerformUpdate();
    EXPECT_EQ(Calls(), (Strings{"d layout complete", "d graphic complete"}));
}

TEST_F(RegistryTest, UnregisteringCompletesAndLeavesBothQueues)
{
    RebuildRecorder* element = Element(NewGameObject("Leaving"), "l");
    CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(element);
    CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(element);
    CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(element);
    EXPECT_EQ(Calls(), (Strings{"l layout complete", "l graphic complete"}));
    Calls().clear();
    CanvasUpdateRegistry::get_instance()->PerformUpdate();
    EXPECT_TRUE(Calls().empty());
}

TEST_F(RegistryTest, ACanvasWithoutGraphicsHasAnEmptyList)
{
    EXPECT_EQ(NorvaUI::GraphicRegistry::GetGraphicsForCanvas(nullptr)->get_Count(), 0);
}
} // namespace
