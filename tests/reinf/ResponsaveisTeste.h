// The DIRF responsible people the apportionment tests type: an active individual (90001), an
// inactive one (90002) and an active legal entity (90003); their ID_ENTIDADE is the code + 100000.
#pragma once
#include <cstdint>
#include <tuple>

#include "erpdb/Sql.h"

namespace reinf_testing {

inline void insereResponsaveis(sqlite3* handle)
{
    for (const auto& e : {std::tuple<int, const char*, int, const char*>{90001, "Ana Ativa", 1, "F"},
                          {90002, "Ivo Inativo", 0, "F"},
                          {90003, "Empresa Ltda", 1, "J"}})
        erpdb::execute(handle,
                       "INSERT INTO KAVRO_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, TIPO_ENTIDADE, ATIVA)"
                       " VALUES (?1, ?2, ?3, ?4, ?5)",
                       {std::int64_t(std::get<0>(e) + 100000), std::int64_t(std::get<0>(e)), std::get<1>(e),
                        std::get<3>(e), std::int64_t(std::get<2>(e))});
}

} // namespace reinf_testing
