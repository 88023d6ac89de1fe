// A host library for the loader tests, built in four kinds: an ordinary one, one whose
// attach refuses (TEST_LIBRARY_REFUSES), one that imports a function nobody defines
// (TEST_LIBRARY_MISSING_IMPORT), and one linked with a platform of its own inside. The
// first three carry no platform: SetLastError, CloseHandle and the test's recorder come from
// the program that loads them.
#include "win32/kernel.h"

extern "C" {

// Defined by the test program.
void library_test_record(HMODULE module, DWORD reason);

#ifdef TEST_LIBRARY_MISSING_IMPORT
void library_test_nobody_defines_this();
#endif

BOOL DllMain(HMODULE module, DWORD reason, LPVOID) {
  library_test_record(module, reason);
#ifdef TEST_LIBRARY_REFUSES
  return reason == DLL_PROCESS_ATTACH ? FALSE : TRUE;
#else
  return TRUE;
#endif
}

int LibraryAnswer() {
#ifdef TEST_LIBRARY_MISSING_IMPORT
  library_test_nobody_defines_this();
#endif
  return 42;
}

void LibrarySetError(DWORD error) { SetLastError(error); }

BOOL LibraryCloseHandle(HANDLE object) { return CloseHandle(object); }

}  // extern "C"
