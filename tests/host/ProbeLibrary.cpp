// A stand-in for the library, loaded by the host program in its tests: DBSync writes the session
// rows it finds, in the library's order, to the file named by KAVRO_PROBE_OUT and leaves them in
// the table (so the test sees whether the host removes them); after a line "--" follow the
// session's user and current company as the library reads them. KAVRO_PROBE_FAIL=DBSync makes
// DBSync fail, as a run that breaks after the rows were written; KAVRO_PROBE_WAIT_MS makes it wait
// that long before reading, so that hosts started together overlap.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <sqlite3.h>

#define KAVRO_REINF_BUILDING
#include "library/KavroReinf.h"

extern "C" {

KAVRO_REINF_API const char* DBSync(void*, void* handle, void*)
{
    const char* fail = std::getenv("KAVRO_PROBE_FAIL");
    if (fail && std::strcmp(fail, "DBSync") == 0)
        return "falha de teste em DBSync";
    if (const char* wait = std::getenv("KAVRO_PROBE_WAIT_MS"))
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(wait)));
    FILE* out = std::fopen(std::getenv("KAVRO_PROBE_OUT"), "w");
    if (!out)
        return "KAVRO_PROBE_OUT não pôde ser aberto";
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(static_cast<sqlite3*>(handle),
                       "SELECT NAME, C_VALUE FROM \"KAVRO.KAVRO_SESSION\" WHERE NAME LIKE '*BDE*%' ORDER BY N_VALUE",
                       -1, &stmt, nullptr);
    while (sqlite3_step(stmt) == SQLITE_ROW)
        std::fprintf(out, "%s=%s\n", reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)) + 5,
                     reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)));
    sqlite3_finalize(stmt);
    std::fprintf(out, "--\n");
    sqlite3_prepare_v2(static_cast<sqlite3*>(handle), "SELECT \"USER\"(), \"KAVRO.PKG_KAVRO.GET_EMPRESA\"()", -1, &stmt,
                       nullptr);
    if (sqlite3_step(stmt) == SQLITE_ROW)
        std::fprintf(out, "USER=%s\nEMPRESA=%s\n", reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                     reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)));
    sqlite3_finalize(stmt);
    std::fclose(out);
    return nullptr;
}

KAVRO_REINF_API const char* Ex_F_ApuracaoReinf(void*, bool) { return nullptr; }

KAVRO_REINF_API const char* LibExit(void) { return nullptr; }

} // extern "C"
