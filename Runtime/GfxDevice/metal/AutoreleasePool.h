#pragma once
// One step of work inside an autorelease pool of the Metal kit: objects the
// kit or the Metal device hand out autoreleased during the step are freed
// when it ends, not when the thread does.
#include <utility>

#include "Platform/Metal/MetalKit.h"

template<class Object, class Argument, class Passed>
void RunInAutoreleasePool(Object& object, void (Object::*member)(Argument), Passed&& argument)
{
    mtl::AutoreleasePool pool;
    (object.*member)(std::forward<Passed>(argument));
}
