/* The plug-in library's interface towards its host program: three C entry points.
 *
 * Loading: the host creates its QApplication first, then loads libkavroreinf.so (dlopen); loading
 * runs the library's start-up block (lookup dialogs, error dialog, data module). The host unloads
 * the library (dlclose) before its QApplication goes: unloading frees the library's windows.
 * Everything runs on the host's user-interface thread.
 *
 * Errors: no entry point lets an exception out or ends the host process. Each returns NULL on
 * success, or a UTF-8 message telling why it failed; the text belongs to the library and stays
 * valid until the next call of an entry point. A silent abort counts as success. Errors inside
 * the library's windows go to the library's own exception handler, never to the host.
 */
#ifndef KAVRO_REINF_H
#define KAVRO_REINF_H

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(KAVRO_REINF_BUILDING)
#define KAVRO_REINF_API __attribute__((visibility("default")))
#else
#define KAVRO_REINF_API
#endif

/* Attaches the library to the host's database connection and session. `handle` is the host's
 * open sqlite3* (opened through the ERP database layer, so the library's data-access layer
 * accepts it); it stays the host's and is never closed by the library. Before the call the host
 * writes its session parameters as rows of KAVRO.KAVRO_SESSION named "*BDE*<parameter>" on that
 * same connection (the table's rows belong to the connection that wrote them; the library reads
 * and deletes them). `unused1` and `unused3` are ignored. May be called again. */
KAVRO_REINF_API const char* DBSync(void* unused1, void* handle, void* unused3);

/* Opens the apportionment list. `modal` true: returns when the list is closed (or at once, after
 * a warning, when the server's clock is more than three hours away from the local one).
 * `modal` false: shows the list and returns at once; the host's event loop drives it. */
KAVRO_REINF_API const char* Ex_F_ApuracaoReinf(void* unused, bool modal);

/* Frees the library's dialogs and data module. No other entry point may be called afterwards
 * (they then fail with a message). */
KAVRO_REINF_API const char* LibExit(void);

/* Pointer types for dlsym. */
typedef const char* (*KavroDBSyncFn)(void*, void*, void*);
typedef const char* (*KavroExFApuracaoReinfFn)(void*, bool);
typedef const char* (*KavroLibExitFn)(void);

#ifdef __cplusplus
}
#endif

#endif /* KAVRO_REINF_H */
