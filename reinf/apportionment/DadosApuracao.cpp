/*
 * Checks and fills the apportionment row for two inputs, the DIRF responsible person and the
 * competence, and builds the SQL of the protocol report. The row functions write straight into the
 * caller's dataset and never post it, so saving stays with the caller. validaResponsavelDirf
 * leaves the reference that responsavelDirfInformado later tests. aplicaCompetencia takes the day
 * from primeiroDiaCompetencia and binds it to the query of sqlVersao. sqlProtocolos touches no
 * data: it returns text whose one parameter the caller has to bind.
 */
#include "reinf/apportionment/DadosApuracao.h"

#include <iterator>

#include "platform/core/Format.h"
#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"

namespace reinf {

namespace {

const QString aspas = QStringLiteral("\"");

// There is only an OK button, so the caller tells the outcome by its own return value, not by an
// answer.
void avisa(ui::Dialogs& dialogs, const QString& texto)
{
    dialogs.messageDlg(texto, ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
}

} // namespace

// `texto` only decides between clearing and looking up, and is quoted when the code is unknown.
// The lookup binds CODIGO_ENTIDADE, so the row must already hold the typed code. Existence,
// activity and type are tested in that order, and the first failure shows the only warning.
bool validaResponsavelDirf(db::Session& session, db::Dataset& apuracao, const QString& texto, ui::Dialogs& dialogs)
{
    db::Field& referencia = apuracao.FieldByName(QStringLiteral("ID_RESONSAVEL_BLOCO_4000"));
    db::Field& nome = apuracao.FieldByName(QStringLiteral("NOME"));
    // A text of blanks counts as empty and is a valid state here: no query and no warning.
    // Requiring a person is left to responsavelDirfInformado.
    if (texto.trimmed().isEmpty()) {
        referencia.Clear();
        nome.Clear();
        return true;
    }
    db::Query entidade(session, QStringLiteral("Data_Base"));
    entidade.SQL().Add(QStringLiteral("select codigo_entidade, id_entidade, nome, ativa, tipo_entidade"));
    entidade.SQL().Add(QStringLiteral("from kavro_ven.entidade where codigo_entidade = :codigo_entidade"));
    entidade.ParamByName(QStringLiteral("codigo_entidade"))
        .setAsFloat(apuracao.FieldByName(QStringLiteral("CODIGO_ENTIDADE")).AsFloat());
    entidade.Open();
    const QString prefixo = QStringLiteral("Atenção! O Responsável ");
    if (entidade.IsEmpty()) {
        avisa(dialogs, prefixo + texto.trimmed() + QStringLiteral(" inválido ou não cadastrado."));
        nome.Clear();
        referencia.Clear();
        return false;
    }
    // Read ahead of the remaining checks because both of their warnings quote it and an accepted
    // row stores it.
    const QString nomeEntidade = entidade.FieldByName(QStringLiteral("NOME")).AsString();
    if (entidade.FieldByName(QStringLiteral("ATIVA")).AsFloat() == 0) {
        avisa(dialogs, prefixo + aspas + nomeEntidade + aspas + QStringLiteral(" Não está ativo."));
        nome.Clear();
        referencia.Clear();
        return false;
    }
    if (entidade.FieldByName(QStringLiteral("TIPO_ENTIDADE")).AsString() != QStringLiteral("F")) {
        // The stored reference stays: only the name is cleared.
        avisa(dialogs,
              prefixo + aspas + nomeEntidade + aspas + QStringLiteral(" Não é do tipo ") + aspas
                  + QStringLiteral("Pessoa Física") + aspas + QStringLiteral("."));
        nome.Clear();
        return false;
    }
    // Reached only after all three checks, and both values come from the same entity record, so
    // the reference and the name shown stay a pair.
    referencia.setAsFloat(entidade.FieldByName(QStringLiteral("ID_ENTIDADE")).AsFloat());
    nome.setAsString(nomeEntidade);
    return true;
}

// Reads the row without changing it. The warning is shown here, so on false the caller only has to
// stop.
bool responsavelDirfInformado(db::Dataset& apuracao, ui::Dialogs& dialogs)
{
    if (!apuracao.FieldByName(QStringLiteral("CODIGO_ENTIDADE")).AsString().trimmed().isEmpty()
        && !apuracao.FieldByName(QStringLiteral("ID_RESONSAVEL_BLOCO_4000")).AsString().trimmed().isEmpty())
        return true;
    avisa(dialogs,
          QStringLiteral("Não foi informado o Responsável pela apuração DIRF! Favor proceder com a "
                         "parametrização para continuar o processo de apuração!"));
    return false;
}

std::optional<core::TDateTime> primeiroDiaCompetencia(const QString& texto)
{
    // A date still being typed, such as "15/03/202" with nine characters, ends here and never
    // reaches the conversion, which would raise.
    if (texto.size() < 10)
        return std::nullopt;
    // Only year and month survive: "15/03/2024" splits into 2024, 3 and 15 and comes back as 1
    // March 2024.
    const core::DateParts partes = core::DecodeDate(core::StrToDate(texto));
    return core::EncodeDate(partes.year, partes.month, 1);
}

// Selecting from dual gives one row with the function's result. The caller must bind
// :p_data_inicial before opening.
QString sqlVersao()
{
    return QStringLiteral("select kavro_fis.pkg_reinf_apuracao.buscaversaoreinf(:p_data_inicial) versao from dual");
}

bool aplicaCompetencia(db::Session& session, db::Dataset& apuracao, const QString& texto)
{
    // The conversion runs before any field is touched, so a short text or a conversion error
    // leaves the row as it was.
    const auto inicio = primeiroDiaCompetencia(texto);
    if (!inicio)
        return false;
    apuracao.FieldByName(QStringLiteral("DATA_INICIAL")).setAsDateTime(*inicio);
    db::Query versao(session, QStringLiteral("Data_Base"));
    versao.SQL().setText(sqlVersao());
    // The package is asked for the first of the month, the same value DATA_INICIAL receives, so
    // date and version belong together whatever day was typed.
    versao.ParamByName(QStringLiteral("p_data_inicial")).setAsDate(*inicio);
    versao.Open();
    // VERSAO is assigned only while the row is being edited or inserted. The return value does not
    // depend on it.
    if (apuracao.State() == db::DataSetState::Edit || apuracao.State() == db::DataSetState::Insert)
        apuracao.FieldByName(QStringLiteral("VERSAO"))
            .setAsString(versao.FieldByName(QStringLiteral("VERSAO")).AsString());
    return true;
}

// Joins seven selects with union all: one for each of the six kinds with lines of their own and
// one for the rest. All are built by `linhas`, which keeps their columns the same in number and
// order, as a union requires.
QStringList sqlProtocolos()
{
    // The kinds in the order the report groups them.
    static const char* const tipos[] = {"R1000", "R1050", "R1070", "R2010", "R2020", "R2050", "R2055", "R2060",
                                        "R2098", "R2099", "R4010", "R4020", "R4040", "R4080", "R4099", "R9000"};
    // The position is counted from 1, so R1000 gives 1, R2010 gives 4 and R9000 gives 16. A kind
    // that is not in the list gives 17 and sorts last. Moving an entry of the array changes the
    // report's order.
    const auto ordem = [](const char* tipo) {
        for (std::size_t i = 0; i < std::size(tipos); ++i)
            if (qstrcmp(tipos[i], tipo) == 0)
                return QString::number(i + 1);
        return QString::number(std::size(tipos) + 1);
    };
    // The rows every kind starts from: authorized, with a protocol, not referenced by another row.
    const auto valido = [](const char* e) {
        return QStringLiteral("%1.situacao_rfb = 'A' and %1.numero_protocolo is not null and not exists (select 1"
                              " from kavro_fis.reinf_evento x where x.id_reinf_evento_referencia = %1.id_reinf_evento)")
            .arg(QLatin1String(e));
    };
    // The placeholders are filled in a single call, so a percent sign inside an inserted fragment
    // is not taken for another placeholder. `tipo` carries its operator, either "= 'R1000'" or
    // "not in (...)", and `distinto` needs its trailing blank because "user" follows directly.
    const auto linhas = [&](const char* distinto, const QString& documento, const QString& ordemLinha,
                            const QString& tipo, const QString& tabelas, const QString& juncao) {
        return QStringLiteral("select %1user usuario_emissao, e.id_reinf_evento, e.numero_protocolo,"
                              " e.data_transmissao, a.usuario_transmissao, e.tipo_evento, %2 documento, %3 ordem"
                              " from kavro_fis.reinf_evento e join kavro_fis.reinf_apuracao a"
                              " on a.id_reinf_apuracao = e.id_reinf_apuracao%4"
                              " where e.id_reinf_apuracao = :id_reinf_apuracao and e.tipo_evento %5 and %6%7")
            .arg(QLatin1String(distinto), documento, ordemLinha, tabelas, tipo, valido("e"), juncao);
    };
    const auto so = [&](const char* tipo) { return QStringLiteral("= '%1'").arg(QLatin1String(tipo)); };
    // Limits a kind to its latest transmission. The inner select repeats the `valido` conditions
    // under the alias u; otherwise a later row that is refused or referenced could hold the
    // maximum, and the kind would show no line. Two rows with the same latest time both stay.
    const QString ultimo =
        QStringLiteral(" and e.data_transmissao = (select max(u.data_transmissao) from kavro_fis.reinf_evento u"
                       " where u.id_reinf_apuracao = e.id_reinf_apuracao and u.tipo_evento = e.tipo_evento and ")
        + valido("u") + QStringLiteral(")");
    // %1 is the alias of the table that holds cgc: f for the supplier, emp for the establishment.
    const QString cnpj = QStringLiteral("'Cnpj: ' || kavro.formata_cnpj(kavro.so_numero(%1.cgc))");
    const QString estabelecimento =
        QStringLiteral(" join kavro_fis.%1 r on r.id_reinf_evento = e.id_reinf_evento"
                       " join kavro_fis.empresa emp on emp.codigo_empresa = r.codigo_empresa");
    // The kinds with lines of their own; every other one gets one line per event.
    const char* const proprias[] = {"R1000", "R1070", "R2010", "R2050", "R2060", "R2099"};
    QStringList nomes;
    for (const char* t : proprias)
        nomes << QStringLiteral("'%1'").arg(QLatin1String(t));
    // The last select mixes kinds, so its order number is worked out per row in SQL, with the same
    // numbers `ordem` gives: R1050 becomes 2, R4010 becomes 11, an unlisted kind 17.
    QString ordemOutros = QStringLiteral("case e.tipo_evento");
    for (const char* t : tipos)
        ordemOutros += QStringLiteral(" when '%1' then %2").arg(QLatin1String(t), ordem(t));
    ordemOutros += QStringLiteral(" else %1 end").arg(std::size(tipos) + 1);
    // The outer select lets the final order by use the aliases of the whole union. The two
    // distinct selects need that word because their joins repeat an event: one R2010 event with
    // five items of one supplier would otherwise give five equal lines.
    return {
        QStringLiteral("select * from ("),
        linhas("", QStringLiteral("''"), ordem("R1000"), so("R1000"), QString(), ultimo),
        QStringLiteral("union all"),
        linhas("distinct ", QStringLiteral("'Nº Processo: ' || p.numero_processo"), ordem("R1070"), so("R1070"),
               QStringLiteral(" join kavro_fis.reinf_apuracao_processo ap on ap.id_reinf_evento = e.id_reinf_evento"
                              " join kavro_fis.reinf_processo_suspensao s"
                              " on s.id_reinf_processo_suspensao = ap.id_reinf_processo_suspensao"
                              " join kavro_fis.reinf_processo p on p.id_reinf_processo = s.id_reinf_processo"),
               QString()),
        QStringLiteral("union all"),
        linhas("distinct ", cnpj.arg(QLatin1String("f")), ordem("R2010"), so("R2010"),
               QStringLiteral(
                   " join kavro_fis.reinf_servicos_tomados st on st.id_reinf_evento = e.id_reinf_evento"
                   " join kavro_mat.item_entrada ie on ie.sequencial_item_entrada = st.sequencial_item_entrada"
                   " join kavro_mat.nota_entrada ne on ne.sequencial_nota_entrada = ie.sequencial_nota_entrada"
                   " join kavro_mat.fornecedor f on f.codigo_fornecedor = ne.codigo_fornecedor"),
               QString()),
        QStringLiteral("union all"),
        linhas("", cnpj.arg(QLatin1String("emp")), ordem("R2050"), so("R2050"),
               estabelecimento.arg(QLatin1String("reinf_2050")), QString()),
        QStringLiteral("union all"),
        linhas("", cnpj.arg(QLatin1String("emp")), ordem("R2060"), so("R2060"),
               estabelecimento.arg(QLatin1String("reinf_2060")), QString()),
        QStringLiteral("union all"),
        linhas("", QStringLiteral("''"), ordem("R2099"), so("R2099"), QString(), ultimo),
        QStringLiteral("union all"),
        // Every event the month sent has its protocol here, described by its reference.
        linhas("", QStringLiteral("coalesce(e.referencia, '')"), ordemOutros,
               QStringLiteral("not in (%1)").arg(nomes.join(QStringLiteral(", "))), QString(), QString()),
        QStringLiteral(") order by ordem, data_transmissao, id_reinf_evento"),
    };
}

} // namespace reinf
