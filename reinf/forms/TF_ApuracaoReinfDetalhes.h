#pragma once
// The apportionment detail form: one company's month, where the whole EFD-Reinf workflow of the
// period is driven (contributor data, the computed events per family, closing, transmission,
// reopening and the results). It edits the current row of the apportionment list's MainTable;
// every post of that row writes it at once.
#include <array>
#include <functional>
#include <memory>

#include <QString>

#include "forms/TF_DetailGrid5.h"
#include "platform/core/TDateTime.h"
#include "platform/db/DataSource.h"
#include "platform/db/MemDataset.h"
#include "platform/db/Query.h"
#include "reinf/apportionment/TGenericReinf.h"

class QAbstractButton;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace ui {
class DbDateEdit;
class DbEdit;
class DbLookupCombo;
class GridView;
} // namespace ui
namespace report {
class Report;
}

namespace reinf {

class TF_ApuracaoReinf;
class TReinfApuracao;

/// What the state rules give the controls, from the apportionment state alone: no widget is read.
struct RegrasSituacao {
    /// Data editors outside the contributor groups (the responsible person's code).
    bool editoresLivres = false;
    bool competencia = false;
    /// Editors of the contributor groups.
    bool dadosContribuinte = false;
    bool validade = false;
    bool ambiente = false;
    bool alterarContribuinteVisivel = false;
    bool alterarContribuinte = false;
    /// Family buttons, action panels and the retention grids' editing.
    bool acoesFamilia = false;
    bool fechar = false;
    bool enviar = false;
    bool consultar = false;
};

/// The package functions that decide the contributor tab.
struct FlagsContribuinte {
    int primeiraTransmissaoR1000 = 0;
    int habilitarDadosContribuinte = 0;
    int habilitarValidadeContribuinte = 0;
};

/// State `situacao` ("AB", "FE", "EV", "PR"), a row being inserted, the record template's
/// read-only view (a gate nothing reopens) and the package flags. `painelVisto` tells whether the
/// dashboard has run since (it decides the closing and transmission buttons).
RegrasSituacao regrasSituacao(const QString& situacao, bool inserindo, bool somenteLeitura,
                              const FlagsContribuinte& flags, bool painelVisto);

/// One dashboard panel: its widgets.
struct PainelEvento {
    EnumTipoEvento tipo{};
    QString evento; ///< the query's kind text, "R1000" ... "R9000"
    QFrame* moldura = nullptr;
    QLabel* titulo = nullptr;
    QLabel* imgErro = nullptr;
    QLabel* lblErro = nullptr;
    QLabel* imgConsulta = nullptr;
    QLabel* lblConsulta = nullptr;
};

class TF_ApuracaoReinfDetalhes : public forms::TF_DetailGrid5 {
    Q_OBJECT
public:
    /// The form of the list `lista`, bound to its data source; becomes F_ApuracaoReinfDetalhes.
    TF_ApuracaoReinfDetalhes(shell::LibraryContext& context, TF_ApuracaoReinf& lista);
    ~TF_ApuracaoReinfDetalhes() override;

    // --- fields
    /// The engine of the shown apportionment (made at show, freed at a close that goes ahead).
    std::unique_ptr<TReinfApuracao> FReinf;
    core::TDateTime V_DataInicioPeriodo;
    core::TDateTime V_DataUltimoDiaPeriodo;
    QString V_OnValidade = QStringLiteral("N");

    // --- handlers bound by name (this file)
    void FormClose(forms::CloseAction& Action) override;
    void B_NovoClick() override;
    virtual void pgctrlApuracaoChange();
    virtual void pgctrlEventosChange();
    virtual void PgC_DirfChange();
    virtual void tbCPRBShow();
    virtual void qrySituacaoEventoBeforeOpen(db::Dataset& DataSet);
    /// Dashboard pictures and links: the error ones open the messages, the update ones consult.
    void imgErroClick(EnumTipoEvento pTipoEvento);
    void imgUpdateClick(EnumTipoEvento pTipoEvento);
    void lblErro2050Click() { imgErroClick(EnumTipoEvento::teR2050); }
    void lblErro2055Click() { imgErroClick(EnumTipoEvento::teR2055); }

