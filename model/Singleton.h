// The one model object of a program (the settings program's AppModel, the clock
// program's Document), reachable from everywhere through get_instance while it lives.
// A second one while the first lives is a broken invariant.
#pragma once

#include "base/Log.h"

template <class T>
class Singleton {
 public:
  Singleton(const Singleton&) = delete;
  Singleton& operator=(const Singleton&) = delete;

  // The live instance, or null.
  static T* get_instance() { return static_cast<T*>(instance_); }

 protected:
  Singleton() {
    if (instance_ != nullptr) os::fatal_error(u"Singleton is already instantiated", u"Singleton::Singleton()");
    // Kept as the base: the derived object does not exist yet while this runs.
    instance_ = this;
  }
  ~Singleton() { instance_ = nullptr; }

 private:
  static inline Singleton* instance_ = nullptr;
};
