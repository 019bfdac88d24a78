/* Stand-ins for libpellora that the loader must refuse. Every export aborts
 * the process, so a test passes only if the loader refused the library
 * without calling anything in it. Built twice: without GetIcList
 * (FAKE_MISSING_EXPORT) and with a wrong interface version. */
#include <stdint.h>
#include <stdlib.h>

#define EXPORT __attribute__((visibility("default")))

EXPORT uint32_t PelloraAbiVersion(void) {
#ifdef FAKE_WRONG_VERSION
  return 999u; /* the one call the loader may make */
#else
  abort();
#endif
}
EXPORT int32_t GetDllInfo(uint32_t* info, int32_t* count) { (void)info; (void)count; abort(); }
EXPORT int32_t GetMfcStru(int32_t index, void* record) { (void)index; (void)record; abort(); }
EXPORT int32_t GetIcMFC(const char* text, int32_t* out, int32_t filter) { (void)text; (void)out; (void)filter; abort(); }
#ifndef FAKE_MISSING_EXPORT
EXPORT int32_t GetIcList(const char* text, int32_t* out, int32_t mfc, int32_t filter) {
  (void)text; (void)out; (void)mfc; (void)filter;
  abort();
}
#endif
EXPORT int32_t GetIcStru(void) { abort(); }
