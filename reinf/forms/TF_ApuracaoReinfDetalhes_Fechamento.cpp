// The detail form's period actions: closing, transmission, reopening and the consultations.
#include <algorithm>
#include <exception>
#include <functional>
#include <utility>
#include <vector>

#include <QPushButton>
#include <QToolButton>

#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "reinf/apportionment/ReservaApuracao.h"
#include "reinf/apportionment/SituacaoTransmissao.h"
#include "reinf/apportionment/TEvento2099.h"
#include "reinf/apportionment/TEvento4099.h"
#include "reinf/apportionment/TGenericReinf.h"
#include "reinf/apportionment/TReinfApuracao.h"
#include "reinf/forms/TF_ApuracaoReinfDetalhes.h"
#include "shell/LibraryContext.h"
#include "shell/U_KAVRO.h"

namespace reinf {

namespace {

/// A button's click handler detached for the life of an action, so that a second click while the
/// action runs (a dialog or an exchange pumps events) does nothing; attached again at the end,
/// also after an error.
class CliqueDesligado {
public:
    CliqueDesligado(QMetaObject::Connection& conexao, std::function<void()> ligar)
        : m_conexao(conexao), m_ligar(std::move(ligar))
    {
        // Disconnecting makes the form's own connection variable test false. That is what religa
        // looks at later, so the reference must be to the member that the connecting function
        // assigns.
        QObject::disconnect(m_conexao);
    }
    // Covers the paths that never reach an explicit religa. After one, the variable holds a live
    // connection again and this call does nothing, so the handler is not attached twice.
    ~CliqueDesligado() { religa(); }
    CliqueDesligado(const CliqueDesligado&) = delete;
    CliqueDesligado& operator=(const CliqueDesligado&) = delete;

