#pragma once
// EditorExtension: the common base of every object that is not a manager.
// It adds nothing of its own; its fields and operations are Object's.
#include "Runtime/core/object/Object.h"

class EditorExtension : public Object
{
    NORVA_DECLARE_ABSTRACT_OBJECT(EditorExtension, Object)

public:
    EditorExtension(MemoryLabel label, ObjectCreationMode mode);
    ~EditorExtension() override;
};
