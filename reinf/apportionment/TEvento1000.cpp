// R-1000: the contributor's register from the apportionment, its company and the validity the
// root's earlier apportionments had authorized.
#include "reinf/apportionment/TEvento1000.h"

#include <utility>

#include "reinf/apportionment/EventoApuracao.h"
#include "reinf/apportionment/TTransmissor.h"
#include "reinf/model/TReinfEventos.h"
#include "shell/LibraryContext.h"

namespace reinf {

using namespace apuracao;

namespace {

// The first 8 digits of a company's tax number.
QString raiz(const char* empresa)
{
    // The result is SQL text, not a value: %1 takes a table alias, so raiz("em") gives
    // SUBSTR(KAVRO.so_numero(em.cgc), 1, 8). Both sides of a comparison go through it, so
    // companies that share a root match even when their full numbers differ.
    return QStringLiteral("SUBSTR(KAVRO.so_numero(%1.cgc), 1, 8)").arg(QLatin1String(empresa));
}

/// `idePeriodo` or `novaValidade`: the final date only when there is one.
void validade(TidePeriodo& periodo, const std::string& inicio, const std::string& fim)
{
    periodo.IniValid = inicio;
    periodo.FimValid = fim;
}

} // namespace

TEvento1000::TEvento1000(std::int64_t pIdApuracaoReinf) : TEventoApuracao(pIdApuracaoReinf) {}

void TEvento1000::apurarEvento() { executarPacote("GERAREVENTOR1000", FIdReinfApuracao); }

void TEvento1000::enviar()
{
    TTransmissor& transmissor = TTransmissor::getInstance();
    // The pending keys are read once, before the first send, so a state that changes during the
    // loop does not alter the list. The loop is written out instead of using enviarChaves because
    // each send's own answer decides whether the validity is recorded.
    for (const Chave& chave : eventosPendentes(FIdReinfApuracao, QStringLiteral("R1000"))) {
        // The clearing comes before the load because carregarDados registers the origins of the
        // contact texts on this same transmitter.
        transmissor.limparTransmissor();
        carregarDados(chave[0]);
        // Any answer other than 0 records nothing and the loop goes on to the next row.
        if (transmissor.enviarEvento(chave[0]) == 0)
            gravarValidadeAutorizada();
    }
}

void TEvento1000::gravarValidadeAutorizada()
{
    // The copy runs inside the database, from the columns as they stand at that moment and not
    // from the strings carregarDados put in the event. A null final date is copied as null. Later
    // apportionments of the same root read these two columns through the `au` join.
    auto u = consulta(QStringLiteral("UPDATE KAVRO_FIS.REINF_APURACAO"
                                     "   SET validade_inicial_autorizada = validade_inicial_contribuinte,"
                                     "       validade_final_autorizada = validade_final_contribuinte"
                                     " WHERE id_reinf_apuracao = :ID_REINF_APURACAO"));
    u->ParamByName(QStringLiteral("ID_REINF_APURACAO")).setAsInteger(FIdReinfApuracao);
    u->ExecSQL();
}

void TEvento1000::carregarDados(std::int64_t pIdEvento)
{
    // Finds the highest earlier apportionment of the same root that has an authorized start and an
    // authorized R-1000 no other event refers to. The conditions sit inside the MAX, so the search
    // steps over apportionments that fail them: from 15, with 12 never authorized and 10
    // authorized, it gives 10. With no match MAX is null and the LEFT JOIN leaves the `au` columns
    // null.
    const QString anterior = QStringLiteral("(SELECT MAX(p.id_reinf_apuracao) FROM KAVRO_FIS.REINF_APURACAO p"
                                            "   JOIN KAVRO_FIS.EMPRESA pe ON pe.codigo_empresa = p.codigo_empresa"
                                            "  WHERE p.id_reinf_apuracao < a.id_reinf_apuracao AND %1 = %2"
                                            "    AND p.validade_inicial_autorizada IS NOT NULL"
                                            "    AND EXISTS (SELECT 1 FROM KAVRO_FIS.REINF_EVENTO pr"
                                            "                 WHERE pr.id_reinf_apuracao = p.id_reinf_apuracao"
                                            "                   AND pr.tipo_evento = 'R1000' AND pr.situacao_rfb = 'A'"
                                            "                   AND NOT EXISTS (SELECT 1 FROM KAVRO_FIS.REINF_EVENTO rx"
                                            "                                    WHERE rx.id_reinf_evento_referencia"
                                            "                                          = pr.id_reinf_evento)))")
                                 .arg(raiz("pe"), raiz("em"));
    // Each arg() fills only the literal it is called on, so the numbering restarts at %1 in both.
    // tipo_operacao asks whether the root has an authorized R-1000 in any apportionment, a wider
    // question than `anterior` puts. The dates are cut to year and month, so two validities that
    // differ only in the day compare as equal further down.
    auto q = consulta(
        QStringLiteral("SELECT ") + colunasCabecalho(QStringLiteral("e.id_reinf_evento"), false)
        + QStringLiteral(", a.classificacao_tributaria class_trib, a.indicativo_escrituracao_ecd ind_escrituracao,"
                         " a.indicativo_desoneracao_folha ind_desoneracao,"
                         " a.possui_acordo_isencao_multa ind_acordo_isen_multa,"
                         " a.situacao_pessoa_juridica ind_sit_pj, a.contato_nome nm_ctt, a.contato_cpf cpf_ctt,"
                         " a.contato_tel_fixo fone_fixo, a.contato_tel_celular fone_cel, a.contato_email email,"
                         " CASE WHEN EXISTS (SELECT 1 FROM KAVRO_FIS.REINF_EVENTO o"
                         "   JOIN KAVRO_FIS.REINF_APURACAO oa ON oa.id_reinf_apuracao = o.id_reinf_apuracao"
                         "   JOIN KAVRO_FIS.EMPRESA oe ON oe.codigo_empresa = oa.codigo_empresa"
                         "  WHERE o.tipo_evento = 'R1000' AND o.situacao_rfb = 'A' AND %1 = %2)"
                         " THEN 1 ELSE 0 END tipo_operacao,"
                         " TO_CHAR(a.validade_inicial_contribuinte, 'yyyy-mm') ini_contribuinte,"
                         " TO_CHAR(a.validade_final_contribuinte, 'yyyy-mm') fim_contribuinte,"
                         " TO_CHAR(au.validade_inicial_autorizada, 'yyyy-mm') ini_autorizada,"
                         " TO_CHAR(au.validade_final_autorizada, 'yyyy-mm') fim_autorizada"
                         " FROM KAVRO_FIS.REINF_EVENTO e")
              .arg(raiz("oe"), raiz("em"))
        + juncaoApuracao()
        + QStringLiteral(" LEFT JOIN KAVRO_FIS.REINF_APURACAO au ON au.id_reinf_apuracao = %1"
                         " WHERE e.id_reinf_evento = :ID_REINF_EVENTO AND e.id_reinf_apuracao = a.id_reinf_apuracao"
                         "   AND e.tipo_evento = 'R1000' AND e.situacao_rfb = 'NE'")
              .arg(anterior));
    q->ParamByName(QStringLiteral("ID_REINF_APURACAO")).setAsInteger(FIdReinfApuracao);
    q->ParamByName(QStringLiteral("ID_REINF_EVENTO")).setAsInteger(pIdEvento);
    q->Open();
    auto& colecao = eventosDoComponente().R1000();
    // Cleared before the empty test, so a row that is no longer 'NE' leaves an empty collection
    // and not the event of the previous load.
    colecao.Clear();
    if (q->IsEmpty())
        return;
    const Colunas c(*q);
    const char* tabela = "KAVRO_FIS.REINF_APURACAO";
    auto& e = colecao.Add().evtInfoContri();
    lerCabecalho(*q, e, e.ideEvento, e.ideContri);
    e.ModoLancamento = inteiro(c("tipo_operacao")) == 0 ? TTipoOperacao::toInclusao : TTipoOperacao::toAlteracao;

    auto& cad = e.infoContribuinte.infoCadastro();
    // A null classification goes in as 0, and so does a text that is not a number; "03" goes in as
    // 3.
    cad.ClassTrib = TTransmissor::getInstance().tipoClassificacaoTributaria(
        static_cast<int>(c("class_trib").IsNull() ? 0 : c("class_trib").AsString().toInt()));
    cad.indEscrituracao = posicao<TindEscrituracao>(c("ind_escrituracao"), 2, tabela, FIdReinfApuracao);
    cad.indDesoneracao = posicao<TindDesoneracao>(c("ind_desoneracao"), 2, tabela, FIdReinfApuracao);
    cad.indAcordoIsenMulta = posicao<TindAcordoIsenMulta>(c("ind_acordo_isen_multa"), 2, tabela, FIdReinfApuracao);
    cad.indSitPJ = posicao<TindSitPJ>(c("ind_sit_pj"), 5, tabela, FIdReinfApuracao);
    // The contact is the month's own: a text of it that cannot be sent is named there.
    static constexpr std::pair<const char*, const char*> contato[] = {{"contato/nmCtt", "CONTATO_NOME"},
                                                                      {"contato/cpfCtt", "CONTATO_CPF"},
                                                                      {"contato/foneFixo", "CONTATO_TEL_FIXO"},
                                                                      {"contato/foneCel", "CONTATO_TEL_CELULAR"},
                                                                      {"contato/email", "CONTATO_EMAIL"}};
    // These origins are kept apart from the values assigned below, so a new contact field needs
    // both a pair in the table and an assignment.
    for (const auto& [campo, coluna] : contato)
        TTransmissor::getInstance().origemDoTexto(campo, QString::fromLatin1(tabela), QString::fromLatin1(coluna),
                                                  FIdReinfApuracao);
    cad.Contato.NmCtt = texto(c("nm_ctt"));
    cad.Contato.CpfCtt = texto(c("cpf_ctt"));
    cad.Contato.FoneFixo = texto(c("fone_fixo"));
    cad.Contato.FoneCel = texto(c("fone_cel"));
    cad.Contato.Email = texto(c("email"));

    cad.SoftwareHouse.Clear();
    const shell::Settings& s = shell::LibraryContext::instance().settings();
    // The tax number alone decides: while it is blank the group stays empty, even if the other
    // software house settings are filled in.
    if (!s.reinfSoftHouseCnpj.isEmpty()) {
        auto& sh = cad.SoftwareHouse.Add();
        sh.CnpjSoftHouse = s.reinfSoftHouseCnpj.toStdString();
        sh.NmRazao = s.reinfSoftHouseRazao.toStdString();
        sh.NmCont = s.reinfSoftHouseContato.toStdString();
        sh.Telefone = s.reinfSoftHouseTelefone.toStdString();
        sh.email = s.reinfSoftHouseEmail.toStdString();
    }

    const std::string ini = texto(c("ini_contribuinte"));
    const std::string fim = texto(c("fim_contribuinte"));
    const std::string iniAut = texto(c("ini_autorizada"));
    const std::string fimAut = texto(c("fim_autorizada"));
    auto& info = e.infoContribuinte;
    // With no earlier authorized period, or one equal in both months, the event carries a single
    // period. Otherwise the authorized one identifies the register and the apportionment's goes in
    // as the new validity: authorized 2023-05 with no end and now 2024-01 with no end gives
    // idePeriodo 2023-05 and novaValidade 2024-01. ModoLancamento plays no part in this choice.
    if (iniAut.empty() || (iniAut == ini && fimAut == fim)) {
        validade(info.idePeriodo, ini, fim);
    } else {
        validade(info.idePeriodo, iniAut, fimAut);
        validade(info.novaValidade(), ini, fim);
    }
}

} // namespace reinf
