#pragma once
// A hook the mapped input calls with the offset a window is scanned from, once it is
// mapped and before it is scanned, so that a test can change the file at a known point.

#include <sys/types.h>

#include <type_traits>

// It refers to a callable made where it is passed, as an argument, and must not outlive it.
// Not std::function, which would bring the C++ runtime's exceptions into the program, and
// with them the loading of libstdc++ at every start of a build that links it as a shared
// library.
class WindowHook {
  public:
    WindowHook() = default;
    template <class Hook>
    requires(!std::is_same_v<std::remove_cvref_t<Hook>, WindowHook>)
        WindowHook(Hook &&hook) // implicit: a test passes a lambda
        : hook(const_cast<void *>(static_cast<const void *>(&hook))),
          call([](void *h, off_t at) { (*static_cast<std::remove_reference_t<Hook> *>(h))(at); }) {}
    explicit operator bool() const { return call != nullptr; }
    void operator()(off_t at) const { call(hook, at); }

  private:
    void *hook = nullptr;
    void (*call)(void *, off_t) = nullptr;
};
