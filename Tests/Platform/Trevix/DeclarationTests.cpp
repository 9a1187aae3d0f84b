// Classes declared in themselves (ClassDeclaration.h): registered without a
// registration function or image list, fields in the order the class holds
// them whatever order the list names them in, methods callable by name, and
// a base's lists not taken as the derived class's own.
#include <gtest/gtest.h>

#include "Platform/Trevix/ClassDeclaration.h"
#include "Platform/Trevix/Invoke.h"
#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/Object.h"
#include "Tests/Platform/Trevix/TestState.h"

namespace trxdeclared
{
TRX_MANAGED_IMAGE("TrevixDeclared.dll", "Declared");

struct Step
{
    float dx = 0.0f;
    float dy = 0.0f;

    TRX_DECLARE_STRUCT(Step)
    TRX_FIELDS(dy, dx)
};

class Walker : public trx::Object
{
public:
    int32_t steps = 0;
    Step step;
    float speed = 2.0f;
    void Update() { steps += 1; }
    static int32_t Twice(int32_t value) { return value * 2; }

private:
    int32_t m_Hidden = 7;
    int32_t Peek() { return m_Hidden; }

    // Named out of their order on purpose.
    TRX_DECLARE_CLASS(Walker, trx::Object)
    TRX_FIELDS(speed, steps, step)
    TRX_PRIVATE_FIELDS(m_Hidden)
    TRX_METHODS(Update, Twice)
    TRX_PRIVATE_METHODS(Peek)
};

class Runner : public Walker
{
public:
    float boost = 1.0f;

    TRX_DECLARE_CLASS(Runner, Walker)
    TRX_FIELDS(boost)
};
} // namespace trxdeclared

namespace
{
using namespace trx;

const Class* Declared(const char* name)
{
    return FindClass(FindImage("TrevixDeclared.dll"), "Declared", name);
}

std::vector<std::string> DeclarationFieldNames(const Class* klass)
{
    std::vector<std::string> names;
    for (const Field* field : klass->fields)
        names.push_back(field->name);
    return names;
}

TEST(Declaration, RegistersTheClassWithItsFieldsInTheOrderTheClassHoldsThem)
{
    const Class* walker = Declared("Walker");
    ASSERT_NE(walker, nullptr);
    EXPECT_EQ(walker->parent, ClassOf<Object>());
    EXPECT_EQ(DeclarationFieldNames(walker), (std::vector<std::string>{"steps", "step", "speed", "m_Hidden"}));
    EXPECT_EQ(walker->fields[0]->flags & kFieldPrivate, 0u);
    EXPECT_EQ(walker->fields[3]->flags & 0x7u, kFieldPrivate);

    const Class* step = Declared("Step");
    ASSERT_NE(step, nullptr);
    EXPECT_TRUE(step->isValueType);
    EXPECT_NE(step->flags & kTypeSerializable, 0u);
    EXPECT_EQ(DeclarationFieldNames(step), (std::vector<std::string>{"dx", "dy"}));
    EXPECT_EQ(walker->fields[1]->type, &ClassOf<trxdeclared::Step>()->byValue);
}

TEST(Declaration, MethodsAreFoundByNameAndRunOnTheObject)
{
    const Class* walker = Declared("Walker");
    ASSERT_NE(walker, nullptr);
    const Method* update = FindMethod(walker, "Update", 0);
    ASSERT_NE(update, nullptr);
    const Method* twice = FindMethod(walker, "Twice", 1);
    ASSERT_NE(twice, nullptr);
    EXPECT_NE(twice->flags & kMethodStatic, 0u);
    const Method* peek = FindMethod(walker, "Peek", 0);
    ASSERT_NE(peek, nullptr);
    EXPECT_EQ(peek->flags & 0x7u, kMethodPrivate);

    auto* object = New<trxdeclared::Walker>();
    Exception* raised = nullptr;
    Invoke(update, object, nullptr, &raised);
    Invoke(update, object, nullptr, &raised);
    EXPECT_EQ(raised, nullptr);
    EXPECT_EQ(object->steps, 2);
}

TEST(Declaration, ADerivedClassRegistersOnlyItsOwnLists)
{
    const Class* runner = Declared("Runner");
    ASSERT_NE(runner, nullptr);
    EXPECT_EQ(runner->parent, Declared("Walker"));
    EXPECT_EQ(DeclarationFieldNames(runner), (std::vector<std::string>{"boost"}));
    EXPECT_TRUE(runner->methods.empty());
}
} // namespace

TRX_DEFINE_CLASS(trxdeclared::Step)
TRX_DEFINE_CLASS(trxdeclared::Walker)
TRX_DEFINE_CLASS(trxdeclared::Runner)
