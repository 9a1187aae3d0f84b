#pragma once
// Components of classes whose own subsystem is not built yet. They hold no
// data of their own but carry their class's identity, so game objects can
// hold them and the add, remove, destroy and clone rules apply to them as
// to any other component.
#include "Runtime/core/object/Behaviour.h"
#include "Runtime/core/object/Component.h"

class PlaceholderComponent : public Norva::Component
{
public:
    PlaceholderComponent(MemoryLabel label, ObjectCreationMode mode, const TypeRecord* type)
        : Norva::Component(label, mode), m_Type(type) {}
    const TypeRecord* GetTypeRecord() const override { return m_Type; }

private:
    const TypeRecord* m_Type;
};

class PlaceholderBehaviour : public Behaviour
{
public:
    PlaceholderBehaviour(MemoryLabel label, ObjectCreationMode mode, const TypeRecord* type)
        : Behaviour(label, mode), m_Type(type) {}
    const TypeRecord* GetTypeRecord() const override { return m_Type; }
    void AddToManager() override {}
    void RemoveFromManager() override {}

private:
    const TypeRecord* m_Type;
};

// Null when out of memory.
Object* ProducePlaceholderComponent(const TypeRecord* type, bool isBehaviour, MemoryLabel label, ObjectCreationMode mode);