    void religa()
    {
        // Reconnects only while the connection is dead. m_ligar must store the new connection in
        // the same variable, as ligaFechar and ligaEnviar do; otherwise a second call would
        // connect once more.
        if (!m_conexao)
            m_ligar();
    }

private:
    QMetaObject::Connection& m_conexao;
    std::function<void()> m_ligar;
};

void limpaFechamentoETransmissao(db::Dataset& ds)
{
    // The dataset must already be in edit, and the caller posts. The four fields are cleared
    // together with the state, so an open apportionment shows neither a closing nor a
    // transmission.
    for (const char* campo : {"usuario_fechamento", "data_fechamento", "usuario_transmissao", "data_transmissao"})
        ds.FieldByName(QLatin1String(campo)).Clear();
    ds.FieldByName(QStringLiteral("situacao")).setAsString(QStringLiteral("AB"));
    ds.FieldByName(QStringLiteral("SITUACAO_DESC")).setAsString(QStringLiteral("Aberto"));
}

// The windowed sums repeat the totals of the whole result on each row, so the first row is enough
// to decide whether anything is being processed. With states A, P and P, all three rows carry
// autorizados 1, em_processamento 2 and nao_enviados 0. An event that an R9000 row refers to is
// left out, whatever the state of that exclusion.
const QString sqlConsultaRegistros = QStringLiteral(
    "SELECT e.id_reinf_evento, e.situacao_evento, e.situacao_rfb, e.numero_protocolo, e.numero_recibo,\n"
    "       SUM(CASE WHEN e.situacao_rfb = 'A' THEN 1 ELSE 0 END) OVER () autorizados,\n"
    "       SUM(CASE WHEN e.situacao_rfb = 'P' THEN 1 ELSE 0 END) OVER () em_processamento,\n"
    "       SUM(CASE WHEN e.situacao_rfb = 'NE' THEN 1 ELSE 0 END) OVER () nao_enviados\n"
    "  FROM kavro_fis.reinf_evento e\n"
    " WHERE e.id_reinf_apuracao = :id_reinf_apuracao\n"
    "   AND e.tipo_evento = :tipo_evento\n"
    "   AND NOT EXISTS (SELECT 1 FROM kavro_fis.reinf_evento x\n"
    "                    WHERE x.tipo_evento = 'R9000' AND x.id_reinf_evento_referencia = e.id_reinf_evento)\n"
    " ORDER BY e.id_reinf_evento");

/// The excluded kinds of the apportionment's exclusions in one state, with their latest excluded row.
QString sqlExclusoes(const char* condicaoSituacao)
{
    // x is the exclusion row and ref the event it excludes; the grouping is by the kind of ref.
    // The argument is a whole SQL comparison, such as "= 'A'", put in place of %1. If R4010 events
    // 110 and 120 were excluded, one R4010 row comes back with ultimo_excluido 120. The
    // apportionment id stays a bound parameter.
    return QStringLiteral("SELECT ref.tipo_evento, MAX(ref.id_reinf_evento) ultimo_excluido, MAX(x.id_reinf_apuracao) "
                          "id_apuracao\n"
                          "  FROM kavro_fis.reinf_evento x\n"
                          "  JOIN kavro_fis.reinf_evento ref ON ref.id_reinf_evento = x.id_reinf_evento_referencia\n"
                          " WHERE x.id_reinf_apuracao = :ID_APURACAO\n"
                          "   AND x.tipo_evento = 'R9000'\n"
                          "   AND x.situacao_rfb %1\n"
                          " GROUP BY ref.tipo_evento")
        .arg(QLatin1String(condicaoSituacao));
}

/// "R4010" as the authority and the panels name it: "R-4010".
/// Whether a reopening of row r's series went to the authority after it (authorized, processing or
/// posted with its answer unknown): 1 or 0. Binds :p_reabertura, the series' reopening kind.
QString reabertoDepois()
{
    // The text works only inside a query whose event table has the alias r, because the subquery
    // is correlated to it. "After" means a higher event id in the same apportionment: for a
    // closing with id 50, an authorized R2098 with id 60 gives 1, while one with id 40 gives 0. A
    // reopening that was merely generated and not sent does not count.
    const QString o = QStringLiteral("o");
    return QStringLiteral("CASE WHEN EXISTS (SELECT 1 FROM kavro_fis.reinf_evento o\n"
                          "                   WHERE o.id_reinf_apuracao = r.id_reinf_apuracao\n"
                          "                     AND o.id_reinf_evento > r.id_reinf_evento\n"
                          "                     AND (o.tipo_evento = :p_reabertura\n"
                          "                          OR (o.tipo_evento = 'R4099' AND ")
        + TEvento4099::condicaoDocumento(o, 1)
        + QStringLiteral("))\n"
                         "                     AND (o.situacao_rfb IN ('A', 'P') OR ")
        + TGenericReinf::condicaoSemResposta(o) + QStringLiteral("))\n     THEN 1 ELSE 0 END");
}

/// The kind that reopens a closing's series: R-2098 for R-2099; R-4099 reopens itself ("-" names
/// no kind, its reopenings are found by their document).
QString reaberturaDa(EnumTipoEvento fechamento)
{
    return fechamento == EnumTipoEvento::teR2099 ? QStringLiteral("R2098") : QStringLiteral("-");
}

// Splits after the first character, so it expects a kind written without a hyphen.
QString comHifen(const QString& tipo) { return tipo.left(1) + QLatin1Char('-') + tipo.mid(1); }

/// The warning of a send whose closings the gate held back by rows still in "P": which closings,
/// which rows, and that their panels' "consultar" asks the authority again. Empty when none.
QString avisoFechamentosRetidos(const TEventoFechamento& r2099, const TEventoFechamento& r4099)
{
    QStringList fechamentos;
    std::vector<TEventoFechamento::LinhaEmProcessamento> linhas;
    for (const auto& [fechamento, tipo] : {std::pair{&r2099, "R-2099"}, std::pair{&r4099, "R-4099"}}) {
        // A closing that no row held back is not named in the warning.
        if (fechamento->RetidoPor().empty())
            continue;
        fechamentos << QLatin1String(tipo);
        // The same row can hold back both closings, so rows are compared by id and listed once.
        // With R-2099 waiting for 10 and 12 and R-4099 for 12 and 15, the text lists 10, 12 and
        // 15.
        for (const auto& l : fechamento->RetidoPor())
            if (std::none_of(linhas.begin(), linhas.end(), [&l](const auto& x) { return x.idEvento == l.idEvento; }))
                linhas.push_back(l);
    }
    if (linhas.empty())
        return {};
    // The rows were collected closing by closing; sorting by id merges them into one order for the
    // reader.
    std::sort(linhas.begin(), linhas.end(), [](const auto& a, const auto& b) { return a.idEvento < b.idEvento; });
    // Closings and rows take their plural separately: two closings may wait for a single row, and
    // one closing for several.
    const bool variosFechamentos = fechamentos.size() > 1, variasLinhas = linhas.size() > 1;
    QString texto = variosFechamentos
        ? QString::fromUtf8("Atenção! Os fechamentos %1 não foram enviados: aguardam")
              .arg(fechamentos.join(QStringLiteral(" e ")))
        : QString::fromUtf8("Atenção! O fechamento %1 não foi enviado: aguarda").arg(fechamentos.front());
    texto += variasLinhas ? QString::fromUtf8(" o resultado da Receita para os eventos abaixo, ainda em processamento.")
                          : QString::fromUtf8(" o resultado da Receita para o evento abaixo, ainda em processamento.");
    for (const auto& l : linhas) {
        texto +=
            QStringLiteral("\r") + comHifen(l.tipoEvento) + QStringLiteral(", registro ") + QString::number(l.idEvento);
        // The protocol is added only when the row has one, so no empty label appears.
        if (!l.numeroProtocolo.isEmpty())
            texto += QStringLiteral(", protocolo ") + l.numeroProtocolo;
    }
    texto += variasLinhas ? QString::fromUtf8("\rO link \"consultar\" do painel de cada evento consulta a Receita "
                                              "novamente; com os eventos autorizados, envie outra vez.")
                          : QString::fromUtf8("\rO link \"consultar\" do painel do evento consulta a Receita "
                                              "novamente; com o evento autorizado, envie outra vez.");
    return texto;
}

} // namespace

// ---------------------------------------------------------------- frame

void TF_ApuracaoReinfDetalhes::ligaAcoesFechamento()
{
    // The query is set up once; consultarRegistros only closes it, binds the kind and the
    // apportionment and opens it again.
    qryConsultaRegistros.setSession(&context().session());
    qryConsultaRegistros.setDatabaseName(QStringLiteral("Data_Base"));
    qryConsultaRegistros.SQL().setText(sqlConsultaRegistros);
    ligaFechar();
    ligaEnviar();
}

void TF_ApuracaoReinfDetalhes::ligaFechar()
{
    // The connection is kept so that CliqueDesligado can cut it and later call this method again.
    // The action starts only if confirmaSaidaEditor agrees.
    m_cliqueFechar = ui::connectGuarded(btnFechar, &QPushButton::clicked, this, [this] {
        if (confirmaSaidaEditor())
            btnFecharClick();
    });
}

void TF_ApuracaoReinfDetalhes::ligaEnviar()
{
    // Same arrangement as ligaFechar, with its own connection, so cutting one button leaves the
    // other connected.
    m_cliqueEnviar = ui::connectGuarded(btnEnviar, &QPushButton::clicked, this, [this] {
        if (confirmaSaidaEditor())
            btnEnviarClick();
    });
}

// ---------------------------------------------------------------- closing and reopening

void TF_ApuracaoReinfDetalhes::btnFecharClick()
{
    // The closing generates the month's events from what is stored, and a closed month takes no
    // change: one a grid holds is stored or dropped first (Cancel: no closing).
    if (!decideAlteracoesGrades())
        return;
    // Taken only after the grids' changes were decided, so a Cancel above returns without touching
    // the connection.
    CliqueDesligado desligado(m_cliqueFechar, [this] { ligaFechar(); });
    // The error is kept instead of passing straight through, because the refresh of the page below
    // has to happen after a failure as well. It is thrown again at the very end.
    std::exception_ptr erro;
    try {
        // The row's pending edits are stored before executaFechamento starts a transaction. They
        // are therefore not part of what a rollback of the closing undoes, unless a transaction
        // was already open.
        if (db::isEditing(*MainTable))
            MainTable->Post();
        executaFechamento();
    } catch (...) {
        erro = std::current_exception();
    }
    // Attached again explicitly, ahead of the refresh; the destructor then finds a live connection
    // and does nothing.
    desligado.religa();
    // executaFechamento can leave the row posted or freshly reread, so edit mode is restored
    // before the state is applied to the page.
    MainTable->Edit();
    atualizarPainelEventos();
    exibirSituacao();
    aplicarSituacao();
    if (erro)
        std::rethrow_exception(erro);
}

void TF_ApuracaoReinfDetalhes::executaFechamento()
{
    // The state read here chooses the path: "EV" reopens at the authority, "AB" generates and
    // closes, and "FE" reopens a closing that was not sent. Any other state, such as "PR", goes
    // through the transaction without changing anything.
    db::Database& base = *MainTable->database();
    const QString estado = situacao();
    if (estado == QLatin1String("EV")) {
        // What the authority accepted stays recorded: no transaction around sends.
        if (context().dialogs().messageBox(
                QString::fromUtf8("ATENÇÃO! O Reinf deste período já foi enviado a Receita, este processo irá realizar "
                                  "a reabertura do Reinf na Receita\rDeseja Continuar?"),
                QStringLiteral("Reabrir Reinf"), ui::MessageIcon::Question, ui::MessageButtons::YesNo)
            != ui::DialogResult::Yes)
            return;
        try {
            // The row turns to open only after the engine's reopening returned. If that throws,
            // the local state stays as it was and the row is reread.
            FReinf->reabrirReinf();
            reabreApuracao();
        } catch (const core::Abort&) {
            // Caught ahead of the general handler so that an abort goes on to the caller without a
            // message box here; the row is still reread first.
            releLinhaApuracao();
            throw;
        } catch (const std::exception& e) {
            releLinhaApuracao();
            context().dialogs().messageBox(QStringLiteral("Atenção!\r") + QString::fromUtf8(e.what()),
                                           QString::fromUtf8("Apuração Reinf"), ui::MessageIcon::Error,
                                           ui::MessageButtons::OK);
        }
        // Leaves before the transaction below, which belongs to the other states only.
        return;
    }
    // Joins a transaction that is already open instead of starting another; the Commit or Rollback
    // below ends it in either case.
    if (!base.InTransaction())
        base.StartTransaction();
    try {
        if (estado == QLatin1String("AB")) {
            // A reopening the authority has not finished yet would be overtaken by the closing.
            FReinf->verificarReaberturas();
            // The taxpayer's data comes first and the two closing events come last, after the
            // events they close. The order also shows in the event ids if these rise with
            // creation, and later checks read a higher id as later. A failure in any step jumps to
            // the rollback, so no partial month is committed.
            FReinf->gerarDadosContribuinteReinf();
            FReinf->gerarEntidadesLigadas();
            FReinf->gerarProcessosJudiciais();
            FReinf->gerarComercializacaoProducao();
            FReinf->GerarPagamentosCreditosNaoIdentificados();
            FReinf->GerarRetencaRecebimento();
            FReinf->gerarCPRB();
            FReinf->gerarFechamento();
            FReinf->gerarFechamento4099();
            // btnFecharClick posted the row beforehand, so it has to be put in edit again before
            // these writes.
            MainTable->Edit();
            MainTable->FieldByName(QStringLiteral("usuario_fechamento")).setAsString(shell::UsuarioBanco());
            MainTable->FieldByName(QStringLiteral("data_fechamento")).setAsDateTime(shell::DataHoraServidor());
            // The code and its description are written side by side here and in the other state
            // changes; changing only one would make the page contradict the stored state.
            MainTable->FieldByName(QStringLiteral("situacao")).setAsString(QStringLiteral("FE"));
            MainTable->FieldByName(QStringLiteral("SITUACAO_DESC")).setAsString(QStringLiteral("Fechado"));
            MainTable->Post();
            // The warnings do not undo the closing.
            ValidacaoRegistroR9000();
        } else if (estado == QLatin1String("FE")) {
            // Nothing is asked of the user in this state. The engine's part and the row's change
            // share the transaction, so either both are kept or neither is.
            FReinf->reabrirApuracao();
            reabreApuracao();
        }
        base.Commit();
    } catch (const core::Abort&) {
        // The rollback comes before the reread; in the other order the row would be loaded with
        // the values about to be undone.
        base.Rollback();
        releLinhaApuracao();
        throw;
    } catch (const std::exception& e) {
        base.Rollback();
        // The rollback took the row's write back: the record must not keep showing (and later
        // writing) what was posted.
        releLinhaApuracao();
        context().dialogs().messageBox(QStringLiteral("Atenção!\r") + QString::fromUtf8(e.what()),
                                       QString::fromUtf8("Apuração Reinf"), ui::MessageIcon::Error,
                                       ui::MessageButtons::OK);
    }
}

void TF_ApuracaoReinfDetalhes::reabreApuracao()
{
    // Used for both reopenings: inside the transaction from "FE", and without one from "EV". It
    // handles only the apportionment row; the events are dealt with by the engine call made just
    // before it.
    MainTable->Edit();
    limpaFechamentoETransmissao(*MainTable);
    MainTable->Post();
}

void TF_ApuracaoReinfDetalhes::releLinhaApuracao()
{
    db::Query& linha = *MainTable;
    // The id is taken before anything is cancelled or closed, since the current row is lost with
    // the Close.
    const core::Variant id = linha.FieldByName(QStringLiteral("ID_REINF_APURACAO")).Value();
    // Two levels are dropped in turn: Cancel discards the edit in progress, and CancelUpdates
    // discards posted changes still waiting in the dataset. Without both, old values could survive
    // the rollback and be written later.
    if (db::isEditing(linha))
        linha.Cancel();
    if (linha.UpdatesPending())
        linha.CancelUpdates();
    linha.Close();
    linha.Open();
    // Reopening does not promise the former position, so the cursor is moved back to the same
    // apportionment.
    linha.Locate(QStringLiteral("ID_REINF_APURACAO"), id);
}

bool TF_ApuracaoReinfDetalhes::ValidacaoRegistroR9000()
{
    // Two separate checks follow, and both may warn. The return value speaks only of the second:
    // true means that some exclusion is not yet authorized. This must run after the generation,
    // because the first check looks for events newer than the excluded ones.
    const core::Variant apuracao = MainTable->FieldByName(QStringLiteral("id_reinf_apuracao")).Value();
    {
        db::Query q(context().session(), QStringLiteral("data_base"));
        // Finds kinds whose authorized exclusion was not followed by a new event. If R4010 event
        // 120 was excluded and no R4010 has a higher id, the kind is reported; once event 130
        // exists, it is not. Only the latest excluded id matters, so a new event between two
        // exclusions is not enough.
        q.SQL().setText(QStringLiteral("SELECT t.tipo_evento FROM (\n") + sqlExclusoes("= 'A'")
                        + QStringLiteral(") t\n"
                                         " WHERE NOT EXISTS (SELECT 1 FROM kavro_fis.reinf_evento n\n"
                                         "                    WHERE n.id_reinf_apuracao = t.id_apuracao\n"
                                         "                      AND n.tipo_evento = t.tipo_evento\n"
                                         "                      AND n.id_reinf_evento > t.ultimo_excluido)\n"
                                         " ORDER BY t.tipo_evento"));
        q.ParamByName(QStringLiteral("ID_APURACAO")).setValue(apuracao);
        q.Open();
        if (!q.IsEmpty()) {
            // Only the first kind in alphabetical order is named, even when the query finds
            // several.
            const QString tipo = q.FieldByName(QStringLiteral("tipo_evento")).AsString();
            context().dialogs().messageDlg(
                QString::fromUtf8("Atenção: Não foi possivél realizar o fechamento completo porque houve a exclusão no "
                                  "eventos ")
                    + tipo + QString::fromUtf8(". Para prosseguir com o fechamento, por favor realize a apuração do ")
                    + tipo + QStringLiteral(" novamente."),
                ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
        }
    }
    db::Query q(context().session(), QStringLiteral("data_base"));
    // Here the kinds themselves are not used; one row is enough to warn.
    q.SQL().setText(sqlExclusoes("<> 'A'"));
    q.ParamByName(QStringLiteral("ID_APURACAO")).setValue(apuracao);
    q.Open();
    if (q.IsEmpty())
        return false;
    context().dialogs().messageDlg(QString::fromUtf8(
                                       "Atenção: Existe Registros de exclusão que ainda não foram excluídos."),
                                   ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
    return true;
}

// ---------------------------------------------------------------- transmission

void TF_ApuracaoReinfDetalhes::btnEnviarClick()
{
    CliqueDesligado desligado(m_cliqueEnviar, [this] { ligaEnviar(); });
    std::exception_ptr erro;
    // Filled inside the try but shown only after the page was refreshed, and not at all when the
    // send failed.
    QString aviso;
    try {
        if (context().dialogs().messageBox(QStringLiteral("Deseja enviar o Reinf para a Receita?"),
                                           QString::fromUtf8("Enviar Apuração"), ui::MessageIcon::Question,
                                           ui::MessageButtons::YesNo)
            == ui::DialogResult::Yes) {
            // The engine works on what is stored, so the row's open edit is posted before the
            // send.
            if (db::isEditing(*MainTable))
                MainTable->Post();
            // Rows sent before an error keep their results; no state is derived then.
            FReinf->enviarApuracao();
            // Both closings contribute their status and date, and one state results for the whole
            // apportionment. It is computed only when enviarApuracao returns.
            const SituacaoTransmissao nova =
                situacaoAposEnvio(FReinf->Evento2099().Status(), FReinf->Evento2099().DataTransmissao(),
                                  FReinf->Evento4099().Status(), FReinf->Evento4099().DataTransmissao());
            atualizarSituacaoTransmissao(nova.codigo, nova.data);
            aviso = avisoFechamentosRetidos(FReinf->Evento2099(), FReinf->Evento4099());
        }
    } catch (...) {
        erro = std::current_exception();
    }
    // From here on everything also runs after a No to the question and after an error, so the page
    // matches what is stored in each case.
    desligado.religa();
    aplicarSituacao();
    exibirSituacao();
    atualizarPainelEventos();
    reabreGradesEventos();
    // An error takes precedence: neither the held-back warning nor the notice of refused
    // exclusions follows it.
    if (erro)
        std::rethrow_exception(erro);
    // Shown over the refreshed panels, whose "consultar" links it points to.
    if (!aviso.isEmpty())
        context().dialogs().messageBox(aviso, QString::fromUtf8("Enviar Apuração"), ui::MessageIcon::Warning,
                                       ui::MessageButtons::OK);
    avisaExclusoesRecusadas();
}

void TF_ApuracaoReinfDetalhes::atualizarSituacaoTransmissao(int pStatus, core::TDateTime pDataTransmissao)
{
    MainTable->Edit();
    // A zero or negative date means that none was supplied; the clock's current day is used
    // instead.
    if (pDataTransmissao.value <= 0)
        pDataTransmissao = context().clock().today();
    // Code 0 becomes "EV" and code 2 becomes "PR". Any other code, such as 1, leaves state, user
    // and date untouched, though the row is still posted and put back in edit.
    if (pStatus == 0 || pStatus == 2) {
        MainTable->FieldByName(QStringLiteral("situacao"))
            .setAsString(pStatus == 0 ? QStringLiteral("EV") : QStringLiteral("PR"));
        MainTable->FieldByName(QStringLiteral("situacao_desc"))
            .setAsString(pStatus == 0 ? QStringLiteral("Enviado") : QStringLiteral("Em Processamento"));
        MainTable->FieldByName(QStringLiteral("usuario_transmissao")).setAsString(shell::UsuarioBanco());
        MainTable->FieldByName(QStringLiteral("data_transmissao")).setAsDateTime(pDataTransmissao);
    }
    MainTable->Post();
    MainTable->Edit();
}

void TF_ApuracaoReinfDetalhes::reabreGradesEventos()
{
    // What the send changed shows at once: states and receipts of the event rows.
    for (db::Query* q : {&qry1050, &qryServicosTomados, &qry2055, &Qr_R4010, &Qr_R4020, &Qr_R4040, &Qr_R4080})
        reabreGrade(*q);
}

// ---------------------------------------------------------------- consultations

void TF_ApuracaoReinfDetalhes::btnConsultarClick()
{
    // Only a closing line that is still in processing can be consulted. An empty panel, another
    // kind or another state returns without a message, while a missing protocol is reported
    // because the user could not otherwise tell why nothing happened.
    if (!qrySituacaoEvento.Active() || qrySituacaoEvento.IsEmpty())
        return;
    const QString evento = qrySituacaoEvento.FieldByName(QStringLiteral("evento")).AsString();
    const bool r2099 = evento == QLatin1String("R2099");
    if (!r2099 && evento != QLatin1String("R4099"))
        return;
    if (qrySituacaoEvento.FieldByName(QStringLiteral("situacao_rfb")).AsString() != QLatin1String("P"))
        return;
    const QString protocolo = qrySituacaoEvento.FieldByName(QStringLiteral("numero_protocolo")).AsString();
    if (protocolo.isEmpty()) {
        context().dialogs().messageBox(QString::fromUtf8("Não foi encontrado o número de protocolo do fechamento "
                                                         "atual. Favor consultar o administrador do sistema."),
                                       QStringLiteral("Consultar Fechamento"), ui::MessageIcon::Error,
                                       ui::MessageButtons::OK);
        return;
    }
    // As in the other actions, the error waits until the panel and the state have been refreshed.
    std::exception_ptr erro;
    try {
        const std::int64_t idEvento = qrySituacaoEvento.FieldByName(QStringLiteral("id_reinf_evento")).AsLargeInt();
        const std::int64_t apuracao = MainTable->FieldByName(QStringLiteral("id_reinf_apuracao")).AsLargeInt();
        SituacaoTransmissao nova;
        // A reopening on the line, or a closing its series was reopened after, never counts as
        // closed: the state then stays as it is.
        const EnumTipoEvento proprio = r2099 ? EnumTipoEvento::teR2099 : EnumTipoEvento::teR4099;
        // Asked before the consultation, so it judges the line against the reopenings recorded up
        // to then.
        const bool emVigor = fechamentoEmVigor(proprio, idEvento);
        if (r2099) {
            FReinf->consultarFechamento(idEvento, protocolo);
            // The first status belongs to the consulted closing and the second to the other
            // series, read from the database because only one closing is consulted here. The 1 in
            // place of a status no longer in force is the same value statusFechamento gives for a
            // reopened closing.
            nova = situacaoAposConsulta(emVigor ? FReinf->Evento2099().Status() : 1,
                                        statusFechamento(EnumTipoEvento::teR4099, apuracao),
                                        FReinf->Evento2099().DataTransmissao());
        } else {
            FReinf->consultarFechamento4099(idEvento, protocolo);
            // The same call with the roles exchanged: the consulted R-4099 comes first and the
            // stored status of R-2099 second.
            nova = situacaoAposConsulta(emVigor ? FReinf->Evento4099().Status() : 1,
                                        statusFechamento(EnumTipoEvento::teR2099, apuracao),
                                        FReinf->Evento4099().DataTransmissao());
        }
        // Reached only if the consultation did not throw; otherwise the apportionment row keeps
        // its state.
        atualizarSituacaoTransmissao(nova.codigo, nova.data);
    } catch (...) {
        erro = std::current_exception();
    }
    atualizarPainelEventos();
    exibirSituacao();
    if (erro)
        std::rethrow_exception(erro);
}

int TF_ApuracaoReinfDetalhes::statusFechamento(EnumTipoEvento pTipoEvento, std::int64_t pIdApuracao)
{
    db::Query q(context().session(), QStringLiteral("data_base"));
    // The latest closing of the kind (an R-4099 posted as a reopening is none); a closing its
    // series was reopened after is no closing any more.
    q.SQL().setText(QStringLiteral("SELECT decode(r.situacao_rfb, 'A', 0, 'NE', 1, 2) status, ") + reabertoDepois()
                    + QStringLiteral(" reaberto\n"
                                     "  FROM kavro_fis.reinf_evento r\n"
                                     " WHERE r.id_reinf_evento = (SELECT MAX(m.id_reinf_evento)\n"
                                     "                              FROM kavro_fis.reinf_evento m\n"
                                     "                             WHERE m.id_reinf_apuracao = :p_id_reinf_apuracao\n"
                                     "                               AND m.tipo_evento = :p_evento\n"
                                     "                               AND NOT ")
                    + TEvento4099::condicaoDocumento(QStringLiteral("m"), 1) + QStringLiteral(")"));
    const bool r2099 = pTipoEvento == EnumTipoEvento::teR2099;
    q.ParamByName(QStringLiteral("p_id_reinf_apuracao")).setValue(pIdApuracao);
    // The kind and its reopening kind must be bound as a pair from the same argument;
    // reabertoDepois contributes the :p_reabertura parameter to this text.
    q.ParamByName(QStringLiteral("p_evento")).setValue(r2099 ? QStringLiteral("R2099") : QStringLiteral("R4099"));
    q.ParamByName(QStringLiteral("p_reabertura")).setValue(reaberturaDa(pTipoEvento));
    q.Open();
    // No closing of this kind gives 0, the same as an authorized one, so a series without a
    // closing does not keep the apportionment from counting as sent.
    if (q.IsEmpty())
        return 0;
    // Being reopened outweighs the row's own state: an authorized closing with a later authorized
    // reopening gives 1, not 0.
    return q.FieldByName(QStringLiteral("reaberto")).AsInteger() == 1
        ? 1
        : q.FieldByName(QStringLiteral("status")).AsInteger();
}

bool TF_ApuracaoReinfDetalhes::fechamentoEmVigor(EnumTipoEvento pTipoEvento, std::int64_t pIdEvento)
{
    db::Query q(context().session(), QStringLiteral("data_base"));
    // Looks at one given row instead of the latest. A row that is itself a reopening is filtered
    // out, so the result is empty and the answer false, just as for a closing with a sent
    // reopening after it.
    q.SQL().setText(QStringLiteral("SELECT ") + reabertoDepois()
                    + QStringLiteral(" reaberto FROM kavro_fis.reinf_evento r\n"
                                     " WHERE r.id_reinf_evento = :p_id_reinf_evento\n"
                                     "   AND NOT ")
                    + TEvento4099::condicaoDocumento(QStringLiteral("r"), 1));
    q.ParamByName(QStringLiteral("p_id_reinf_evento")).setValue(pIdEvento);
    q.ParamByName(QStringLiteral("p_reabertura")).setValue(reaberturaDa(pTipoEvento));
    q.Open();
    return !q.IsEmpty() && q.FieldByName(QStringLiteral("reaberto")).AsInteger() == 0;
}

void TF_ApuracaoReinfDetalhes::consultarRegistros(EnumTipoEvento pTipoEvento)
{
    // R-2099 has its own consultation through btnConsultarClick and leaves here at once, without
    // the final message.
    if (pTipoEvento == EnumTipoEvento::teR2099)
        return;
    std::exception_ptr erro;
    try {
        // Closed before the parameters change, so that Open runs the query for the new kind
        // instead of keeping the former rows.
        qryConsultaRegistros.Close();
        qryConsultaRegistros.ParamByName(QStringLiteral("tipo_evento")).setValue(tipoEventoStr(pTipoEvento));
        qryConsultaRegistros.ParamByName(QStringLiteral("id_reinf_apuracao"))
            .setValue(MainTable->FieldByName(QStringLiteral("id_reinf_apuracao")).Value());
        qryConsultaRegistros.Open();
        // The total is read from the first row, as it is the same on all of them. With nothing in
        // processing, the loop and the reservation are skipped, but the refresh and the final
        // message still follow.
        if (!qryConsultaRegistros.IsEmpty()
            && qryConsultaRegistros.FieldByName(QStringLiteral("em_processamento")).AsInteger() > 0) {
            // Held over the whole loop: another session's claim is told once, not dropped row by row.
            const ReservaApuracao reserva(MainTable->FieldByName(QStringLiteral("id_reinf_apuracao")).AsLargeInt(),
                                          QStringLiteral("Consultar"));
            for (qryConsultaRegistros.First(); !qryConsultaRegistros.Eof(); qryConsultaRegistros.Next()) {
                // A row without protocol waits on what the authority holds: its receipts are asked.
                const db::Field& protocolo = qryConsultaRegistros.FieldByName(QStringLiteral("numero_protocolo"));
                // A row is passed over only when it has no protocol and is not in "P". So null
                // with "NE" is skipped, null with "P" is asked with an empty protocol, and a row
                // with a protocol is asked whatever its state.
                if (protocolo.IsNull()
                    && qryConsultaRegistros.FieldByName(QStringLiteral("situacao_rfb")).AsString()
                        != QLatin1String("P"))
                    continue;
                try {
                    FReinf->consultarRegistro(qryConsultaRegistros.FieldByName(QStringLiteral("id_reinf_evento"))
                                                  .AsLargeInt(),
                                              protocolo.IsNull() ? QString() : protocolo.AsString());
                } catch (const std::exception&) {
                    // One row's failure does not stop the others; the first is said at the end (a
                    // query that got no answer is no failure: it leaves its row as it was).
                    if (!erro)
                        erro = std::current_exception();
                }
            }
        }
    } catch (...) {
        // Errors from outside the single consultations land here, such as a failed query or a
        // reservation that could not be made.
        erro = std::current_exception();
    }
    atualizarPainelEventos();
    exibirSituacao();
    // Says only that the run is over; it appears after a failure too, and the kept error is thrown
    // once the box is closed.
    context().dialogs().messageBox(QStringLiteral("Finalizada a Consulta ") + tipoEventoStr(pTipoEvento),
                                   QStringLiteral("Consultar Registro"), ui::MessageIcon::None, ui::MessageButtons::OK);
    if (erro)
        std::rethrow_exception(erro);
}

// ---------------------------------------------------------------- kind conversions

EnumTipoEvento TF_ApuracaoReinfDetalhes::tipoEvento(const QString& pEventoStr) const
{
    // Both conversions go through the shared TGenericReinf instance, so the form keeps no table of
    // its own that could drift from the one used there.
    return TGenericReinf::getInstance().tipoEvento(pEventoStr);
}

QString TF_ApuracaoReinfDetalhes::tipoEventoStr(EnumTipoEvento evento) const
{
    // The text returned is also bound as tipo_evento in consultarRegistros, so it must match the
    // stored kinds exactly, not the hyphenated form made for messages.
    return TGenericReinf::getInstance().tipoEventoStr(evento);
}

} // namespace reinf
