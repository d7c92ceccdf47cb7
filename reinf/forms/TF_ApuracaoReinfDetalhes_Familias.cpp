// The family actions of the apportionment page: compute a family again, clear it, have the
// authority exclude an authorized event; and the R-2055 export.
#include <QPushButton>
#include <QSignalBlocker>

#include "platform/db/Database.h"
#include "platform/ui/GridView.h"
#include "platform/ui/Guard.h"
#include "reinf/apportionment/FamiliasReinf.h"
#include "reinf/apportionment/TReinfApuracao.h"
#include "reinf/forms/ReabreAoFim.h"
#include "reinf/forms/TF_ApuracaoReinfDetalhes.h"
#include "shell/ExportaGridExcel.h"
#include "shell/LibraryContext.h"
#include "shell/U_KAVRO.h"

namespace reinf {

namespace {

/// The form as the family actions see it.
class AmbienteDetalhes final : public AmbienteFamilia {
public:
    // Only references are kept, and each handler builds this object on its stack, inside the
    // action itself. It must not outlive the form, the dialogs or the database it was given.
    AmbienteDetalhes(TF_ApuracaoReinfDetalhes& form, ui::Dialogs& dialogos, db::Database& banco)
        : m_form(form), m_dialogos(dialogos), m_banco(banco)
    {
    }

