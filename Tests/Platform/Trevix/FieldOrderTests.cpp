// One test per registered image: its classes (nested classes and generic
// instances included) register their instance fields in ascending offset
// order. Stored managed data follows registration order, so a registration
// that strays from the C++ layout would change stored data silently.
#include <gtest/gtest.h>

#include <string>

#include "Platform/Trevix/Metadata.h"
#include "Platform/Trevix/String.h"
#include "Platform/Trevix/corlib/Collections.h"
#include "Tests/Platform/Trevix/TestState.h"

using namespace trx;

namespace
{
class FieldOrderTest : public testing::Test
{
public:
    explicit FieldOrderTest(const Image* image) : m_Image(image) {}

    void TestBody() override
    {
        size_t classes = 0;
        for (const Class* klass : GetAllClasses())
        {
            if (klass->image != m_Image || !klass->registered)
                continue;
            ++classes;
            SCOPED_TRACE(klass->FullName());
            int32_t previous = -1;
            for (const Field* field : klass->fields)
            {
                if (field->flags & kFieldStatic)
                    continue;
                EXPECT_GT(field->offset, previous) << field->name;
                previous = field->offset;
            }
        }
        EXPECT_GE(classes, m_Image->classes.size());
    }

private:
    const Image* m_Image;
};
} // namespace

namespace trxtest
{
void RegisterFieldOrderTests()
{
    // Generic instances exist once code names them; name the collection
    // instances here so their layouts are checked too.
    ClassOf<List<int32_t>>();
    ClassOf<ListEnumerator<String*>>();
    ClassOf<Dictionary<String*, int32_t>>();
    for (const Image* image : GetImages())
    {
        std::string name = image->name;
        for (char& c : name)
        {
            if (c == '.' || c == ' ' || c == '-')
                c = '_';
        }
        testing::RegisterTest("TrxFieldOrder", name.c_str(), nullptr, nullptr, __FILE__, __LINE__,
                              [image]() -> testing::Test* { return new FieldOrderTest(image); });
    }
}
} // namespace trxtest
