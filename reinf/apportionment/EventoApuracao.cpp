// The frame the apportionment's event classes share.
#include "reinf/apportionment/EventoApuracao.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "platform/db/StoredProc.h"
#include "reinf/apportionment/TGenericReinf.h"
#include "reinf/apportionment/TTransmissor.h"
#include "reinf/model/TEventos.h"
#include "reinf/service/TComponenteReinf.h"
#include "shell/LibraryContext.h"

namespace reinf::apuracao {

// Loaders fill this set and the transmitter sends from it. It belongs to a singleton, so what one
// loader leaves there is seen by the next.
TReinfEventos& eventosDoComponente() { return TTransmissor::getInstance().vComponenteReinf().Eventos().ReinfEventos(); }

// The event parameter is created only when a value is given, so a procedure that takes just the
// apportionment is called with exactly one parameter. `procedimento` becomes part of the
// procedure's name and must be a constant.
void executarPacote(const char* procedimento, std::int64_t pIdReinfApuracao, std::optional<std::int64_t> pIdReinfEvento)
{
    db::StoredProc proc(&shell::LibraryContext::instance().session().database(QStringLiteral("data_base")));
    proc.setStoredProcName(QStringLiteral("KAVRO_FIS.PKG_REINF_APURACAO.") + QString::fromLatin1(procedimento));
    proc.params().CreateParam(db::FieldType::Float, QStringLiteral("P_ID_REINF_APURACAO"));
    proc.ParamByName(QStringLiteral("P_ID_REINF_APURACAO")).setAsFloat(static_cast<double>(pIdReinfApuracao));
    if (pIdReinfEvento) {
        proc.params().CreateParam(db::FieldType::Float, QStringLiteral("P_ID_REINF_EVENTO"));
        proc.ParamByName(QStringLiteral("P_ID_REINF_EVENTO")).setAsFloat(static_cast<double>(*pIdReinfEvento));
    }
    proc.ExecProc();
}

// The aliases are what lerCabecalho and lerCabecalhoPeriodico look up, so a rename has to be made
// on both sides. A data_inicial of 1 March 2024 gives per_Apur "2024-03". `colunaId` goes into the
// SQL as text, alias included.
QString colunasCabecalho(const QString& colunaId, bool periodico)
{
    QString s = colunaId + QStringLiteral(" id,");
    if (periodico)
        s += QStringLiteral(" 0 ind_Retif, TO_CHAR(a.data_inicial, 'yyyy-mm') per_Apur,");
    s += QStringLiteral(" 1 proc_emi, KAVRO_FIS.PKG_REINF_APURACAO.buscaversaoreinf(a.data_inicial) ver_proc,"
                        " 0 tp_insc, KAVRO.so_numero(em.cgc) nr_insc, a.ambiente tp_amb");
    return s;
}

// The ON clause ties `a` to the parameter and not to the loader's own table, which therefore needs
// its own condition. Both joins are inner: without the apportionment or its company the loader
// gets no row.
QString juncaoApuracao()
{
    return QStringLiteral(" JOIN KAVRO_FIS.REINF_APURACAO a ON a.id_reinf_apuracao = :ID_REINF_APURACAO"
                          " JOIN KAVRO_FIS.EMPRESA em ON em.codigo_empresa = a.codigo_empresa");
}

std::unique_ptr<db::Query> consulta(const QString& sql) { return TGenericReinf::getInstance().getDataSet(sql); }

// Entries are found by the address of `nome`, not by its text, and the pointer is kept, so callers
// should pass string literals. The same name at another address only costs one more entry.
const db::Field& Colunas::operator()(const char* nome) const
{
    const QLatin1StringView procurado(nome);
    auto achada = std::find_if(m_achadas.begin(), m_achadas.end(), [nome](const auto& a) { return a.first == nome; });
    // A kept position is used only if it still exists and its column still has the name. If
    // position 5 was kept and the query now has three columns, the lookup by name below runs again
    // and corrects the entry.
    if (achada != m_achadas.end() && achada->second < m_query.FieldCount()) {
        const db::Field& campo = m_query.Fields(achada->second);
        if (campo.FieldName().size() == procurado.size()
            && campo.FieldName().compare(procurado, Qt::CaseInsensitive) == 0)
            return campo;
    }
    const db::Field& campo = m_query.FieldByName(QString(procurado));
    if (achada != m_achadas.end())
        achada->second = campo.Index();
    else
        m_achadas.emplace_back(nome, campo.Index());
    return campo;
}

// The query is closed first so that opening it runs it with the new value. Other parameters are
// not assigned here.
void reabrir(db::Query& query, const char* parametro, std::int64_t valor)
{
    query.Close();
    query.ParamByName(QString::fromLatin1(parametro)).setAsInteger(valor);
    query.Open();
}

// The query must stand on a row and carry the aliases of colunasCabecalho. proc_emi and tp_insc
// are cast by number, so the constants in that SQL must agree with the values of the enumerations.
// Sequencial is an int, so the id has to fit one.
void lerCabecalho(db::Query& q, TReinf& evento, TIdeEvento& ideEvento, TideContri& ideContri)
{
    evento.Sequencial = static_cast<int>(inteiro(q.FieldByName(QStringLiteral("id"))));
    ideEvento.ProcEmi = static_cast<TprocEmi>(inteiro(q.FieldByName(QStringLiteral("proc_emi"))));
    ideEvento.VerProc = texto(q.FieldByName(QStringLiteral("ver_proc")));
    ideContri.TpInsc = static_cast<TtpInsc>(inteiro(q.FieldByName(QStringLiteral("tp_insc"))));
    ideContri.NrInsc = texto(q.FieldByName(QStringLiteral("nr_insc")));
}

// Needs a select made with `periodico` true, since only then do ind_Retif and per_Apur exist.
void lerCabecalhoPeriodico(db::Query& q, TReinf& evento, TIdeEvento2& ideEvento, TideContri& ideContri)
{
    lerCabecalho(q, evento, ideEvento, ideContri);
    ideEvento.indRetif = static_cast<TIndRetificacao>(inteiro(q.FieldByName(QStringLiteral("ind_Retif"))));
    ideEvento.perApur = texto(q.FieldByName(QStringLiteral("per_Apur")));
}

std::string texto(const db::Field& campo)
{
    if (campo.IsNull())
        return {};
    const core::Variant& v = campo.Value();
    // Numbers stored as floating values come back whole when they are.
    if (v.type() == core::VariantType::Float) {
        // A code stored as 12052.0 becomes "12052". With a fraction, such as 12.5, the value falls
        // through to the field's own text.
        const double d = v.toDouble();
        if (d == std::trunc(d))
            return std::to_string(static_cast<std::int64_t>(d));
    }
    std::string t = campo.AsString().toStdString();
    // The data layer reads bytes that are not UTF-8 as U+FFFD. Such a text goes to the event as a
    // byte that is not UTF-8 either, so the event's writer refuses it naming its field, as it does
    // the same bytes given directly, instead of sending the replacement character.
    static constexpr std::string_view substituto = "\xEF\xBF\xBD";
    // The three bytes become one, so the search goes on at i + 1, right after the new byte. Two
    // replacement characters in a row are thus both found.
    for (std::size_t i = t.find(substituto); i != std::string::npos; i = t.find(substituto, i + 1))
        t.replace(i, substituto.size(), "\xFF");
    return t;
}

double valor(const db::Field& campo) { return campo.IsNull() ? 0.0 : campo.AsFloat(); }

core::TDateTime data(const db::Field& campo) { return campo.IsNull() ? core::TDateTime() : campo.AsDateTime(); }

std::int64_t inteiro(const db::Field& campo) { return campo.IsNull() ? 0 : campo.AsLargeInt(); }

// Position 7 in an enumeration of five values ends with "= 7 no registro 15" for row 15. An empty
// value is written as "(vazio)" so the message still shows what was read.
void codigoSemCorrespondencia(const std::string& tabela, std::int64_t registro, const std::string& valor)
{
    throw core::Error("Valor sem correspondência no evento: " + tabela + " = " + (valor.empty() ? "(vazio)" : valor)
                      + " no registro " + std::to_string(registro));
}

// Each key holds its values in the order of `colunas`, and loaders pick them by index. A null
// column becomes 0. The selection is closed before returning, so it is not open while enviarChaves
// works on the same tables.
std::vector<Chave> lerChaves(db::Query& selecao, const std::vector<QString>& colunas)
{
    std::vector<Chave> chaves;
    selecao.Open();
    while (!selecao.Eof()) {
        Chave chave;
        for (const QString& c : colunas)
            chave.push_back(inteiro(selecao.FieldByName(c)));
        chaves.push_back(std::move(chave));
        selecao.Next();
    }
    selecao.Close();
    return chaves;
}

// Nothing is caught here, so EReservaPerdida also stops the remaining keys. Rows sent before the
// exception stay sent.
void enviarChaves(const std::vector<Chave>& chaves, const std::function<std::int64_t(const Chave&)>& carregar)
{
    TTransmissor& transmissor = TTransmissor::getInstance();
    // Every row runs the same loader queries and store writes.
    const db::StatementReuse reuso(shell::LibraryContext::instance().session().database(QStringLiteral("data_base")));
    for (const Chave& chave : chaves) {
        // Must come before `carregar`, which adds to the shared event set: otherwise the events of
        // the previous key would go out again with this one.
        transmissor.limparTransmissor();
        const std::int64_t idEvento = carregar(chave);
        transmissor.enviarEvento(idEvento);
    }
}

// 'NE' is also what situacaoDoDestino gives for a refusal, so a refused row is selected again by
// the next run.
std::vector<Chave> eventosPendentes(std::int64_t pIdReinfApuracao, const QString& tipoEvento)
{
    auto q = consulta(QStringLiteral("SELECT e.id_reinf_evento FROM KAVRO_FIS.REINF_EVENTO e"
                                     " WHERE e.id_reinf_apuracao = :ID_REINF_APURACAO AND e.situacao_rfb = 'NE'"
                                     "   AND e.tipo_evento = :TIPO_EVENTO"
                                     " ORDER BY e.tipo_evento, e.id_reinf_evento"));
    q->ParamByName(QStringLiteral("ID_REINF_APURACAO")).setAsInteger(pIdReinfApuracao);
    q->ParamByName(QStringLiteral("TIPO_EVENTO")).setAsString(tipoEvento);
    return lerChaves(*q, {QStringLiteral("id_reinf_evento")});
}

// The grouping gives one key for an event with three rows of the same column value. `porColuna`
// changes only the order, never the layout of a key: (9, 10) and (7, 20) come in that order by
// event, and reversed by column.
std::vector<Chave> dadosPendentes(std::int64_t pIdReinfApuracao, const QString& tipoEvento, const QString& tabela,
                                  const QString& coluna, bool porColuna)
{
    // Table and column names are the classes' own constants, never outside input.
    auto q = consulta(QStringLiteral("SELECT r.%1, e.id_reinf_evento FROM KAVRO_FIS.REINF_EVENTO e"
                                     " JOIN KAVRO_FIS.%2 r ON r.id_reinf_evento = e.id_reinf_evento"
                                     " WHERE e.id_reinf_apuracao = :ID_REINF_APURACAO AND e.situacao_rfb = 'NE'"
                                     "   AND e.tipo_evento = :TIPO_EVENTO"
                                     " GROUP BY r.%1, e.id_reinf_evento ORDER BY %3")
                          .arg(coluna, tabela,
                               porColuna ? QStringLiteral("r.%1, e.id_reinf_evento").arg(coluna)
                                         : QStringLiteral("e.id_reinf_evento, r.%1").arg(coluna)));
    q->ParamByName(QStringLiteral("ID_REINF_APURACAO")).setAsInteger(pIdReinfApuracao);
    q->ParamByName(QStringLiteral("TIPO_EVENTO")).setAsString(tipoEvento);
    return lerChaves(*q, {coluna, QStringLiteral("id_reinf_evento")});
}

namespace {

// Both beneficiary queries must name these three parameters. Binding and opening in one place
// keeps the header and its payments on the same rows.
void vincularBeneficiario(db::Query& q, std::int64_t pIdEvento, std::int64_t pCodigoFornecedor,
                          std::int64_t pIdApuracao)
{
    q.ParamByName(QStringLiteral("ID_REINF_APURACAO")).setAsInteger(pIdApuracao);
    q.ParamByName(QStringLiteral("CODIGO_FORNECEDOR")).setAsInteger(pCodigoFornecedor);
    q.ParamByName(QStringLiteral("ID_REINF_EVENTO")).setAsInteger(pIdEvento);
    q.Open();
}

} // namespace

// Grouping by event and supplier leaves at most one row. If its payments belong to companies 1 and
// 3, MAX picks 3, and both nr_InscEstab and ide_EvtAdic follow from it. Entity and establishment
// are left joins, so a missing one empties its columns and the header still loads; a missing
// supplier gives no row.
std::unique_ptr<db::Query> beneficiario(const QString& tabela, std::int64_t pIdEvento, std::int64_t pCodigoFornecedor,
                                        std::int64_t pIdApuracao)
{
    auto q = consulta(QStringLiteral("SELECT ") + colunasCabecalho(QStringLiteral("r.id_reinf_evento"), true)
                      + QStringLiteral(", 0 tp_InscEstab, KAVRO.so_numero(es.cgc) nr_InscEstab,"
                                       " r.codigo_empresa ide_EvtAdic, KAVRO.so_numero(en.cpf_cnpj) nr_InscProd"
                                       " FROM (SELECT x.id_reinf_evento, x.codigo_fornecedor,"
                                       "              MAX(x.codigo_empresa) codigo_empresa"
                                       "         FROM KAVRO_FIS.%1 x"
                                       "        WHERE x.id_reinf_apuracao = :ID_REINF_APURACAO"
                                       "          AND x.codigo_fornecedor = :CODIGO_FORNECEDOR"
                                       "          AND x.id_reinf_evento = :ID_REINF_EVENTO"
                                       "        GROUP BY x.id_reinf_evento, x.codigo_fornecedor) r")
                            .arg(tabela)
                      // The one grouped row leads: joined across, SQLite reads it as it comes instead
                      // of writing it to a temporary table first.
                      + QStringLiteral(" CROSS JOIN KAVRO_FIS.REINF_APURACAO a"
                                       " JOIN KAVRO_FIS.EMPRESA em ON em.codigo_empresa = a.codigo_empresa"
                                       " JOIN KAVRO_MAT.FORNECEDOR f ON f.codigo_fornecedor = r.codigo_fornecedor"
                                       " LEFT JOIN KAVRO_VEN.ENTIDADE en ON en.id_entidade = f.id_entidade"
                                       " LEFT JOIN KAVRO_FIS.EMPRESA es ON es.codigo_empresa = r.codigo_empresa"
                                       " WHERE a.id_reinf_apuracao = :ID_REINF_APURACAO"));
    vincularBeneficiario(*q, pIdEvento, pCodigoFornecedor, pIdApuracao);
    return q;
}

// An invoice with three tax types gives three rows, each repeating its total in vlr_Bruto. An
// invoice of 1000.00 would count as 3000.00 if that column were summed, so it belongs in
// `preencher` of porNatureza and the tax columns in `somar`. The sort order matters as well:
// porNatureza compares a row only with the one before it, and rows of one payment that were apart
// would become two payments. The CASE columns without ELSE give null, which `texto` and `data`
// read as empty.
std::unique_ptr<db::Query> pagamentosDoBeneficiario(const QString& tabela, const QString& colunas,
                                                    std::int64_t pIdEvento, std::int64_t pCodigoFornecedor,
                                                    std::int64_t pIdApuracao)
{
    auto q = consulta(
        QStringLiteral("SELECT r.codigo_natureza_rendimento nat_Rend, nr.observacao observ_Nat, r.data dt_FG,"
                       " CASE WHEN nr.grupo = 10 OR nr.decimo_terceiro = 'S' THEN r.data END comp_FP,"
                       " CASE WHEN nr.decimo_terceiro = 'S' THEN 'S' END ind_DecTerc,"
                       " CASE WHEN nr.fci = 'S' THEN '1' END ind_FciScp,"
                       " ne.valor_total vlr_Bruto,"
                       // Abroad: no state, or "EX".
                       " CASE WHEN COALESCE(en.uf, 'EX') = 'EX' THEN pa.codigo_siscomex END pais_ResidExt,"
                       " CASE WHEN r.codigo_natureza_rendimento = 12052 THEN r.data_encerramento END dt_EscrCont,"
                       " r.observacao observ, r.codigo_empresa pg_Empresa, r.sequencial_nota_entrada pg_Nota, %2"
                       " FROM KAVRO_FIS.%1 r"
                       " LEFT JOIN KAVRO_FIS.NATUREZA_RENDIMENTOS nr"
                       "   ON nr.codigo_natureza_rendimento = r.codigo_natureza_rendimento"
                       " LEFT JOIN KAVRO_MAT.NOTA_ENTRADA ne ON ne.sequencial_nota_entrada = r.sequencial_nota_entrada"
                       " LEFT JOIN KAVRO_MAT.FORNECEDOR f ON f.codigo_fornecedor = r.codigo_fornecedor"
                       " LEFT JOIN KAVRO_VEN.ENTIDADE en ON en.id_entidade = f.id_entidade"
                       " LEFT JOIN KAVRO_FIS.PAIS pa ON pa.codigo_pais = en.codigo_pais"
                       " WHERE r.id_reinf_apuracao = :ID_REINF_APURACAO AND r.codigo_fornecedor = :CODIGO_FORNECEDOR"
                       "   AND r.id_reinf_evento = :ID_REINF_EVENTO"
                       " ORDER BY r.codigo_natureza_rendimento, r.data, r.codigo_empresa, r.codigo_fornecedor,"
                       "   ne.numero_nota, r.sequencial_nota_entrada, r.codigo_tipo_imposto")
            .arg(tabela, colunas));
    // `colunas` may not bring parameters of its own, because only the three shared ones are bound
    // before the query opens.
    vincularBeneficiario(*q, pIdEvento, pCodigoFornecedor, pIdApuracao);
    return q;
}

// Rounds after every addition, so remainders cannot build up: 0.1 + 0.2 gives 0.30000000000000004,
// which becomes 30 cents and then 0.3. Halves round away from zero, the same way for negative
// amounts.
void somarCentavos(double& total, double parcela) { total = std::round((total + parcela) * 100.0) / 100.0; }

// The first value that is not empty wins: once filled, the field ignores later rows, even when
// they differ. Called for each row of a payment, it depends on the row order of the query.
void completar(std::string& campo, const std::string& valor)
{
    if (campo.empty())
        campo = valor;
}

// The same rule for dates. `data` turns a null column into an empty date, so a row without one
// leaves the field open for the next.
void completar(core::TDateTime& campo, core::TDateTime valor)
{
    if (campo.isNull())
        campo = valor;
}

} // namespace reinf::apuracao
