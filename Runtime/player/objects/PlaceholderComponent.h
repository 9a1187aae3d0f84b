#pragma once
// Components of classes whose own subsystem is not built yet. They hold no
// data of their own but carry their class's identity, so game objects can
// hold them and the add, remove, destroy and clone rules apply to them as
// to any other component.
#include "Runtime/core/object/Behaviour.h"
#include "Runtime/core/object/Component.h"
#include "Runtime/meshes/renderers/Renderer.h"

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

// Renderer classes whose own code is not built yet keep the Renderer data
// and defaults, so code that reaches them as renderers finds one.
class PlaceholderRenderer : public Renderer
{
public:
    PlaceholderRenderer(MemoryLabel label, ObjectCreationMode mode, const TypeRecord* type)
        : Renderer(label, mode), m_Type(type) {}
    const TypeRecord* GetTypeRecord() const override { return m_Type; }

private:
    const TypeRecord* m_Type;
};

enum class PlaceholderKind
{
    kComponent,
    kBehaviour,
    kRenderer,
};

size_t GetPlaceholderSize(PlaceholderKind kind);
// Null when out of memory.
Object* ProducePlaceholderComponent(const TypeRecord* type, PlaceholderKind kind, MemoryLabel label, ObjectCreationMode mode);
