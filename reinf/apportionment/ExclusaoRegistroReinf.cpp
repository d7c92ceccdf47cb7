/*
 * Deletes one data row of a REINF table and, in the same PL/SQL block, its event row when nothing
 * else holds on to it. The kind picks a table, a key column and an event type from a constant
 * list; those three are written into the SQL text, while both ids are bound as parameters.
 */
#include "reinf/apportionment/ExclusaoRegistroReinf.h"

#include <QString>

#include "platform/db/Database.h"
#include "platform/db/Query.h"

namespace reinf {

namespace {

struct TabelaRegistro {
    RegistroReinf tipo;
    const char* tabela;
    const char* coluna;
    const char* evento;
};

constexpr TabelaRegistro tabelas[] = {
    {RegistroReinf::R1050, "KAVRO_FIS.REINF_1050", "id_REINF_1050", "R1050"},
    {RegistroReinf::R4010, "KAVRO_FIS.REINF_4010", "id_REINF_4010", "R4010"},
    {RegistroReinf::R4020, "KAVRO_FIS.REINF_4020", "id_REINF_4020", "R4020"},
    {RegistroReinf::R4040, "KAVRO_FIS.REINF_4040", "id_REINF_4040", "R4040"},
    {RegistroReinf::R4080, "KAVRO_FIS.REINF_4080", "id_REINF_4080", "R4080"},
};

// A new enumerator needs its row in tabelas, since a kind not found there falls back to the first
// entry, R1050.
const TabelaRegistro& tabela(RegistroReinf tipo)
{
    for (const TabelaRegistro& t : tabelas)
        if (t.tipo == tipo)
            return t;
    return tabelas[0];
}

} // namespace

void excluirRegistroReinf(db::Database& banco, RegistroReinf tipo, std::int64_t id, const core::Variant& idEvento)
{
    const TabelaRegistro& t = tabela(tipo);
    const QString tabelaDados = QLatin1String(t.tabela);
    db::Query q(&banco);
    // The data row goes first: while it stood, NOT EXISTS would find it and the event row would
    // stay. A null id_evento matches no event row.
    q.SQL().setText(
        QStringLiteral("BEGIN\n"
                       "  DELETE FROM %1 WHERE %2 = :id;\n"
                       "  DELETE FROM KAVRO_FIS.REINF_EVENTO\n"
                       "   WHERE ID_REINF_EVENTO = :id_evento AND TIPO_EVENTO = '%3' AND SITUACAO_RFB = 'NE'\n"
                       "     AND NOT EXISTS (SELECT 1 FROM %1 D WHERE D.ID_REINF_EVENTO = :id_evento);\n"
                       "END;")
            .arg(tabelaDados, QLatin1String(t.coluna), QLatin1String(t.evento)));
    q.ParamByName(QStringLiteral("id")).setValue(id);
    q.ParamByName(QStringLiteral("id_evento")).setValue(idEvento);
    q.ExecSQL();
    banco.Commit();
}

} // namespace reinf
