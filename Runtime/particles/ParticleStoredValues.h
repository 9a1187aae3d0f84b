#pragma once
// The one after-read check of a particle system's and a particle renderer's
// stored numbers: a walk over every float their transfer visits (settings,
// every module, every curve key, colour and vector component), each named by
// its field path. Before a read it remembers the values the record holds (a
// new object's are its class defaults); after the read every value that is
// not finite takes the remembered value of its field (0 where there is none,
// an array element the defaults lack), and one line names the first field.
// The range checks of the modules run after it, so a value that was not a
// number is never taken to one end of its range.
#include <cmath>
#include <cstring>
#include <string>
#include <type_traits>
#include <unordered_map>

#include "Runtime/particles/MinMaxCurve.h"
#include "Runtime/serialize/transfer/MathSerializeTraits.h"
#include "Runtime/serialize/transfer/SerializeTraits.h"
#include "Runtime/serialize/transfer/TransferBase.h"

class Object;

void ReportStoredFloatRepairs(const Object& object, const char* kind, size_t count, const std::string& first);

// Hands every float of the walked record to the visitor, a callable
// (path, float&) -> bool, true when it changed the value.
template<class Visitor>
class StoredFloatWalk : public TransferBase
{
public:
    explicit StoredFloatWalk(Visitor& visitor) : m_Visitor(visitor) {}

    template<class T>
    void Transfer(T& data, const char* name, uint32_t metaFlags = 0);
    template<class Container>
    void TransferArray(Container& array, const char* name, uint32_t metaFlags = 0)
    {
        Transfer(array, name, metaFlags);
    }

private:
    Visitor& m_Visitor;
    std::string m_Path;
    size_t m_Changed = 0;
};

template<class Visitor>
template<class T>
void StoredFloatWalk<Visitor>::Transfer(T& data, const char* name, uint32_t)
{
    typedef SerializeTraits<T> Traits;
    constexpr TransferShape shape = Traits::kShape;
    const size_t mark = m_Path.size();
    // An array's elements share their array's path.
    if (name != nullptr && std::strcmp(name, "data") != 0)
    {
        if (!m_Path.empty())
            m_Path += '.';
        m_Path += name;
    }
    if constexpr (shape == TransferShape::kBasic)
    {
        if constexpr (std::is_same_v<T, float>)
            m_Changed += m_Visitor(m_Path, data) ? 1 : 0;
    }
    else if constexpr (shape == TransferShape::kArray)
    {
        typename Traits::value_type* elements = Traits::Data(data);
        const size_t count = Traits::Size(data);
        for (size_t i = 0; i < count; ++i)
            Transfer(elements[i], "data");
    }
    else if constexpr (shape == TransferShape::kComposite)
    {
        const size_t before = m_Changed;
        Traits::Transfer(data, *this);
        // What a curve derives from its keys follows the changed keys.
        if (m_Changed != before)
        {
            if constexpr (std::is_same_v<T, MinMaxCurve>)
                data.BuildTwoSegmentPolynomials();
            else if constexpr (std::is_same_v<T, AnimationCurve>)
                data.InvalidateCache();
        }
    }
    m_Path.resize(mark);
}

// Remembers the first value of every path.
struct StoredFloatDefaults
{
    std::unordered_map<std::string, float> values;
    bool operator()(const std::string& path, float& value)
    {
        values.emplace(path, value);
        return false;
    }
};

// A value that is not finite takes its path's remembered value.
struct StoredFloatRepair
{
    explicit StoredFloatRepair(const StoredFloatDefaults& remembered) : defaults(remembered) {}
    const StoredFloatDefaults& defaults;
    size_t count = 0;
    std::string first;
    bool operator()(const std::string& path, float& value)
    {
        if (std::isfinite(value))
            return false;
        const auto found = defaults.values.find(path);
        value = found != defaults.values.end() && std::isfinite(found->second) ? found->second : 0.0f;
        if (count++ == 0)
            first = path;
        return true;
    }
};

// Reads a record with the repair around it: its fields' values before the
// read remembered, the read, every value not finite repaired and said in one
// line for the object ("<kind> '<name>': <n> stored values are not finite
// (<field> first); ...").
template<class Read, class Walk>
void ReadWithStoredFloatRepair(const Object& object, const char* kind, Read read, Walk walk)
{
    StoredFloatDefaults defaults;
    StoredFloatWalk<StoredFloatDefaults> remember(defaults);
    walk(remember);
    read();
    StoredFloatRepair repair(defaults);
    StoredFloatWalk<StoredFloatRepair> repairing(repair);
    walk(repairing);
    ReportStoredFloatRepairs(object, kind, repair.count, repair.first);
}
