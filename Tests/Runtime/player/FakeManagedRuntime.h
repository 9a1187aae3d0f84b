/*
 * Answers the engine's managed calls from a table of static functions that Install hands over and
 * Uninstall takes away. Tests fill classes, liveWrappers and scriptReferences after Install, which
 * clears them, and read calls and beforeUnload afterwards. Class and method handles are just
 * addresses of strings in the static containers, so a handle is valid only while its string stays
 * in place.
 */
#pragma once
// A stand-in managed runtime for the loading tests. Classes are known by
// "assembly:namespace.class"; a method is "<class>::<name>" (any name but
// "Missing" exists); every call is recorded with its arguments, a struct
// argument read as a scene value (its int32 handle).
#include <deque>
#include <iterator>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Managed/ManagedInvocation.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/core/scripting/ScriptingSeam.h"

struct FakeManagedRuntime
{
    // Handles point into this vector, and growing it can move the strings, so all names belong in
    // it before the first lookup.
    static inline std::vector<std::string> classes;
    // A deque keeps existing elements in place on push_back, so earlier method handles survive
    // later lookups.
    static inline std::deque<std::string> methods;
    static inline std::vector<std::string> calls;
    static inline std::function<void()> onInvoke;
    static inline std::vector<int32_t> liveWrappers;
    static inline std::map<int32_t, std::vector<int32_t>> scriptReferences;
    static inline std::vector<int32_t> beforeUnload;

    static void Install()
    {
        classes.clear();
        methods.clear();
        calls.clear();
        onInvoke = nullptr;
        liveWrappers.clear();
        scriptReferences.clear();
        beforeUnload.clear();
        // Static because only its address is passed on, so the table has to outlive this call.
        static const ManagedRuntimeSeam seam = {&GetClass, &FindMethod, &Invoke, &ReportLive, &ReportScript, &BeforeUnload};
        SetManagedRuntimeSeam(&seam);
    }
    static void Uninstall() { SetManagedRuntimeSeam(nullptr); }

private:
    static ScriptingClassPtr GetClass(const char* assembly, const char* nameSpace, const char* className)
    {
        const std::string key = std::string(assembly) + ":" + nameSpace + "." + className;
        for (const std::string& known : classes)
        {
            if (known == key)
                return reinterpret_cast<ScriptingClassPtr>(&known);
        }
        return nullptr;
    }
    static ScriptingMethodPtr FindMethod(ScriptingClassPtr klass, const char* name, int32_t)
    {
        if (std::string(name) == "Missing")
            return nullptr;
        // Each lookup appends a new string, so looking up the same method twice gives two
        // different handles with equal text.
        methods.push_back(*reinterpret_cast<const std::string*>(klass) + "::" + name);
        return reinterpret_cast<ScriptingMethodPtr>(&methods.back());
    }
    static ScriptingObjectPtr Invoke(ManagedInvocation& invocation, ScriptingExceptionPtr*)
    {
        std::string call = *reinterpret_cast<const std::string*>(invocation.method);
        if (invocation.argumentCount > 0)
        {
            call += "(";
            for (int32_t i = 0; i < invocation.argumentCount; ++i)
            {
                // A value argument sits in the record's own slots; a struct
                // argument is the caller's (a scene value: its int32 handle).
                const void* argument = invocation.arguments[i];
                // The address tells the two kinds apart: a pointer into the invocation's own
                // values array is a plain value. A scene handle 3 followed by a plain 1 is
                // recorded as "(scene 3, 1)".
                const bool byValue = argument >= static_cast<const void*>(std::begin(invocation.values)) &&
                                     argument < static_cast<const void*>(std::end(invocation.values));
                const int32_t value = *static_cast<const int32_t*>(argument);
                call += (i > 0 ? ", " : "") + std::string(byValue ? "" : "scene ") + std::to_string(value);
            }
            call += ")";
        }
        calls.push_back(call);
        // Runs after the call is recorded, so the callback finds the current call at the end of
        // the list.
        if (onInvoke)
            onInvoke();
        return nullptr;
    }
    static void ReportLive(ManagedHeapReport* report, void* context)
    {
        report(liveWrappers.data(), liveWrappers.size(), context);
    }
    static void ReportScript(Object& behaviour, ManagedHeapReport* report, void* context)
    {
        // Indexing the map creates an empty list for an unknown behaviour, which is then reported
        // with a size of 0.
        const std::vector<int32_t>& held = scriptReferences[behaviour.GetInstanceID()];
        report(held.data(), held.size(), context);
    }
    static void BeforeUnload(Object& behaviour) { beforeUnload.push_back(behaviour.GetInstanceID()); }
};
