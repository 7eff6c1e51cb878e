// Runs a function when a scope ends, however it ends: for undoing by hand what no owner type
// fits, such as a flag set for the length of a call. C++20 has no std::scope_exit, and
// libstdc++ 12 has no experimental one either.
#pragma once

#include <type_traits>
#include <utility>

template <typename F> class ScopeExit
{
  public:
    explicit ScopeExit(F onExit) noexcept(std::is_nothrow_move_constructible_v<F>)
        : onExit_(std::move(onExit))
    {
    }
    ~ScopeExit()
    {
        onExit_();
    }
    ScopeExit(const ScopeExit &) = delete;
    ScopeExit &operator=(const ScopeExit &) = delete;

  private:
    F onExit_;
};