    // --- operations
    void aplicarSituacao();
    void liberarEdicao();
    void bloquearEdicao();
    void habilitarEdicao(bool pHabilitar);
    void configurarDadosContribuinte();
    void exibirSituacao();
    void atualizarPainelEventos();
    void exibirMensagensRetorno(EnumTipoEvento pTipoEvento);
    void abrirEventosRetencao();
    /// An action button runs the focused editor's exit check first: false when it refused (an
    /// exit handler refuses by ending in the silent abort, core::Abort).
    bool confirmaSaidaEditor();
    /// Connects an action button: a click runs `handler` only when the focused editor's exit
    /// check lets the focus go (what a refused focus change did to the click).
    void ligaAcao(QAbstractButton* botao, std::function<void()> handler);

    // --- handlers of the contributor data, responsible person, competence and protocol report
    //     (TF_ApuracaoReinfDetalhes_Contribuinte.cpp)
    virtual void btnAlterarContribuinteClick();
    virtual void Edt_CodigoResponsavelExit();
    /// False (after its warning) when no responsible person is set: the caller stops.
    bool validarResponsavelDirf();
    virtual void edtCompentenciaPropertiesValidate(const QString& DisplayValue);
    virtual void qryVersaoAfterOpen(db::Dataset& DataSet);
    virtual void edtCompetenciaExit();
    virtual void cmbAmbientePropertiesCloseUp();
    virtual void btnProtocoloClick();
    virtual void rptProtocolosBeforePrint();

    // --- handlers of later actions (their buttons follow the state rules; no action yet)
    virtual void btnConsultarClick();
    virtual void consultarRegistros(EnumTipoEvento pTipoEvento);

    // --- closing, transmission and reopening (TF_ApuracaoReinfDetalhes_Fechamento.cpp)
    /// "Fechar": closes an open month, reopens a closed one here or a sent one at the authority.
    virtual void btnFecharClick();
    /// "Enviar Eventos": sends every pending event and derives the month's state from the closings.
    virtual void btnEnviarClick();
    /// 0 puts the month in EV, 2 in PR (with the transmitting user and the date, today when 0 or
    /// less); any other code changes nothing.
    void atualizarSituacaoTransmissao(int pStatus, core::TDateTime pDataTransmissao);
    /// The stored state of the apportionment's latest closing of the kind: 0 authorized, 1 not
    /// sent, 2 anything else; 0 when there is none.
    int statusFechamento(EnumTipoEvento pTipoEvento, std::int64_t pIdApuracao);
    /// Warns about exclusions that hold the closing back; true while some are not yet authorized.
    bool ValidacaoRegistroR9000();
    EnumTipoEvento tipoEvento(const QString& pEventoStr) const;
    QString tipoEventoStr(EnumTipoEvento evento) const;
    /// The rows of one kind that no exclusion names, with the counts per state over all of them.
    db::Query qryConsultaRegistros;

private:
    /// Connects the closing and transmission buttons (from the constructor).
    void ligaAcoesFechamento();
    void ligaFechar();
    void ligaEnviar();
    /// Closing or local reopening inside one transaction, or the reopening at the authority
    /// without one; a failure is shown and the row re-read from the database.
    void executaFechamento();
    void reabreApuracao();
    /// The stored apportionment row back into the current record, nothing left pending.
    void releLinhaApuracao();
    /// The event grids' queries closed and opened again after a send.
    void reabreGradesEventos();
    QMetaObject::Connection m_cliqueFechar;
    QMetaObject::Connection m_cliqueEnviar;

public:
    // --- data
    // The six lookups of the contributor tab (the constant ones as selects of dual).
    db::Query qryAmbiente;
    db::Query qryClassificacao;
    db::Query qryObrigaECD;
    db::Query qryDesoneraFolha;
    db::Query qryAcordoMulta;
    db::Query qrySituacaoPJ;
    db::DataSource dsAmbiente, dsClassificacao, dsObrigaECD, dsDesoneraFolha, dsAcordoMulta, dsSituacaoPJ;
    db::Query qryPrimeiraTransmissaoR1000;
    db::Query qryHabilitarDadosContribuinte;
    db::Query qryHabilitarValidadeContribuinte;
    db::Query qrySituacaoEvento;
    db::Query qryVersao;
    db::Query qryRptProtocolos;
    db::DataSource dsRptProtocolos;
    std::unique_ptr<report::Report> rptProtocolos;

