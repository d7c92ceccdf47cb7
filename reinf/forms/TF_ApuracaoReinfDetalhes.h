#pragma once
// The apportionment detail form: one company's month, where the whole EFD-Reinf workflow of the
// period is driven (contributor data, the computed events per family, closing, transmission,
// reopening and the results). It edits the current row of the apportionment list's MainTable;
// every post of that row writes it at once.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include <QPointer>
#include <QString>

#include "forms/TF_DetailGrid5.h"
#include "platform/core/TDateTime.h"
#include "platform/db/DataSource.h"
#include "platform/db/MemDataset.h"
#include "platform/db/Query.h"
#include "platform/db/UpdateSQL.h"
#include "reinf/apportionment/TGenericReinf.h"

class QAbstractButton;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QTabWidget;
class QToolButton;

namespace ui {
class DbDateEdit;
class DbEdit;
class DbLookupCombo;
class GridColumn;
class GridView;
struct GridValidation;
} // namespace ui
namespace report {
class Report;
}

namespace reinf {

class TF_ApuracaoReinf;
class TF_ApuracaoReinfDetalhesR4040;
class TF_ApuracaoReinfDetalhesR4080;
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
    /// Prepares the competence edit, the version query, the protocol query and the report (once,
    /// at the form's creation; the components' signals are bound with the others).
    void ligaContribuinte();
    /// The form's creation: the template's, then ligaContribuinte.
    void FormCreate() override;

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
    /// Whether row `pIdEvento` is a closing of the kind that no later reopening of its series undid.
    bool fechamentoEmVigor(EnumTipoEvento pTipoEvento, std::int64_t pIdEvento);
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
    /// Holds the header and the pages: they scroll when the window is smaller than they need.
    QScrollArea* scbConteudo = nullptr;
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

    // --- event grids (TF_ApuracaoReinfDetalhes_Eventos.cpp, TF_ApuracaoReinfDetalhes_Retencoes.cpp)
    /// Makes the R-2050 or R-2060 entry dialog of one action (permission to change, the
    /// apportionment's company); the caller frees it. Unset: the action only reopens its grid.
    using CriaDialogoEvento =
        std::function<forms::FormPtr<forms::TF_DetailGrid5>(TF_ApuracaoReinfDetalhes& detalhes, bool permiteAlteracao,
                                                            double codigoEmpresaApuracao)>;
    CriaDialogoEvento CriaDialogoR2050;
    CriaDialogoEvento CriaDialogoR2060;
    /// Places the grids on their pages and binds their queries (once, at construction).
    void montaGradesEventos();
    /// Opens (again) the grid queries of the contributor and apportionment pages.
    void abreGradesEventos();
    /// A grid query's before-open: binds the shown apportionment.
    void vinculaApuracao(db::Dataset& DataSet);
    /// A column of `grade` on `campo` (named after the grid), under `banda` when not -1.
    static ui::GridColumn& colunaGrade(ui::GridView* grade, const QString& campo, const char* titulo, int largura,
                                       int banda);
    /// The R-2050, R-2055 or R-2060 tab made active reopens its grid.
    void reabreGradePagina(QWidget* pagina);
    /// The income natures again; of the retention queries only the active DIRF tab's is open.
    void abreGradesRetencao();

    virtual void B_Inclui1050Click();
    virtual void B_Modifica1050Click();
    virtual void B_Exclui1050Click();
    virtual void qry1050BeforePost(db::Dataset& DataSet);
    virtual void qry1050AfterScroll(db::Dataset& DataSet);
    virtual void btnAdicionar2050Click();
    virtual void btnAlterar2050Click();
    virtual void btnRemover2050Click();
    virtual void btnAdicionar2060Click();
    virtual void btnAlterar2060Click();
    virtual void btnRemover2060Click();
    virtual void btnAdicionar2055Click();
    virtual void btnAlterar2055Click();
    virtual void btnRemover2055Click();
    virtual void qry2050BeforePost(db::Dataset& DataSet);
    virtual void qry2050AfterScroll(db::Dataset& DataSet);
    virtual void qry2055BeforePost(db::Dataset& DataSet);
    virtual void qry2055AfterPost(db::Dataset& DataSet);
    virtual void qry2055BeforeDelete(db::Dataset& DataSet);
    virtual void qry2060BeforePost(db::Dataset& DataSet);
    virtual void qry2060AfterScroll(db::Dataset& DataSet);
    void excluirRegistroR1050(std::int64_t pId, const core::Variant& pIdEvento);
    void excluirRegistroR4010(std::int64_t pId, const core::Variant& pIdEvento);
    void excluirRegistroR4020(std::int64_t pId, const core::Variant& pIdEvento);
    void excluirRegistroR4040(std::int64_t pId, const core::Variant& pIdEvento);
    void excluirRegistroR4080(std::int64_t pId, const core::Variant& pIdEvento);