    bool pergunta(const QString& texto, const QString& titulo) override
    {
        // Only an explicit Yes counts as consent; any other way of leaving the box gives false.
        return m_dialogos.messageBox(texto, titulo, ui::MessageIcon::Question, ui::MessageButtons::YesNo)
            == ui::DialogResult::Yes;
    }
    void erro(const QString& texto, const QString& titulo) override
    {
        m_dialogos.messageBox(texto, titulo, ui::MessageIcon::Error, ui::MessageButtons::OK);
    }
    QString situacao() override
    {
        // Without a main table the state is an empty string, which equals none of the state codes,
        // so callers need no null check.
        return m_form.MainTable ? m_form.MainTable->FieldByName(QStringLiteral("SITUACAO")).AsString() : QString();
    }
    void postaApuracao() override
    {
        // Post is called only from Edit or Insert. A table that is merely browsing has nothing to
        // store and is left alone, so this may be called at any time.
        db::Query* t = m_form.MainTable;
        if (t && (t->State() == db::DataSetState::Edit || t->State() == db::DataSetState::Insert))
            t->Post();
    }
    bool decideAlteracaoGrade(db::Dataset& grade) override { return m_form.decideAlteracaoGrade(grade); }
    void registraApuracao() override
    {
        db::Query* t = m_form.MainTable;
        if (!t)
            return;
        // The row is left in edit with the user and the server's time filled in; storing it is up
        // to the caller, as btnApurarClick does with its Post.
        t->Edit();
        t->FieldByName(QStringLiteral("USUARIO_APURACAO")).setValue(shell::UsuarioBanco());
        t->FieldByName(QStringLiteral("DATA_APURACAO")).setAsDateTime(shell::DataHoraServidor());
    }
    bool possuiFechamentoAutorizado() override { return m_form.FReinf->PossuiFechamentoAutrorizado(); }
    void excluiEvento(const DescritorFamilia& familia, std::int64_t idEvento) override
    {
        // The descriptor carries a pointer to a member function taking the event id, applied here
        // to the form's engine. A new family therefore needs only a descriptor, not another
        // override. The name goes along to excluiNoMotor, the route shared by the exclusions of
        // this class.
        m_form.excluiNoMotor(QLatin1String(familia.nomeExclusao),
                             [&] { ((*m_form.FReinf).*familia.exclusao)(idEvento); });
    }
    void adiaExclusoes() override { m_form.FReinf->adiarExclusoes(); }
    void excluiPendentes() override
    {
        m_form.excluiNoMotor(QStringLiteral("excluirPendentes"), [&] { m_form.FReinf->excluirPendentes(); });
    }
    void cancelaAdiamento() override { m_form.FReinf->cancelarAdiamento(); }
    void excluiServicosTomados() override
    {
        m_form.excluiNoMotor(QStringLiteral("excluirServicosTomados"),
                             [&] { m_form.FReinf->excluirServicosTomados(); });
    }
    void geraFamilia(const DescritorFamilia& familia) override
    {
        // Generation takes no argument and goes through chamaMotor rather than excluiNoMotor, so
        // the two kinds of engine call keep separate handling in the form.
        m_form.chamaMotor(QLatin1String(familia.nomeGeracao), [&] { ((*m_form.FReinf).*familia.geracao)(); });
    }
    db::Database& banco() override { return m_banco; }

private:
    TF_ApuracaoReinfDetalhes& m_form;
    ui::Dialogs& m_dialogos;
    db::Database& m_banco;
};

} // namespace

void TF_ApuracaoReinfDetalhes::acaoFamilia(QPushButton* apurar, const std::function<void()>& acao, db::Dataset& grade,
                                           bool painel)
{
    // The family's "Apurar" is detached while the action runs (a second start waits for the end),
    // and the grid shows what the database kept, also after an error.
    QSignalBlocker desligado(apurar);
    // The family's own grid is reopened in every case; the exclusions also pass painel = true,
    // which adds the event situation panel to the list.
    std::vector<db::Dataset*> grades{&grade};
    if (painel)
        grades.push_back(&qrySituacaoEvento);
    // Declared after the blocker and so destroyed before it: the grids are reopened while the
    // button is still mute, whether acao returns or throws.
    const ReabreAoFim reabreAoFim(*this, std::move(grades));
    acao();
}

void TF_ApuracaoReinfDetalhes::btnApurarClick()
{
    QSignalBlocker desligado(btnApurar);
    // Runs on each way out, including a No to the question and an exception. A destructor that
    // lets an exception escape during unwinding ends the program, hence the catch of everything.
    // Being declared after the blocker, it applies the state before the button's signals come
    // back.
    struct AoFim {
        TF_ApuracaoReinfDetalhes& f;
        ~AoFim()
        {
            try {
                f.aplicarSituacao();
            } catch (...) {
            }
        }
    } aoFim{*this};
    if (context().dialogs().messageBox(QString::fromUtf8("Deseja apurar todas as informações do período?"),
                                       QStringLiteral("Apurar Reinf"), ui::MessageIcon::Question,
                                       ui::MessageButtons::YesNo)
        != ui::DialogResult::Yes)
        return;
    AmbienteDetalhes ambiente(*this, context().dialogs(), banco());
    // Pending edits of the apportionment row are stored before the engine runs, so the generation
    // does not start from values held only on screen.
    ambiente.postaApuracao();
    // Declared last of the guards, so it is destroyed first: both grids are reopened before aoFim
    // applies the state.
    const ReabreAoFim reabreGrades(*this, {&qryServicosTomados, &qry2055});
    ambiente.geraFamilia(descritorFamilia(FamiliaReinf::R2010));
    // The user and time are written only after the generation returned; if it throws, the row
    // keeps its earlier stamp.
    ambiente.registraApuracao();
    MainTable->Post();
    // The row goes back to edit after the Post, so the page's bound fields can be changed again.
    MainTable->Edit();
}

void TF_ApuracaoReinfDetalhes::btnApurarServicosTomadosClick()
{
    // This family has its own routine, apurarServicosTomados, instead of apurarFamilia with a
    // descriptor; the guards around it are the same.
    acaoFamilia(
        btnApurarServicosTomados,
        [this] {
            AmbienteDetalhes ambiente(*this, context().dialogs(), banco());
            apurarServicosTomados(qryServicosTomados, ambiente);
        },
        qryServicosTomados);
}

void TF_ApuracaoReinfDetalhes::btnApurarR2055Click()
{
    acaoFamilia(
        btnApurarR2055,
        [this] {
            AmbienteDetalhes ambiente(*this, context().dialogs(), banco());
            apurarFamilia(descritorFamilia(FamiliaReinf::R2055), qry2055, ambiente);
        },
        qry2055);
}

void TF_ApuracaoReinfDetalhes::BtnApurarR4010Click()
{
    // Posting and the check of the responsible person come before acaoFamilia. A refusal therefore
    // returns with the button never muted and no grid reopened.
    postaEReedita();
    if (!validarResponsavelDirf())
        return;
    acaoFamilia(
        BtnApurarR4010,
        [this] {
            AmbienteDetalhes ambiente(*this, context().dialogs(), banco());
            apurarFamilia(descritorFamilia(FamiliaReinf::R4010), Qr_R4010, ambiente);
        },
        Qr_R4010);
}

void TF_ApuracaoReinfDetalhes::BtnApurarR4020Click()
{
    // Same order as for R-4010: store the row, check the responsible person, and only then start
    // the guarded action.
    postaEReedita();
    if (!validarResponsavelDirf())
        return;
    acaoFamilia(
        BtnApurarR4020,
        [this] {
            AmbienteDetalhes ambiente(*this, context().dialogs(), banco());
            apurarFamilia(descritorFamilia(FamiliaReinf::R4020), Qr_R4020, ambiente);
        },
        Qr_R4020);
}

void TF_ApuracaoReinfDetalhes::btnLimparProducaoRuralClick()
{
    // Its own button too: a second click waits for the end.
    QSignalBlocker excluir(btnLimparProducaoRural);
    // The family's compute button is passed here although this is an exclusion: with both buttons
    // mute, a computation cannot be started by a click while its events are being excluded. The
    // final true also refreshes the situation panel.
    acaoFamilia(
        btnApurarR2055,
        [this] {
            AmbienteDetalhes ambiente(*this, context().dialogs(), banco());
            excluirFamilia(descritorFamilia(FamiliaReinf::R2055), qry2055, ambiente);
        },
        qry2055, true);
}

void TF_ApuracaoReinfDetalhes::BtnExcluirR4010Click()
{
    // The outer blocker covers the exclusion button and acaoFamilia covers the compute button, so
    // neither action of this family can be clicked during the other.
    QSignalBlocker excluir(BtnExcluirR4010);
    acaoFamilia(
        BtnApurarR4010,
        [this] {
            AmbienteDetalhes ambiente(*this, context().dialogs(), banco());
            excluirFamilia(descritorFamilia(FamiliaReinf::R4010), Qr_R4010, ambiente);
        },
        Qr_R4010, true);
}

void TF_ApuracaoReinfDetalhes::BtnExcluirR4020Click()
{
    // Works as the R-4010 exclusion does, with both buttons of the family muted and the panel
    // reopened at the end.
    QSignalBlocker excluir(BtnExcluirR4020);
    acaoFamilia(
        BtnApurarR4020,
        [this] {
            AmbienteDetalhes ambiente(*this, context().dialogs(), banco());
            excluirFamilia(descritorFamilia(FamiliaReinf::R4020), Qr_R4020, ambiente);
        },
        Qr_R4020, true);
}

void TF_ApuracaoReinfDetalhes::btnExcluir2050ReceitaClick()
{
    // The button passed is the clicked one itself, so no second blocker is needed. The action is
    // retificarEvento, not excluirFamilia, and the situation panel is not in the list of reopened
    // datasets.
    acaoFamilia(
        btnExcluir2050Receita,
        [this] {
            AmbienteDetalhes ambiente(*this, context().dialogs(), banco());
            retificarEvento(descritorFamilia(FamiliaReinf::R2050), qry2050, ambiente);
        },
        qry2050);
}

void TF_ApuracaoReinfDetalhes::btnExcluir2060ReceitaClick()
{
    // Mirrors the R-2050 handler on the R-2060 grid, again muting its own button.
    acaoFamilia(
        btnExcluir2060Receita,
        [this] {
            AmbienteDetalhes ambiente(*this, context().dialogs(), banco());
            retificarEvento(descritorFamilia(FamiliaReinf::R2060), qry2060, ambiente);
        },
        qry2060);
}

void TF_ApuracaoReinfDetalhes::btnExportaExcelClick()
{
    // The export's own failures end it without a message.
    try {
        // A closed or empty grid produces no export and no message.
        if (qry2055.Active() && !qry2055.IsEmpty())
            shell::ExportaGridExcel(*grd2055);
    } catch (const std::exception&) {
    }
}

void TF_ApuracaoReinfDetalhes::montaAcoesFamilia()
{
    // The handlers mute these buttons with signal blockers while they run, so the connections are
    // made here and the actions never have to restore them.
    ligaAcao(btnApurar, [this] { btnApurarClick(); });
    ligaAcao(btnApurarServicosTomados, [this] { btnApurarServicosTomadosClick(); });
    ligaAcao(btnApurarR2055, [this] { btnApurarR2055Click(); });
    ligaAcao(BtnApurarR4010, [this] { BtnApurarR4010Click(); });
    ligaAcao(BtnApurarR4020, [this] { BtnApurarR4020Click(); });
    ligaAcao(btnLimparProducaoRural, [this] { btnLimparProducaoRuralClick(); });
    ligaAcao(BtnExcluirR4010, [this] { BtnExcluirR4010Click(); });
    ligaAcao(BtnExcluirR4020, [this] { BtnExcluirR4020Click(); });
    ligaAcao(btnExcluir2050Receita, [this] { btnExcluir2050ReceitaClick(); });
    ligaAcao(btnExcluir2060Receita, [this] { btnExcluir2060ReceitaClick(); });
    ligaAcao(btnExportaExcel, [this] { btnExportaExcelClick(); });
}

} // namespace reinf