    // --- components
    QToolButton* btnConsultar = nullptr;
    QWidget* pnlTop = nullptr;
    ui::DbEdit* edtRazaoSocial = nullptr;
    ui::DbDateEdit* edtCompetencia = nullptr;
    ui::DbEdit* edtVersao = nullptr;
    QWidget* pnlSituacao = nullptr;
    QLabel* txtSituacaoDescricao = nullptr;
    QTabWidget* pgctrlApuracao = nullptr;
    // "Dados do Contribuinte"
    QWidget* tbParametros = nullptr;
    QWidget* pnlTopParam = nullptr;
    ui::DbLookupCombo* cmbAmbiente = nullptr;
    ui::DbLookupCombo* cmbClassificacao = nullptr;
    ui::DbLookupCombo* cmbObrigaECD = nullptr;
    ui::DbLookupCombo* cmbDesoneraFolha = nullptr;
    ui::DbLookupCombo* cmbAcordoMulta = nullptr;
    ui::DbLookupCombo* cmbSituacaoPJ = nullptr;
    QGroupBox* grpbxValidade = nullptr;
    ui::DbDateEdit* edtValidadeInicio = nullptr;
    ui::DbDateEdit* edtValidadeFim = nullptr;
    QGroupBox* grpbxContato = nullptr;
    ui::DbEdit* edtContatoNome = nullptr;
    ui::DbEdit* edtContatoCpf = nullptr;
    ui::DbEdit* edtContatoTelFixo = nullptr;
    ui::DbEdit* edtContatoTelCelular = nullptr;
    ui::DbEdit* edtContatoEmail = nullptr;
    QGroupBox* grpbxUltimaAlteracao = nullptr;
    ui::DbEdit* edtUsuarioAlteracao = nullptr;
    ui::DbEdit* edtDataAlteracao = nullptr;
    QPushButton* btnAlterarContribuinte = nullptr;
    QGroupBox* grpbxEntidade1050 = nullptr;
    QWidget* pnlR1050Acoes = nullptr;
    QPushButton* btnAdicionar1050 = nullptr;
    QPushButton* btnRemover1050 = nullptr;
    QPushButton* btnRetificar1050 = nullptr;
    // "Apuração"
    QWidget* tbApuracao = nullptr;
    QWidget* pnlBotaoApurar = nullptr;
    QPushButton* btnApurar = nullptr;
    ui::DbEdit* edtDataApuracao = nullptr;
    ui::DbEdit* edtUsuarioApuracao = nullptr;
    QTabWidget* pgctrlEventos = nullptr;
    QWidget* tbServicosTomados = nullptr;
    QPushButton* btnApurarServicosTomados = nullptr;
    QWidget* tbServicosPrestados = nullptr;
    QWidget* tbRecebidoAssociacao = nullptr;
    QWidget* tbRepassadoAssociacao = nullptr;
    QWidget* tbProducaoRural = nullptr;
    QPushButton* btnAdicionar2050 = nullptr;
    QPushButton* btnExcluir2050Receita = nullptr;
    QWidget* tbAquisicaoProducaoRural = nullptr;
    QPushButton* btnApurarR2055 = nullptr;
    QPushButton* btnLimparProducaoRural = nullptr;
    QPushButton* btnExportaExcel = nullptr;
    QWidget* tbCPRB = nullptr;
    QPushButton* btnAdicionar2060 = nullptr;
    QPushButton* btnExcluir2060Receita = nullptr;
    QWidget* pnlCPRBIndisponivel = nullptr;
    QWidget* tbEspetaculosDesportivos = nullptr;
    QWidget* tbDirf = nullptr;
    ui::DbEdit* Edt_CodigoResponsavel = nullptr;
    ui::DbEdit* edtNomeResponsavel = nullptr;
    QToolButton* btnPesquisaResponsavel = nullptr;
    QTabWidget* PgC_Dirf = nullptr;
    QWidget* TbS_R4010 = nullptr;
    QWidget* TbS_R4020 = nullptr;
    QWidget* TbS_R4040 = nullptr;
    QWidget* TbS_R4080 = nullptr;
    QWidget* pnlR4010Acoes = nullptr;
    QPushButton* BtnApurarR4010 = nullptr;
    QPushButton* BtnExcluirR4010 = nullptr;
    QPushButton* btnItemExcluirR4010 = nullptr;
    QPushButton* btnSelecionaTodosR4010 = nullptr;
    QPushButton* btnDesmarcaSelecaoR4010 = nullptr;
    QPushButton* btnInverterSelecaoR4010 = nullptr;
    QWidget* pnlR4020Acoes = nullptr;
    QPushButton* BtnApurarR4020 = nullptr;
    QPushButton* BtnExcluirR4020 = nullptr;
    QPushButton* btnItemExcluirR4020 = nullptr;
    QPushButton* btnSelecionaTodosR4020 = nullptr;
    QPushButton* btnDesmarcaSelecaoR4020 = nullptr;
    QPushButton* btnInverterSelecaoR4020 = nullptr;
    QWidget* pnlR4040Acoes = nullptr;
    QPushButton* BtnIncluirR4040 = nullptr;
    QPushButton* BtnExcluirR4040 = nullptr;
    QWidget* pnlR4080Acoes = nullptr;
    QPushButton* BtnIncluirR4080 = nullptr;
    QPushButton* BtnExcluirR4080 = nullptr;
    // "Fechamento"
    QWidget* tbFechamento = nullptr;
    ui::DbEdit* edtUsuarioFechamento = nullptr;
    ui::DbEdit* edtDataFechamento = nullptr;
    QPushButton* btnFechar = nullptr;
    ui::DbEdit* edtDataTransmissao = nullptr;
    ui::DbEdit* edtUsuarioTransmissao = nullptr;
    QPushButton* btnEnviar = nullptr;
    QPushButton* btnProtocolo = nullptr;
    /// The 18 panels, R-1000 first, in the dashboard's reading order.
    std::array<PainelEvento, 18> paineis{};