    virtual void b_entidadeClick();
    virtual void b_SelecionarTodos4010Click() { marcarRegistrosR4010(1); }
    virtual void b_DesmarcarTodos4010Click() { marcarRegistrosR4010(0); }
    virtual void b_InverterSelecao4010Click() { marcarRegistrosR4010(2); }
    virtual void btnSelecionaTodosR4020Click() { marcarRegistrosR4020(1); }
    virtual void btnDesmarcaSelecaoR4020Click() { marcarRegistrosR4020(0); }
    virtual void btnInverterSelecaoR4020Click() { marcarRegistrosR4020(2); }
    virtual void View_R4010CODIGO_NATUREZA_RENDIMENTOPropertiesButtonClick();
    virtual void View_R4020CODIGO_NATUREZA_RENDIMENTOPropertiesButtonClick();
    virtual void View_R4010CODIGO_NATUREZA_RENDIMENTOPropertiesChange() { V_OnValidade = QStringLiteral("N"); }
    virtual void View_R4020CODIGO_NATUREZA_RENDIMENTOPropertiesChange() { V_OnValidade = QStringLiteral("N"); }
    virtual void View_R4010CODIGO_NATUREZA_RENDIMENTOPropertiesValidate(ui::GridValidation& Validation);
    virtual void View_R4020CODIGO_NATUREZA_RENDIMENTOPropertiesValidate(ui::GridValidation& Validation);
    virtual void btnItemExcluirR4010Click();
    virtual void btnItemExcluirR4020Click();
    virtual void SpeedButton10Click();
    virtual void SpeedButton11Click();
    virtual void Qr_R4010BeforePost(db::Dataset& DataSet);
    virtual void Qr_R4020BeforePost(db::Dataset& DataSet) { Qr_R4010BeforePost(DataSet); }
    virtual void Qr_NaturezaRendimentosBeforeOpen(db::Dataset& DataSet);
    void marcarRegistrosR4010(int pOpcao);
    void marcarRegistrosR4020(int pOpcao);
    /// The lookup of the natures a row may take; false when cancelled.
    bool pesquisarNaturezaRendimento(db::Dataset& DataSet, const QString& pDeclarante);
    void calcularImpostosR4010(db::Dataset& DataSet);
    void calcularImpostosR4020(db::Dataset& DataSet);
    /// The lookup dialog of the form (tests script it). Null when cancelled.
    std::function<core::Variant(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator)> Pesquisa;

    db::Query qry1050, qryServicosTomados, qry2050, qry2055, qry2060, Qr_R4010, Qr_R4020, Qr_NaturezaRendimentos;
    db::UpdateSQL upd1050, upd2050, upd2055, upd2060, Upd_R4010, Upd_R4020;
    db::DataSource dsr1050, dsServicosTomados, dsr2050, dsr2055, dsr2060, Ds_R4010, Ds_R4020;
    ui::GridView* grdEntidade1050 = nullptr;
    ui::GridView* grdEntidade1050TV = nullptr;
    ui::GridView* grdServicosTomados = nullptr;
    ui::GridView* grdR2050 = nullptr;
    ui::GridView* grd2055 = nullptr;
    ui::GridView* cxGrid1 = nullptr;
    ui::GridView* Grid_R4010 = nullptr;
    ui::GridView* View_R4010 = nullptr;
    ui::GridView* Grid_R4020 = nullptr;
    ui::GridView* View_R4020 = nullptr;
    QPushButton* btnAlterar2050 = nullptr;
    QPushButton* btnRemover2050 = nullptr;
    QPushButton* btnAlterar2060 = nullptr;
    QPushButton* btnRemover2060 = nullptr;
    QPushButton* btnAdicionar2055 = nullptr;
    QPushButton* btnAlterar2055 = nullptr;
    QPushButton* btnRemover2055 = nullptr;
    QPushButton* SpeedButton10 = nullptr;
    QPushButton* SpeedButton11 = nullptr;

