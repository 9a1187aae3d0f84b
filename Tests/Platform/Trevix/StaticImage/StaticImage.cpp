/*
 * Registers a class with one field and one method under the static image's name, when the
 * registration function is called and not before.
 */
#include "Tests/Platform/Trevix/StaticImage/StaticImage.h"

#include "Platform/Trevix/ClassBuilder.h"

namespace trxtest
{
namespace
{
class Linked : public trx::Object
{
public:
    int32_t value = 3;
    int32_t Value() { return value; }
};
} // namespace

void RegisterStaticImage()
{
    trx::RegisterClass<Linked>(kStaticImage, "Game", "Linked").Field("value", &Linked::value).Method("Value", &Linked::Value);
}
} // namespace trxtest