    /// The panel of a kind, or null.
    PainelEvento* painel(EnumTipoEvento pTipoEvento);

protected:
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void montaCabecalho(QWidget* parent);
    void montaParametros();
    void montaApuracao();
    void montaFechamento();
    bool somenteLeitura() const { return NO_Update; }
    bool inserindo() const;
    QString situacao() const;
    /// The state rules for the row as it stands now; `painel`: as the dashboard applies them.
    RegrasSituacao regras(bool painel = false) const;
    /// Makes `pagina` active without running the page's change handler.
    void ativaPagina(QTabWidget* abas, QWidget* pagina);
    void montaPaineis(QWidget* parent);
    /// Runs a data editor's exit check; a refusal is remembered for confirmaSaidaEditor.
    void saidaEditor(void (TF_ApuracaoReinfDetalhes::*handler)());
    void posicionaCPRBIndisponivel();

    TF_ApuracaoReinf& m_lista;
    FlagsContribuinte m_flags;
    /// Set while code changes a page: a page made active by code runs no change handler.
    bool m_trocandoPagina = false;
    bool m_saidaRecusada = false;
    /// Watches the row: once an inserted row is stored, its competence is switched off.
    std::unique_ptr<db::DataLink> m_vigiaRegistro;
};

/// The context's most recent detail form, or null.
TF_ApuracaoReinfDetalhes* F_ApuracaoReinfDetalhes(shell::LibraryContext& context);

} // namespace reinf
