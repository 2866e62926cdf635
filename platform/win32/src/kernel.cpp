// Kernel services: last error and its texts, memory blocks, modules, version, the virtual
// sleep, MulDiv, beeps and help.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <strings.h>
#include <time.h>

#include <algorithm>

#include "core.h"

namespace w32 {

// The list is built on first use and starts with one unnamed module, so index 0 can be used
// without a check. New modules are added at the end, and the unique_ptr keeps a Module's address
// fixed when the vector grows.
std::vector<std::unique_ptr<Module>>& modules() {
  static std::vector<std::unique_ptr<Module>> all = [] {
    std::vector<std::unique_ptr<Module>> v;
    v.push_back(std::make_unique<Module>());
    return v;
  }();
  return all;
}

// Module handles are fixed values of their own kind: kind, generation 1, slot = index + 1.
HINSTANCE module_handle(const Module* m) {
  // The kind sits in the bits from 28 up, the generation in bits 14 to 27 and the slot in the low
  // 14. The first module gets slot 1, so its bits below the kind are 0x4001.
  auto& all = modules();
  for (size_t i = 0; i < all.size(); ++i)
    if (all[i].get() == m) return mk<HINSTANCE>((static_cast<uint32_t>(kModule) << 28) | (1u << 14) | (i + 1));
  return nullptr;
}

// A null handle stands for the first module. Others must carry the module kind and generation 1,
// and a slot inside the list, or the result is null.
Module* module_of(HINSTANCE h) {
  uint32_t v = hv(h);
  if (v == 0) return modules()[0].get();
  if ((v >> 28) != kModule || ((v >> 14) & 0x3FFF) != 1) return nullptr;
  uint32_t i = (v & 0x3FFF);
  auto& all = modules();
  return i >= 1 && i <= all.size() ? all[i - 1].get() : nullptr;
}

// Resolves module and id for the resource loaders, which rely on the table being non-null after
// true. A name that is a real string instead of an integer id counts as not found. On false the
// last error is set and *id is left as it was.
bool resource_of(HINSTANCE module, LPCSTR name, Module** mod, WORD* id) {
  *mod = module_of(module);
  if (!*mod) {
    set_error(ERROR_MOD_NOT_FOUND);
    return false;
  }
  if (!(*mod)->table || !IS_INTRESOURCE(name)) {
    set_error(ERROR_RESOURCE_NAME_NOT_FOUND);
    return false;
  }
  *id = static_cast<WORD>(reinterpret_cast<uintptr_t>(name));
  return true;
}

// While this is above zero, probe returns at once: calls are not counted and no planned failure is
// used up.
int g_quiet = 0;

// Counts calls by name and makes one chosen call fail. With failAt 3 the first two calls pass, the
// third sets the error and returns true, and the fourth passes again because failAt was cleared.
bool probe(const char* call) {
  if (g_quiet > 0) return false;
  Probe& p = g.probes[call];
  ++p.count;
  if (p.failAt != 0 && p.count == p.failAt) {
    p.failAt = 0;
    set_error(p.error);
    return true;
  }
  return false;
}

namespace {

struct ErrorText {
  DWORD code;
  const char* text;
};
constexpr ErrorText kTexts[] = {
    {ERROR_SUCCESS, "The operation completed successfully."},
    {ERROR_INVALID_FUNCTION, "The function is not one the window layer offers."},
    {ERROR_FILE_NOT_FOUND, "The file cannot be found."},
    {ERROR_INVALID_HANDLE, "The handle is not valid."},
    {ERROR_NOT_ENOUGH_MEMORY, "There is not enough memory to complete the operation."},
    {ERROR_INVALID_DATA, "The data in the file is not valid."},
    {ERROR_NOT_SUPPORTED, "The request is not supported by the window layer."},
    {ERROR_INVALID_PARAMETER, "A parameter of the call is not valid."},
    {ERROR_INSUFFICIENT_BUFFER, "The buffer given to the call is too small."},
    {ERROR_BUSY, "The object is selected into a device context and cannot be deleted."},
    {ERROR_MOD_NOT_FOUND, "No module of that name is registered."},
    {ERROR_MR_MID_NOT_FOUND, "The window layer has no text for that code."},
    {ERROR_INVALID_WINDOW_HANDLE, "The window handle is not valid: the window does not exist or was destroyed."},
    {ERROR_INVALID_MENU_HANDLE, "The menu handle is not valid: the menu does not exist or was destroyed."},
    {ERROR_INVALID_CURSOR_HANDLE, "The cursor handle is not valid."},
    {ERROR_INVALID_ACCEL_HANDLE, "The accelerator table handle is not valid."},
    {ERROR_CANNOT_FIND_WND_CLASS, "No window class of that name is registered."},
    {ERROR_CLASS_ALREADY_EXISTS, "A window class of that name is already registered for the module."},
    {ERROR_CLASS_DOES_NOT_EXIST, "The window class does not exist."},
    {ERROR_INVALID_INDEX, "The index is not valid for this call."},
    {ERROR_INVALID_ICON_HANDLE, "The icon handle is not valid."},
    {ERROR_WINDOW_NOT_DIALOG, "The window is not a dialog."},
    {ERROR_CONTROL_ID_NOT_FOUND, "The dialog has no control with that id."},
    {ERROR_TIMER_NOT_FOUND, "The window has no timer with that id."},
    {ERROR_RESOURCE_TYPE_NOT_FOUND, "The module holds no resources of that type."},
    {ERROR_RESOURCE_NAME_NOT_FOUND, "The module holds no resource with that id."},
    {ERROR_INPUT_SCRIPT_EXHAUSTED, "Input script exhausted: a wait found nothing left to deliver."},
    {ERROR_NO_INPUT_SCRIPT, "No input script and no display: nothing can answer a wait."},
    {ERROR_INPUT_SCRIPT_LINE, "A line of the input script cannot be carried out."},
    {ERROR_FONT_FILE_MISSING, "A file of the font catalogue is missing: install the package fonts-dejavu-core."},
    {ERROR_NO_DISPLAY, "The windows cannot be shown: the display cannot be opened or used."},
};

// Lines of at most `width` characters, broken at blanks (a longer word stands alone), each
// ended by CR LF; width 0 keeps the text on one line.
std::string wrap(const char* text, unsigned width) {
  std::string out;
  if (width == 0) return std::string(text) + "\r\n";
  std::string line;
  const char* p = text;
  while (*p) {
    while (*p == ' ') ++p;
    const char* e = p;
    while (*e && *e != ' ') ++e;
    std::string word(p, e);
    if (word.empty()) break;
    // The 1 is the joining blank. At width 10, "The handle is not valid." gives "The handle"
    // (3+1+6 = 10 fits), then "is not", then "valid.", since 6+1+6 = 13 is too long.
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      out += line + "\r\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
    p = e;
  }
  if (!line.empty()) out += line + "\r\n";
  return out;
}

// Blocks handed out by LocalAlloc and GlobalAlloc, so that a foreign one is refused.
std::set<void*>& blocks() {
  static std::set<void*> all;
  return all;
}

}  // namespace

}  // namespace w32