    // --- R-4040 and R-4080 entry (TF_ApuracaoReinfDetalhes_Dirf.cpp)
    virtual void BtnIncluirR4040Click();
    virtual void BtnIncluirR4080Click();
    virtual void BtnExcluirR4040Click();
    virtual void BtnExcluirR4080Click();
    virtual void SpeedButton12Click();
    virtual void SpeedButton9Click();
    virtual void Qr_R4040BeforeOpen(db::Dataset& DataSet) { vinculaApuracao(DataSet); }
    virtual void Qr_R4080BeforeOpen(db::Dataset& DataSet) { vinculaApuracao(DataSet); }
    virtual void Qr_R4040AfterOpen(db::Dataset& DataSet);
    virtual void Qr_R4080AfterOpen(db::Dataset& DataSet);
    virtual void Qr_R4040AfterInsert(db::Dataset& DataSet);
    virtual void Qr_R4080AfterInsert(db::Dataset& DataSet);
    virtual void Qr_R4040BeforePost(db::Dataset& DataSet);
    virtual void Qr_R4080BeforePost(db::Dataset& DataSet);
    virtual void Qr_R4040AfterPost(db::Dataset& DataSet) { aplicaGrade(DataSet); }
    virtual void Qr_R4040AfterDelete(db::Dataset& DataSet) { aplicaGrade(DataSet); }
    virtual void Qr_R4080AfterPost(db::Dataset& DataSet) { aplicaGrade(DataSet); }
    virtual void Qr_R4080AfterDelete(db::Dataset& DataSet) { aplicaGrade(DataSet); }
    /// The entry dialog open on a new row, through which the row checks reach its editors; null
    /// between inclusions.
    QPointer<TF_ApuracaoReinfDetalhesR4040> F_ApuracaoReinfDetalhesR4040;
    QPointer<TF_ApuracaoReinfDetalhesR4080> F_ApuracaoReinfDetalhesR4080;

    db::Query Qr_R4040, Qr_R4080;
    db::UpdateSQL Upd_R4040, Upd_R4080;
    db::DataSource Ds_R4040, Ds_R4080;
    ui::GridView* Grid_R4040 = nullptr;
    ui::GridView* View_R4040 = nullptr;
    ui::GridView* Grid_R4080 = nullptr;
    ui::GridView* View_R4080 = nullptr;
    QPushButton* SpeedButton12 = nullptr;
    QPushButton* SpeedButton9 = nullptr;

    // --- family actions (TF_ApuracaoReinfDetalhes_Familias.cpp)
    virtual void btnApurarClick();
    virtual void btnApurarServicosTomadosClick();
    virtual void btnApurarR2055Click();
    virtual void BtnApurarR4010Click();
    virtual void BtnApurarR4020Click();
    virtual void btnLimparProducaoRuralClick();
    virtual void BtnExcluirR4010Click();
    virtual void BtnExcluirR4020Click();
    virtual void btnExcluir2050ReceitaClick();
    virtual void btnExcluir2060ReceitaClick();
    virtual void btnExportaExcelClick();
    /// Every engine call of the family actions and the grids passes here (named as the engine's
    /// operation); tests watch or fail them.
    virtual void chamaMotor(const QString& operacao, const std::function<void()>& chamada);
    /// An engine call that may send exclusions: through chamaMotor, then the exclusions the
    /// authority refused are said.
    void excluiNoMotor(const QString& operacao, const std::function<void()>& chamada);
    /// The exclusions the engine's last send saw refused, in one warning (nothing when none).
    void avisaExclusoesRecusadas();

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
    /// The validity group beside the lookups when they fit side by side, else below them.
    void posicionaValidade();
    /// The classifications' drop-down list as wide as its longest text.
    void larguraClassificacoes();

