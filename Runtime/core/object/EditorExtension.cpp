#include "Runtime/core/object/EditorExtension.h"

NORVA_IMPLEMENT_OBJECT(EditorExtension)

EditorExtension::EditorExtension(MemoryLabel label, ObjectCreationMode)
    : Object(label)
{
}

EditorExtension::~EditorExtension() = default;
