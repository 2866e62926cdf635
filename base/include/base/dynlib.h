// A shared library loaded when it is first needed rather than at the program's start: opened
// by its exact soname, its entry points bound by name into a table of typed pointers. Programs
// that never need it neither load it nor the libraries it brings.
//
// The table is a struct of function pointers declared with the library's own prototypes:
//   #define FOO_ENTRIES(X) X(foo_open) X(foo_close)
//   struct Foo {
//     FOO_ENTRIES(DYNLIB_SLOT)
//   };
//   bool load(Foo& f, std::string& why) {
//     const dynlib::Entry entries[] = {FOO_ENTRIES(DYNLIB_ENTRY)};
//     return dynlib::bind("libfoo.so.1", entries, std::size(entries), why);
//   }
#pragma once
#include <dlfcn.h>

#include <cstddef>
#include <cstring>
#include <string>

// A member of the table: a pointer with the prototype of `name`, null until bound.
#define DYNLIB_SLOT(name) decltype(&::name) name = nullptr;
// An entry of the binding list for the table `f` in scope.
#define DYNLIB_ENTRY(name) dynlib::Entry{#name, &f.name, sizeof f.name},

namespace dynlib {

// One entry point: its name, and the table's pointer that receives its address.
struct Entry {
  const char* name;
  void* slot;
  size_t size;
};

// Opens the library `soname` (kept open to the end of the program) and binds every entry.
// False, with a message naming the library and what failed, when it is not installed or
// lacks an entry; the entries are then left as they were.
inline bool bind(const char* soname, const Entry* entries, size_t count, std::string& why) {
  void* handle = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* e = ::dlerror();
    why = std::string("the shared library ") + soname + " cannot be loaded (is it installed?)" +
          (e ? std::string(": ") + e : std::string());
    return false;
  }
  for (size_t i = 0; i < count; ++i) {
    void* address = ::dlsym(handle, entries[i].name);
    if (!address || entries[i].size != sizeof address) {
      why = std::string("the shared library ") + soname + " has no entry " + entries[i].name;
      ::dlclose(handle);
      return false;
    }
  }
  for (size_t i = 0; i < count; ++i) {
    void* address = ::dlsym(handle, entries[i].name);
    std::memcpy(entries[i].slot, &address, sizeof address);
  }
  return true;
}

}  // namespace dynlib
