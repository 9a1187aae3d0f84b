/*
 * Checks how message handlers are registered, inherited and looked up. The tests that work with
 * real game objects go through the global table, while those that register handlers build a table
 * of their own, so their handlers do not reach other tests. A private table is used in a fixed
 * order: Setup with the root type, then registrations, then Initialize, after which HasHandlerBit
 * answers per type index and message index.
 */
#include <gtest/gtest.h>

#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/MessageHandler.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Tests/Runtime/core/object/ComponentTestClasses.h"
#include "Tests/common/LogCapture.h"

namespace
{
void IgnoreMessage(Norva::Component*, int, MessageData&) {}
void ForwardMessage(Norva::Component*, int, MessageData&) {}
bool AcceptMessage(Norva::Component*, int, MessageData&) { return true; }

TEST(MessageHandler, MessagesAreNumberedByName)
{
    const MessageHandlerTable& table = GetMessageHandlerTable();
    // Pins the number of indexed messages; adding or removing one changes this value.
    EXPECT_EQ(table.GetMessageCount(), 70);
    EXPECT_EQ(Messages::kForceRecreateCollider.messageIndex, 0);
    EXPECT_EQ(Messages::kOnDestroyedComponent.messageIndex, -1);
    EXPECT_EQ(table.FindMessageIndex("OnDestroyedComponent"), -1);
    EXPECT_STREQ(table.GetMessageName(Messages::kOnTransformChanged.messageIndex), "OnTransformChanged");
    EXPECT_EQ(table.GetMessageParameterType(Messages::kOnTransformChanged.messageIndex), TypeRegistry::FindByName("int"));
}

TEST(MessageHandler, ClassWithoutOwnHandlersReceivesItsBaseClassHandlers)
{
    TestScene scene;
    GameObject* gameObject = scene.Add("Inheriting");
    TestReceiverChild* child = scene.AddComponent<TestReceiverChild>(*gameObject);

    // The layer change is expected to raise kOnLayersChanged exactly once; the count is read from
    // the derived instance.
    gameObject->SetLayer(3);

    EXPECT_EQ(child->layersChanged, 1);
    EXPECT_TRUE(gameObject->WillHandleMessage(Messages::kOnLayersChanged));
    EXPECT_FALSE(gameObject->WillHandleMessage(Messages::kOnTransformChanged));
}

TEST(MessageHandler, BroadcastReachesOnlyActiveGameObjects)
{
    TestScene scene;
    GameObject* parent = scene.Add("Parent");
    GameObject* child = scene.Add("Child", parent);
    GameObject* inactive = scene.Add("Inactive");
    TestReceiver* receivers[3] = {scene.AddComponent<TestReceiver>(*parent), scene.AddComponent<TestReceiver>(*child),
                                  scene.AddComponent<TestReceiver>(*inactive)};
    // Deactivated only after its receiver is attached, so there is a receiver that would count the
    // message if the broadcast ignored the active state.
    inactive->Deactivate(0);

    MessageData data;
    SendMessageToAllActiveGameObjects(Messages::kOnLayersChanged, data);

    EXPECT_EQ(receivers[0]->layersChanged, 1);
    EXPECT_EQ(receivers[1]->layersChanged, 1);
    EXPECT_EQ(receivers[2]->layersChanged, 0);
}

TEST(MessageHandler, HandlerWithMismatchedParameterTypeIsDisabled)
{
    MessageHandlerTable table;
    table.Setup(TypeOf<Object>());
    table.RegisterMessageCallback(TypeOf<TestReceiver>(), Messages::kOnTransformChanged, &IgnoreMessage, TypeRegistry::FindByName("float"));
    // A valid handler on the same type shows that only the mismatched one is dropped.
    table.RegisterMessageCallback(TypeOf<TestReceiver>(), Messages::kOnLayersChanged, &IgnoreMessage, nullptr);
    // Capturing starts after the registrations because the mismatch is reported by Initialize,
    // once for each type that has the handler, inherited or not.
    LogCapture log;

    table.Initialize();

    const uint32_t receiver = TypeOf<TestReceiver>()->runtimeTypeIndex;
    const uint32_t child = TypeOf<TestReceiverChild>()->runtimeTypeIndex;
    for (uint32_t typeIndex : {receiver, child})
    {
        EXPECT_TRUE(log.Contains(Format("The message: OnTransformChanged in the class with type index: %d uses a parameter type that is different from the message's parameter type: float != int.",
                                        static_cast<int>(typeIndex))));
        EXPECT_FALSE(table.HasHandlerBit(typeIndex, Messages::kOnTransformChanged.messageIndex));
        EXPECT_TRUE(table.HasHandlerBit(typeIndex, Messages::kOnLayersChanged.messageIndex));
    }
    // Nothing was registered for TestComponent, so the handler of TestReceiver must not show up
    // there.
    EXPECT_FALSE(table.HasHandlerBit(TypeOf<TestComponent>()->runtimeTypeIndex, Messages::kOnLayersChanged.messageIndex));
}

TEST(MessageHandler, ForwarderTakesOnlyMessagesForScripts)
{
    MessageHandlerTable table;
    table.Setup(TypeOf<Object>());
    // AcceptMessage agrees to everything, so the missing bit for kOnTransformChanged below comes
    // from the table's own filter and not from this callback.
    table.SetForwarder(TypeOf<TestReceiver>(), &ForwardMessage, &AcceptMessage);
    table.Initialize();

    const uint32_t child = TypeOf<TestReceiverChild>()->runtimeTypeIndex;
    EXPECT_TRUE(table.HasHandlerBit(child, Messages::kOnApplicationQuit.messageIndex));
    EXPECT_FALSE(table.HasHandlerBit(child, Messages::kOnTransformChanged.messageIndex));
}

TEST(MessageHandler, HandlerForUnnumberedMessageIsRefused)
{
    MessageHandlerTable table;
    table.Setup(TypeOf<Object>());
    LogCapture log;

    // The refusal comes at registration, so this test needs no Initialize.
    table.RegisterMessageCallback(TypeOf<TestReceiver>(), Messages::kOnDestroyedComponent, &IgnoreMessage, nullptr);

    EXPECT_TRUE(log.Contains("Cannot register a handler for the message OnDestroyedComponent: the message has no index."));
}
}
