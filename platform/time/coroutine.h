#pragma once
// The coroutine vocabulary routines use, from <coroutine> where the standard
// library has it, else from <experimental/coroutine> (the web build's libc++).

#if __has_include(<coroutine>)
#include <coroutine>
namespace platform::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace platform::coro
#else
#include <experimental/coroutine>
namespace platform::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace platform::coro
#endif