using namespace w32;

DWORD GetLastError() { return g.lastError; }
void SetLastError(DWORD code) { g.lastError = code; }

// Looks the code up in kTexts only; source, language and arguments are ignored. Returns the length
// without the terminator, or 0 with the last error set.
DWORD FormatMessageA(DWORD flags, const void*, DWORD code, DWORD, LPSTR buffer, DWORD size, void*) {
  if (probe("FormatMessage")) return 0;
  const char* text = nullptr;
  for (const ErrorText& t : kTexts)
    if (t.code == code) text = t.text;
  if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM) || text == nullptr) {
    set_error(ERROR_MR_MID_NOT_FOUND);
    return 0;
  }
  std::string s = wrap(text, flags & FORMAT_MESSAGE_MAX_WIDTH_MASK);
  // In this mode `buffer` is really the address of a char* that receives a new block, and `size`
  // is only a minimum. The caller releases the block with LocalFree.
  if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
    if (buffer == nullptr) {
      set_error(ERROR_INVALID_PARAMETER);
      return 0;
    }
    size_t n = std::max<size_t>(s.size() + 1, size);
    // This call is counted by the LocalAlloc probe too, and a failure there has already set the
    // last error.
    char* block = static_cast<char*>(LocalAlloc(LMEM_FIXED, n));
    if (!block) return 0;
    std::memcpy(block, s.c_str(), s.size() + 1);
    *reinterpret_cast<char**>(buffer) = block;
    return static_cast<DWORD>(s.size());
  }
  // The terminator needs room as well: a text of 26 characters needs a size of 27. A buffer that
  // is too small is left untouched.
  if (buffer == nullptr || size < s.size() + 1) {
    set_error(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(buffer, s.c_str(), s.size() + 1);
  return static_cast<DWORD>(s.size());
}

// The handle is the address of the memory itself. A request for zero bytes is raised to one,
// because malloc(0) may return null and that would read as a lack of memory.
HLOCAL LocalAlloc(UINT flags, size_t bytes) {
  if (probe("LocalAlloc")) return nullptr;
  void* p = (flags & LMEM_ZEROINIT) ? std::calloc(bytes ? bytes : 1, 1) : std::malloc(bytes ? bytes : 1);
  if (!p) {
    set_error(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  blocks().insert(p);
  return p;
}

// Success gives null; a refusal gives the block back. Freeing null succeeds and leaves the last
// error alone.
HLOCAL LocalFree(HLOCAL block) {
  if (probe("LocalFree")) return block;
  if (block == nullptr) return nullptr;
  auto it = blocks().find(block);
  if (it == blocks().end()) {
    set_error(ERROR_INVALID_HANDLE);
    return block;
  }
  // Taken out of the set along with the free, so a second free of the same address is refused
  // until an allocation hands it out again.
  blocks().erase(it);
  std::free(block);
  return nullptr;
}

// Passes through LocalAlloc, so one call counts under both names and a failure planned for either
// one stops it.
HGLOBAL GlobalAlloc(UINT flags, size_t bytes) {
  if (probe("GlobalAlloc")) return nullptr;
  return LocalAlloc((flags & GMEM_ZEROINIT) ? LMEM_ZEROINIT : LMEM_FIXED, bytes);
}
void* GlobalLock(HGLOBAL block) {
  if (block == nullptr || !blocks().count(block)) {
    set_error(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return block;
}
BOOL GlobalUnlock(HGLOBAL block) {
  // The result is FALSE in both cases; only the last error tells a foreign block from a good one.
  if (block == nullptr || !blocks().count(block)) set_error(ERROR_INVALID_HANDLE);
  return FALSE;  // no lock count is kept: the block is unlocked
}
HGLOBAL GlobalFree(HGLOBAL block) { return LocalFree(block); }

HMODULE GetModuleHandleA(LPCSTR name) {
  if (probe("GetModuleHandle")) return nullptr;
  auto& all = modules();
  if (name == nullptr) return module_handle(all[0].get());
  // The search starts at 1 because entry 0 has no name and is reached by a null name.
  for (size_t i = 1; i < all.size(); ++i)
    if (strcasecmp(all[i]->name.c_str(), name) == 0) return module_handle(all[i].get());
  set_error(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

// A null name sets the table of the first module. A known name, compared without case, keeps its
// handle and gets the new table. Only the table's pointer is stored, so the table must outlive the
// module's use.
HMODULE w32_register_module(const char* name, const W32ResourceTable* table) {
  auto& all = modules();
  if (name == nullptr) {
    all[0]->table = table;
    return module_handle(all[0].get());
  }
  for (size_t i = 1; i < all.size(); ++i)
    if (strcasecmp(all[i]->name.c_str(), name) == 0) {
      all[i]->table = table;
      return module_handle(all[i].get());
    }
  auto m = std::make_unique<Module>();
  m->name = name;
  m->table = table;
  all.push_back(std::move(m));
  return module_handle(all.back().get());
}

BOOL GetVersionExA(OSVERSIONINFOA* info) {
  ready();
  if (info == nullptr || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA)) {
    set_error(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  info->dwMajorVersion = g.verMajor;
  info->dwMinorVersion = g.verMinor;
  // The build number depends on the platform alone; a changed major or minor version does not
  // alter it.
  info->dwBuildNumber = g.verPlatform == VER_PLATFORM_WIN32_NT ? 1381 : 950;
  info->dwPlatformId = g.verPlatform;
  info->szCSDVersion[0] = '\0';
  return TRUE;
}

void w32_set_version(DWORD platform, DWORD major, DWORD minor) {
  ready();
  g.verPlatform = platform;
  g.verMajor = major;
  g.verMinor = minor;
}

void Sleep(DWORD ms) {
  if (presenter_live()) {
    // The windows are shown: a real wait, and the time that passed.
    present();
    // nanosleep wants less than a full second in the nanosecond part: 2500 ms becomes 2 s and
    // 500000000 ns.
    struct timespec t{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    ::nanosleep(&t, nullptr);
    // The larger value is kept so that the clock does not run backwards when virtual time is
    // already ahead of the real clock.
    g.now = std::max(g.now, real_clock());
    return;
  }
  // Without shown windows nothing waits; the virtual clock just moves on by ms.
  g.now += ms;
}
DWORD GetTickCount() {
  if (presenter_live()) g.now = std::max(g.now, real_clock());
  return static_cast<DWORD>(g.now);
}
// Unlike GetTickCount, this reads the clock as it stands and does not bring it up to real time.
DWORD w32_clock() { return static_cast<DWORD>(g.now); }

// Rounds halves away from zero by working on magnitudes: MulDiv(-7, 1, 2) computes (7 + 1) / 2 = 4
// and returns -4. A zero divisor or a result out of range gives -1, which can also be a true
// result.
int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  int64_t p = static_cast<int64_t>(a) * b;
  bool negative = (p < 0) != (c < 0);
  // c is widened before it is negated, since the smallest int has no positive counterpart in 32
  // bits.
  uint64_t ap = static_cast<uint64_t>(p < 0 ? -p : p), ac = static_cast<uint64_t>(c < 0 ? -static_cast<int64_t>(c) : c);
  uint64_t q = (ap + ac / 2) / ac;
  if (q > 0x7FFFFFFFull) return -1;
  return negative ? -static_cast<int>(q) : static_cast<int>(q);
}

BOOL MessageBeep(UINT) {
  probe("MessageBeep");  // counted; nothing sounds
  return TRUE;
}

BOOL WinHelpA(HWND, LPCSTR file, UINT command, ULONG_PTR) {
  std::fprintf(stderr, "window layer: help \"%s\" command %u (no help viewer)\n", file ? file : "", command);
  return TRUE;
}