    TF_ApuracaoReinf& m_lista;
    FlagsContribuinte m_flags;
    /// Set while code changes a page: a page made active by code runs no change handler.
    bool m_trocandoPagina = false;
    bool m_saidaRecusada = false;
    /// The apportionment FReinf was made for.
    std::int64_t m_idMotor = 0;
    /// Watches the row: once an inserted row is stored, its competence is switched off.
    std::unique_ptr<db::DataLink> m_vigiaRegistro;

    // --- event grids (TF_ApuracaoReinfDetalhes_Eventos.cpp, TF_ApuracaoReinfDetalhes_Retencoes.cpp)
    void montaGradesApuracao();
    void montaGradesRetencao();
    void defineConsultasEventos();
    void defineConsultasRetencao();
    void defineConsultasDirf();
    void montaGradesDirf();
    /// An R-4040 or R-4080 row included through the dialog `cria` makes (and stores as the
    /// form-wide instance); back on the former row afterwards.
    void incluiDirf(db::Query& consulta, const QString& chave,
                    const std::function<forms::FormPtr<forms::TF_DetailGrid5>()>& cria);
    void excluiDirf(db::Query& consulta, const QString& chave, const QString& titulo,
                    void (TReinfApuracao::*exclusao)(std::int64_t), const char* nomeExclusao,
                    void (TF_ApuracaoReinfDetalhes::*excluiRegistro)(std::int64_t, const core::Variant&));
    /// The company of the apportionment being edited (its own row, whichever list is newest).
    double empresaApuracao() const;
    void regrasBotoesEstabelecimento(db::Dataset& DataSet, QPushButton* retificar, QPushButton* alterar,
                                     QPushButton* remover);
    void acaoEstabelecimento(const CriaDialogoEvento& cria, db::Query& consulta, bool postaInserindo,
                             const std::function<void(forms::TF_DetailGrid5&)>& operacao);
    void marcarRegistros(db::Query& consulta, ui::GridView& grade, QPushButton* apurar, const QString& chave,
                         int pOpcao);
    void validaNatureza(db::Query& consulta, ui::GridView& grade, bool pessoaFisica, ui::GridValidation& Validation);
    /// Why an R-4010 or R-4020 row of `situacaoRfb` cannot be written now (empty when it can):
    /// the read-only view, a month that is not open, a row the authority holds.
    QString motivoSemEscrita(const QString& situacaoRfb) const;
    /// The rule for the current row of `consulta`; a refusal says why and is false.
    bool escritaPermitida(db::Dataset& consulta);
    void excluiItensMarcados(db::Query& consulta, const QString& chave, const QString& titulo,
                             void (TReinfApuracao::*exclusao)(std::int64_t), const char* nomeExclusao,
                             void (TF_ApuracaoReinfDetalhes::*excluiRegistro)(std::int64_t, const core::Variant&));
    /// Posts the apportionment row when it is being edited or inserted and puts it back in edit.
    void postaEReedita();
    /// A grid row whose fate at the authority is unknown refuses every change: the warning, then
    /// the silent abort.
    void recusaSeAguardaReceita(db::Dataset& DataSet);
    /// Writes the R-4010 or R-4020 row at once and puts it back in edit.
    static void gravaEReedita(db::Dataset& DataSet);
    /// One database connection: the apportionment row's.
    db::Database& banco();
    // --- family actions (TF_ApuracaoReinfDetalhes_Familias.cpp)
    void montaAcoesFamilia();
    /// Runs a family action with its "Apurar" detached, reopening its grid (and the dashboard) after.
    void acaoFamilia(QPushButton* apurar, const std::function<void()>& acao, db::Dataset& grade, bool painel = false);
};

/// The context's most recent detail form, or null.
TF_ApuracaoReinfDetalhes* F_ApuracaoReinfDetalhes(shell::LibraryContext& context);

} // namespace reinf
