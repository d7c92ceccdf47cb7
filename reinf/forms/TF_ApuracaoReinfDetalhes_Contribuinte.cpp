// The detail form's smaller operations: the contributor data marked for a new transmission, the
// responsible person of the 4000 series, the competence and its layout version, the display
// copies and the report of the authorization protocols.
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>

#include "platform/core/Errors.h"
#include "platform/report/Report.h"
#include "platform/report/ReportPreview.h"
#include "platform/ui/DbDateEdit.h"
#include "platform/ui/DbEdit.h"
#include "platform/ui/DbLookupCombo.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ModalLoop.h"
#include "reinf/apportionment/DadosApuracao.h"
#include "reinf/apportionment/RegistroApuracao.h"
#include "reinf/forms/RelatorioProtocolos.h"
#include "reinf/forms/TF_ApuracaoReinfDetalhes.h"
#include "shell/LibraryContext.h"
#include "shell/U_KAVRO.h"

namespace reinf {

namespace {

/// The focus back into `editor` once the focus change that left it is over.
void devolveFoco(QWidget* editor)
{
    // A zero timer fires on a later turn of the event loop, when Qt has finished moving the focus.
    // The editor is also the timer's context object, so nothing runs if it is destroyed first.
    // Enabled and visible are tested when the timer fires, as either may have changed by then.
    QTimer::singleShot(0, editor, [editor] {
        if (editor->isEnabled() && editor->isVisible())
            editor->setFocus();
    });
}

} // namespace

// The inherited creation goes first, since ligaContribuinte uses edtCompetencia right away.
void TF_ApuracaoReinfDetalhes::FormCreate()
{
    TF_DetailGrid5::FormCreate();
    ligaContribuinte();
}

void TF_ApuracaoReinfDetalhes::ligaContribuinte()
{
    // Only the texts and handlers are set here; both queries are opened later, once their
    // parameter has a value. AfterOpen is in place before the first opening, so the first version
    // found also reaches the row.
    qryVersao.SQL().setText(sqlVersao());
    qryVersao.AfterOpen = [this](db::Dataset& ds) { qryVersaoAfterOpen(ds); };
    qryRptProtocolos.SQL().setText(sqlProtocolos().join(QLatin1Char('\n')));

    // The month names are replaced one by one, so mesesCompetencia must hold at least as many as
    // the settings do. They decide the text the editor shows, which is also the text given to the
    // validation, copied to COMPETENCIA and printed as the report's period.
    core::FormatSettings meses = core::FormatSettings::brazil();
    for (std::size_t m = 0; m < meses.longMonthNames.size(); ++m)
        meses.longMonthNames[m] = mesesCompetencia()[m];
    edtCompetencia->setDisplayFormat(QStringLiteral("mmmm/yyyy"), meses);
    edtCompetencia->Today = [this] { return context().clock().today(); };
    edtCompetencia->OnValidate = [this](const QString& texto) { edtCompentenciaPropertiesValidate(texto); };

    // The report is built once and kept for all later prints. Its elements must exist before
    // btnProtocoloClick looks them up by name.
    rptProtocolos = std::make_unique<report::Report>();
    montaRelatorioProtocolos(*rptProtocolos, context().settings().reinfSoftHouseRazao);
    rptProtocolos->DataSet = &qryRptProtocolos;
    rptProtocolos->BeforePrint = [this](report::Report&) { rptProtocolosBeforePrint(); };
}

void TF_ApuracaoReinfDetalhes::btnAlterarContribuinteClick()
{
    if (context().dialogs().messageBox(
            QStringLiteral("ATENÇÃO!  Este processo atualizará as informações do contribuinte do Reinf na Receita. "
                           "Deseja continuar?"),
            QStringLiteral("Salvar dados contribuinte"), ui::MessageIcon::Question, ui::MessageButtons::YesNo)
        != ui::DialogResult::Yes)
        return;
    // No second click while the row is written.
    const QSignalBlocker desligado(btnAlterarContribuinte);
    // Changes still pending are posted first, so the user and server time go into an edit of their
    // own. The row is then opened for editing again before configurarDadosContribuinte runs.
    if (db::isEditing(*MainTable))
        MainTable->Post();
    MainTable->Edit();
    MainTable->FieldByName(QStringLiteral("USUARIO_ALTERACAO")).setAsString(shell::UsuarioBanco());
    MainTable->FieldByName(QStringLiteral("DATA_ALTERACAO")).setAsDateTime(shell::DataHoraServidor());
    MainTable->Post();
    MainTable->Edit();
    configurarDadosContribuinte();
}

// A refused person keeps the user in the field. The focus cannot be set directly here because it
// is just moving away, so its return is queued before the exception ends the handler.
void TF_ApuracaoReinfDetalhes::Edt_CodigoResponsavelExit()
{
    if (validaResponsavelDirf(context().session(), *MainTable, Edt_CodigoResponsavel->text(), context().dialogs()))
        return;
    devolveFoco(Edt_CodigoResponsavel);
    throw core::Abort();
}

// The check made before a DIRF row is included. It answers false instead of throwing, and it can
// set the focus at once because no focus change is under way.
bool TF_ApuracaoReinfDetalhes::validarResponsavelDirf()
{
    if (responsavelDirfInformado(*MainTable, context().dialogs()))
        return true;
    if (Edt_CodigoResponsavel->isEnabled() && Edt_CodigoResponsavel->isVisible())
        Edt_CodigoResponsavel->setFocus();
    return false;
}

void TF_ApuracaoReinfDetalhes::edtCompentenciaPropertiesValidate(const QString& DisplayValue)
{
    // A text that gives no month leaves the start date and version as they were. A valid one gives
    // the first day of its month: March becomes 1 March.
    const std::optional<core::TDateTime> inicio = primeiroDiaCompetencia(DisplayValue);
    if (!inicio)
        return;
    MainTable->FieldByName(QStringLiteral("DATA_INICIAL")).setAsDateTime(*inicio);
    // The query has to be closed and opened again to run with the new date; its AfterOpen handler
    // then carries the version to the row.
    qryVersao.Close();
    qryVersao.ParamByName(QStringLiteral("p_data_inicial")).setAsDate(*inicio);
    qryVersao.Open();
}

void TF_ApuracaoReinfDetalhes::qryVersaoAfterOpen(db::Dataset& DataSet)
{
    // The version may also be read while the row is only being viewed, and then the row must not
    // change.
    if (db::isEditing(*MainTable))
        MainTable->FieldByName(QStringLiteral("VERSAO"))
            .setAsString(DataSet.FieldByName(QStringLiteral("VERSAO")).AsString());
}

// The display copies keep the list's texts in step with a row being edited; a focus leaving
// after the row was saved has nothing to copy into.
void TF_ApuracaoReinfDetalhes::edtCompetenciaExit()
{
    if (db::isEditing(*MainTable))
        MainTable->FieldByName(QStringLiteral("COMPETENCIA")).setAsString(edtCompetencia->text());
}

void TF_ApuracaoReinfDetalhes::cmbAmbientePropertiesCloseUp()
{
    if (db::isEditing(*MainTable))
        MainTable->FieldByName(QStringLiteral("AMBIENTE_DESC")).setAsString(cmbAmbiente->currentText());
}

void TF_ApuracaoReinfDetalhes::btnProtocoloClick()
{
    // Run again on each click, so the report shows the protocols as they are now and for the
    // current apportionment.
    qryRptProtocolos.Close();
    qryRptProtocolos.ParamByName(QStringLiteral("id_reinf_apuracao"))
        .setAsFloat(MainTable->FieldByName(QStringLiteral("ID_REINF_APURACAO")).AsFloat());
    qryRptProtocolos.Open();
    if (qryRptProtocolos.IsEmpty()) {
        context().dialogs().messageBox(QStringLiteral("Não foram encontradas informações para serem apresentadas"),
                                       QStringLiteral("Impressão de Protocolos"), ui::MessageIcon::Information,
                                       ui::MessageButtons::OK);
        return;
    }
    // The element is used without a test, so each name passed here must exist in the layout built
    // by montaRelatorioProtocolos.
    const auto valor = [this](const QString& nome, const QString& texto) {
        rptProtocolos->findElement(nome)->Caption = texto;
    };
    const auto campo = [this](const char* nome) { return MainTable->FieldByName(QLatin1String(nome)).AsString(); };
    // The captions are filled in before Generate, which produces the pages from them. They are set
    // on each click because the report object is reused.
    valor(protocolos::empresa, campo("RAZAO_SOCIAL"));
    valor(protocolos::apuracao, campo("ID_REINF_APURACAO"));
    valor(protocolos::periodo, edtCompetencia->text());
    valor(protocolos::usuarioFechamento, campo("USUARIO_FECHAMENTO"));
    valor(protocolos::dataFechamento, campo("DATA_FECHAMENTO"));
    valor(protocolos::dataTransmissao, campo("DATA_TRANSMISSAO"));
    // The issuing user comes from the protocol query and not from the apportionment, so it can be
    // read only after the empty case has been ruled out.
    valor(protocolos::usuarioEmissao, qryRptProtocolos.FieldByName(QStringLiteral("USUARIO_EMISSAO")).AsString());
    // The window goes with this scope, also when the report fails.
    report::ReportPreview preview(rptProtocolos->Generate(context().clock().now()), context().dialogs(),
                                  context().printDialogs(), this);
    // Returns when the window is closed, which keeps the local preview alive for as long as it is
    // shown.
    ui::showModal(&preview);
}

void TF_ApuracaoReinfDetalhes::rptProtocolosBeforePrint()
{
    // Tag marks the logo as already fetched: 0 means not yet. A hidden logo is never fetched.
    report::Element* logo = rptProtocolos->findElement(protocolos::logotipo);
    if (!logo->Visible || logo->Tag != 0)
        return;
    // Set before the fetch, so a missing logo is not asked for again on later prints either.
    logo->Tag = 1;
    // LogotipoEmpresa reports nothing: no logo leaves the picture empty.
    if (std::optional<QImage> imagem = shell::LogotipoEmpresa())
        logo->Picture = *imagem;
}

} // namespace reinf
