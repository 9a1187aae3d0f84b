#pragma once
// Script classes for the managed-field serialization tests, registered into
// "TestScripts.dll" (one of the scripting manager's script assemblies, so
// their serializable classes and structs count as nested script types).
#include <cstdint>
#include <string>
#include <vector>

#include "Libraries/NorvaEngine/EngineObjects.h"
#include "Libraries/NorvaEngine/MathTypes.h"
#include "Libraries/NorvaEngine/PlayerPrefs.h"
#include "Libraries/NorvaEngine/ValueHolders.h"
#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/String.h"
#include "Platform/Trevix/corlib/Collections.h"

namespace FieldScripts
{
enum class Mood : uint8_t
{
    Calm = 0,
    Angry = 3,
};

enum class Huge : int64_t
{
    Small = 0,
};

// A serializable struct.
struct Point
{
    int32_t x = 0;
    float y = 0.0f;
};

// A serializable class; its constructor gives count 7.
class Item : public trx::Object
{
public:
    int32_t count = 7;
    trx::String* label = nullptr;
};

// A script component other scripts refer to.
class Enemy : public NorvaEngine::ManagedBehaviour
{
};

// One field of every command kind, with arrays and lists.
class AllKinds : public NorvaEngine::ManagedBehaviour
{
public:
    bool b = false;
    char16_t c = 0;
    int8_t i1 = 0;
    uint8_t u1 = 0;
    int16_t i2 = 0;
    uint16_t u2 = 0;
    int32_t i4 = 0;
    uint32_t u4 = 0;
    int64_t i8 = 0;
    uint64_t u8 = 0;
    float r4 = 0.0f;
    double r8 = 0.0;
    trx::String* s = nullptr;
    NorvaEngine::Vector3 v3;
    NorvaEngine::Vector2 v2;
    NorvaEngine::Vector4 v4;
    NorvaEngine::Rect rect;
    NorvaEngine::Quaternion q;
    NorvaEngine::Matrix4x4 m;
    NorvaEngine::Bounds bounds;
    NorvaEngine::Color color;
    NorvaEngine::Color32 color32;
    NorvaEngine::LayerMask mask;
    NorvaEngine::AnimationCurve* curve = nullptr;
    NorvaEngine::Gradient* gradient = nullptr;
    NorvaEngine::RectOffset* offset = nullptr;
    Mood mood = Mood::Calm;
    Enemy* enemy = nullptr;
    Point point;
    Item* item = nullptr;
    trx::Array<bool>* flags = nullptr;
    trx::Array<uint8_t>* bytes = nullptr;
    trx::Array<int16_t>* shorts = nullptr;
    trx::Array<int32_t>* ints = nullptr;
    trx::Array<double>* doubles = nullptr;
    trx::Array<trx::String*>* strings = nullptr;
    trx::Array<NorvaEngine::Vector3>* vectors = nullptr;
    trx::Array<NorvaEngine::Color32>* colors = nullptr;
    trx::Array<NorvaEngine::Matrix4x4>* matrices = nullptr;
    trx::Array<Enemy*>* enemies = nullptr;
    trx::Array<Point>* points = nullptr;
    trx::Array<Item*>* items = nullptr;
    trx::Array<Mood>* moods = nullptr;
    trx::Array<NorvaEngine::LayerMask>* masks = nullptr;
    trx::Array<NorvaEngine::Gradient*>* gradients = nullptr;
    trx::List<NorvaEngine::RectOffset*>* offsetList = nullptr;
    trx::List<int32_t>* intList = nullptr;
    trx::List<trx::String*>* stringList = nullptr;
    trx::List<Item*>* itemList = nullptr;
    trx::List<Point>* pointList = nullptr;
};

// Exact layouts.
class BoolInt : public NorvaEngine::ManagedBehaviour
{
public:
    bool a = false;
    int32_t b = 0;
};

class Texts : public NorvaEngine::ManagedBehaviour
{
public:
    trx::String* none = nullptr;
    trx::String* empty = nullptr;
    trx::Array<uint8_t>* five = nullptr;
};

// Selection: what is left out.
class Selection : public NorvaEngine::ManagedBehaviour
{
public:
    int32_t shown = 0;
    int32_t hidden = 0;
    int32_t marked = 0;
    int32_t readOnly = 0;
    int32_t notSerialized = 0;
    static int32_t s_Static;
    Huge huge = Huge::Small;
};

// A composition cycle through two serializable classes.
class ChainLink;
class Chain : public trx::Object
{
public:
    ChainLink* link = nullptr;
};
class ChainLink : public trx::Object
{
public:
    Chain* back = nullptr;
};
class Cyclic : public NorvaEngine::ManagedBehaviour
{
public:
    Chain* chain = nullptr;
};

// The same script stored with one layout and read with another.
class Stored : public NorvaEngine::ManagedBehaviour
{
public:
    int32_t speed = 0;
    float scale = 0.0f;
    int32_t gone = 0;
    float ratio = 0.0f;
    trx::Array<int32_t>* values = nullptr;
};
class Current : public NorvaEngine::ManagedBehaviour
{
public:
    float scale = 1.0f;
    float speed = 0.0f;
    int32_t added = 42;
    int32_t ratio = 5;
    trx::Array<int32_t>* values = nullptr;
    trx::Array<int32_t>* newValues = nullptr;
};

// References typed for a class, and lists of them.
class Refs : public NorvaEngine::ManagedBehaviour
{
public:
    NorvaEngine::Object* any = nullptr;
    Enemy* enemy = nullptr;
    trx::List<Enemy*>* enemyList = nullptr;
    trx::Array<NorvaEngine::Object*>* anyArray = nullptr;
};

// The type name of a reference field.
class Hunter : public NorvaEngine::ManagedBehaviour
{
public:
    Enemy* target = nullptr;
    trx::Array<Enemy*>* targets = nullptr;
    trx::List<Item*>* loot = nullptr;
};

// Values whose stored bytes are checked one by one.
class SwappedValues : public NorvaEngine::ManagedBehaviour
{
public:
    NorvaEngine::Color32 color;
    NorvaEngine::Matrix4x4 m;
};

// GUI styles, stored while the GUI module is present.
class Styled : public NorvaEngine::ManagedBehaviour
{
public:
    NorvaEngine::GUIStyle* style = nullptr;
    trx::Array<NorvaEngine::GUIStyle*>* styles = nullptr;
};

// Serialization callbacks, each call recorded as "<Before|After> <class>".
std::vector<std::string>& CallbackLog();

class Inner : public trx::Object, public NorvaEngine::ISerializationCallbackReceiver
{
public:
    int32_t n = 0;
    void OnBeforeSerialize() override { CallbackLog().push_back("Before Inner"); }
    void OnAfterDeserialize() override { CallbackLog().push_back("After Inner"); }
};

class Outer : public NorvaEngine::ManagedBehaviour, public NorvaEngine::ISerializationCallbackReceiver
{
public:
    int32_t n = 0;
    Inner* inner = nullptr;
    void OnBeforeSerialize() override { CallbackLog().push_back("Before Outer"); }
    void OnAfterDeserialize() override { CallbackLog().push_back("After Outer"); }
};

void RegisterFieldTestScripts();
} // namespace FieldScripts
