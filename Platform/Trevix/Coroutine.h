#pragma once
// Coroutines as managed enumerators. A function returning
// trx::Ref<trx::IEnumerator> whose body uses co_yield is an enumerator:
//
//   trx::Ref<trx::IEnumerator> Player::Blink(int32_t times)
//   {
//       for (int32_t i = 0; i < times; ++i)
//       {
//           Toggle();
//           co_yield trx::New<WaitForSeconds>();
//       }
//   }
//
// Calling it runs nothing yet: it returns an enumerator object whose
// MoveNext runs the body up to the next co_yield (true) or to its end
// (false), and whose Current is the last value yielded (values are boxed;
// null before the first yield). Reset raises NotSupportedException: a body
// can't be rewound. An exception that leaves the body is raised from the
// MoveNext that ran it, and the enumerator is finished from then on.
//
// The coroutine frame is collector memory reached from the enumerator object,
// so managed pointers in the body's locals and parameters keep their targets
// alive while the enumerator is alive, and an abandoned enumerator is
// collected together with its frame. Since a collected frame is never
// destroyed, locals must be managed references or trivially destructible
// (unchecked), and parameters must be taken by value (a reference parameter
// would outlive what it refers to); a parameter whose type needs its
// destructor is refused when the coroutine compiles.

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/Ref.h"
#include "Platform/Trevix/corlib/Collections.h"

namespace trx
{
class Exception;
class CoroutineEnumerator;

class EnumeratorPromise
{
public:
    static void* operator new(size_t size);
    static void operator delete(void* frame) noexcept;

    Ref<IEnumerator> get_return_object();
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept;

    template<class V>
    std::suspend_always yield_value(V&& value)
    {
        if constexpr (std::is_null_pointer_v<std::remove_cvref_t<V>>)
            SetCurrent(nullptr);
        else
            SetCurrent(ResultObject<V>(std::forward<V>(value)));
        return {};
    }

private:
    friend class CoroutineEnumerator;
    void SetCurrent(Object* value);

    CoroutineEnumerator* m_Enumerator = nullptr;
    Exception* m_Exception = nullptr;
};

// System.Collections.IEnumerator over a coroutine frame.
class CoroutineEnumerator final : public Object, public IEnumerator
{
public:
    bool MoveNext() override;
    Object* get_Current() override { return m_Current; }
    void Reset() override;

    bool IsFinished() const { return m_Frame == nullptr; }

private:
    friend class EnumeratorPromise;
    // The frame's address (collector memory); null once the body finished.
    void* m_Frame = nullptr;
    // Where the coroutine method called the promise to make this enumerator,
    // until the first resume hands it to the stack traces.
    uintptr_t m_MethodReturn = 0;
    Object* m_Current = nullptr;
    bool m_Running = false;
};

void RegisterCoroutineClasses();
} // namespace trx

namespace trx
{
// What a coroutine frame may keep: a collected frame is never destroyed, so
// nothing in it may need its destructor (a std::string parameter would
// leak). Locals are the body's own and can't be checked here.
template<class T>
concept CoroutineFrameValue = std::is_trivially_destructible_v<std::remove_cvref_t<T>> || std::is_base_of_v<Object, std::remove_cvref_t<T>> ||
                              std::is_base_of_v<InterfaceBase, std::remove_cvref_t<T>>;
} // namespace trx

template<class... Args>
struct std::coroutine_traits<trx::Ref<trx::IEnumerator>, Args...>
{
    static_assert((trx::CoroutineFrameValue<Args> && ...),
                  "a managed coroutine's parameters (and the object it runs on) are kept in a frame that is never destroyed: "
                  "take primitives, value structs or managed references");
    using promise_type = trx::EnumeratorPromise;
};
