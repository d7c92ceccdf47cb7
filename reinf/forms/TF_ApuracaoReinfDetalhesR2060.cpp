#include "reinf/forms/TF_ApuracaoReinfDetalhesR2060.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "forms/TF_PesquisaGlobal5.h"
#include "platform/core/Errors.h"
#include "platform/ui/DbEdit.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/GridColumn.h"
#include "platform/ui/GridView.h"
#include "platform/ui/Guard.h"
#include "reinf/forms/TF_ApuracaoReinfDetalhesR2060Detalhes.h"
#include "shell/LibraryContext.h"
#include "shell/U_KAVRO.h"

namespace reinf {

namespace {

enum { Nova, Alteracao, Exclusao };

} // namespace

TF_ApuracaoReinfDetalhesR2060::TF_ApuracaoReinfDetalhesR2060(shell::LibraryContext& context, QWidget* pOwner,
                                                             db::DataSource& dsr2060, double pCodigoEmpresa,
                                                             const QString& pMesAjuste)
    : TF_DetailGrid5(context, pOwner), m_dsr2060(dsr2060), FCodigoEmpresaApuracao(pCodigoEmpresa),
      m_mesAjuste(pMesAjuste), m_empresa(dsr2060, pCodigoEmpresa)
{
    setObjectName(QStringLiteral("TF_ApuracaoReinfDetalhesR2060"));
    setWindowTitle(QString::fromUtf8("R-2060 - Informações do Estabelecimento"));
    auto* corpo = new QVBoxLayout(clientArea());
    auto* linha = new QHBoxLayout;
    linha->addWidget(new QLabel(QString::fromUtf8("Tipo Inscrição"), clientArea()));
    // Shown only: the type stays the row's default.
    cbxTipoInscricao = new QComboBox(clientArea());
    cbxTipoInscricao->setObjectName(QStringLiteral("cbxTipoInscricao"));
    cbxTipoInscricao->addItem(QStringLiteral("CNPJ"), 1);
    cbxTipoInscricao->addItem(QStringLiteral("CNO"), 4);
    cbxTipoInscricao->setEnabled(false);
    linha->addWidget(cbxTipoInscricao);
    linha->addWidget(new QLabel(QStringLiteral("Empresa"), clientArea()));
    edtEmpresa = m_empresa.criaEditor(clientArea());
    edtEmpresa->setMaximumWidth(80);
    linha->addWidget(edtEmpresa);
    btnEmpresa = new QPushButton(QStringLiteral("..."), clientArea());
    btnEmpresa->setObjectName(QStringLiteral("btnEmpresa"));
    btnEmpresa->setFocusPolicy(Qt::NoFocus);
    linha->addWidget(btnEmpresa);
    lblRazaoSocial = new QLabel(clientArea());
    lblRazaoSocial->setObjectName(QStringLiteral("lblRazaoSocial"));
    linha->addWidget(lblRazaoSocial, 1);
    m_empresa.nome = lblRazaoSocial;
    corpo->addLayout(linha);

    auto* atividades = new QGroupBox(QStringLiteral("Tipos de Atividade Economica"), clientArea());
    auto* atividadesCorpo = new QVBoxLayout(atividades);
    auto* botoes = new QHBoxLayout;
    const auto botao = [&](const char* nome, const char* titulo) {
        auto* b = new QPushButton(QString::fromUtf8(titulo), atividades);
        b->setObjectName(QLatin1String(nome));
        botoes->addWidget(b);
        return b;
    };
    btnAdicionarAtividade = botao("btnAdicionarAtividade", "Adicionar");
    btnAlterarAtividade = botao("btnAlterarAtividade", "Alterar");
    btnRemoverAtividade = botao("btnRemoverAtividade", "Remover");
    botoes->addStretch();
    atividadesCorpo->addLayout(botoes);
    grdTipo = new ui::GridView(atividades);
    grdTipo->setObjectName(QStringLiteral("grdTipo"));
    grdTipo->setDataSource(&dsr2060Atividade);
    grdTipo->setEditing(false);
    grdTipo->setFooterVisible(true);
    grdTipo->setBandHeadersVisible(true);
    const int atividade = grdTipo->addBand(QString());
    const int ajustes = grdTipo->addBand(QString::fromUtf8("Ajustes da Contribuição"));
    const auto coluna = [&](const char* campo, const char* titulo, int banda, bool valor) {
        ui::GridColumn& c = grdTipo->addColumn(QStringLiteral("grdTipo") + QLatin1String(campo), QLatin1String(campo),
                                               QString::fromUtf8(titulo));
        c.setBandIndex(banda);
        c.setWidth(120);
        if (valor) {
            c.setDisplayFormat(QStringLiteral(",0.00"));
            c.setFooterSummary(ui::GridSummaryKind::Sum, QStringLiteral(",0.00"));
        }
    };
    coluna("codigo_atividade_economica", "Código da Atividade Economica", atividade, false);
    coluna("valor_contrib_receita_bruta", "Valor da CPRB", atividade, true);
    coluna("valor_contribuicao_suspensa", "Total da CPRB Suspensa", atividade, true);
    coluna("valor_receita_atividade", "Valor Receita da Atividade", ajustes, true);
    coluna("valor_ajuste_exclusoes", "Total Exclusões Receita Bruta", ajustes, true);
    coluna("valor_ajuste_adicoes", "Total Adições Receita Bruta", ajustes, true);
    coluna("base_calculo_cprb", "Base Calculo CPRB", ajustes, true);
    atividadesCorpo->addWidget(grdTipo);
    corpo->addWidget(atividades, 1);

    preparaAtividade();

    ui::connectGuarded(btnEmpresa, &QPushButton::clicked, this, &TF_ApuracaoReinfDetalhesR2060::btnEmpresaClick);
    ui::connectGuarded(edtEmpresa, &ui::DbEdit::exited, this, &TF_ApuracaoReinfDetalhesR2060::edtEmpresaExit);
    ui::connectGuarded(btnAdicionarAtividade, &QPushButton::clicked, this,
                       &TF_ApuracaoReinfDetalhesR2060::btnAdicionarAtividadeClick);
    ui::connectGuarded(btnAlterarAtividade, &QPushButton::clicked, this,
                       &TF_ApuracaoReinfDetalhesR2060::btnAlterarAtividadeClick);
    ui::connectGuarded(btnRemoverAtividade, &QPushButton::clicked, this,
                       &TF_ApuracaoReinfDetalhesR2060::btnRemoverAtividadeClick);
    ui::connectGuarded(grdTipo, &ui::GridView::cellDoubleClicked, this,
                       &TF_ApuracaoReinfDetalhesR2060::grdTipoDBBandedTableView1CellDblClick);

    Pesquisa = [this](const QString& sql, const forms::ValoresParametros& valores) {
        auto pesquisa = forms::Create<forms::TF_PesquisaGlobal5>(this->context(), this);
        return pesquisa->Open(sql, 1, 2, 1, forms::pgWordSearch, QString(), valores);
    };
    CriaDetalhes = [](TF_ApuracaoReinfDetalhesR2060& dono) -> forms::FormPtr<forms::TF_DetailGrid5> {
        return forms::Create<TF_ApuracaoReinfDetalhesR2060Detalhes>(dono.context(), dono.context().application().owner(), dono.dsr2060Atividade,
                                                                    dono.m_mesAjuste);
    };
    marcaEscrita({btnEmpresa, btnAdicionarAtividade, btnAlterarAtividade, btnRemoverAtividade});
    edtEmpresa->setFocus();
    // No caption cut: the columns as wide as their titles and their bands' titles.
    for (ui::GridView* g : findChildren<ui::GridView*>())
        g->fitCaptions();
    resize(760, 420);
}

TF_ApuracaoReinfDetalhesR2060::~TF_ApuracaoReinfDetalhesR2060() { grdTipo->setDataSource(nullptr); }

void TF_ApuracaoReinfDetalhesR2060::preparaAtividade()
{
    qry2060Atividade.setDatabase(static_cast<db::Query*>(m_dsr2060.DataSet())->database());
    // Each total comes from its own subquery, so that no adjustment or process is counted twice.
    qry2060Atividade.SQL().setText(QStringLiteral(
        "SELECT X.*, X.valor_receita_atividade + X.valor_ajuste_adicoes - X.valor_ajuste_exclusoes base_calculo_cprb\n"
        "  FROM (SELECT A.ID_REINF_2060_ATIVIDADE id_reinf_2060_atividade, A.ID_REINF_2060 id_reinf_2060,\n"
        "               A.CODIGO_ATIVIDADE_ECONOMICA codigo_atividade_economica,\n"
        "               A.VALOR_RECEITA_ATIVIDADE valor_receita_atividade,\n"
        "               A.VALOR_CONTRIB_RECEITA_BRUTA valor_contrib_receita_bruta,\n"
        "               COALESCE((SELECT SUM(P.VALOR_CONTRIBUICAO_SUSPENSA) FROM KAVRO_FIS.REINF_2060_PROCESSO P\n"
        "                           JOIN KAVRO_FIS.REINF_PROCESSO_SUSPENSAO S\n"
        "                             ON S.ID_REINF_PROCESSO_SUSPENSAO = P.ID_REINF_PROCESSO_SUSPENSAO\n"
        "                          WHERE P.ID_REINF_2060_ATIVIDADE = A.ID_REINF_2060_ATIVIDADE\n"
        "                            AND S.CODIGO_INDICATIVO_SUSPENSAO <> 92), 0) valor_contribuicao_suspensa,\n"
        "               COALESCE((SELECT SUM(J.VALOR_AJUSTE) FROM KAVRO_FIS.REINF_2060_AJUSTE J\n"
        "                          WHERE J.ID_REINF_2060_ATIVIDADE = A.ID_REINF_2060_ATIVIDADE\n"
        "                            AND J.TIPO_AJUSTE = 0), 0) valor_ajuste_exclusoes,\n"
        "               COALESCE((SELECT SUM(J.VALOR_AJUSTE) FROM KAVRO_FIS.REINF_2060_AJUSTE J\n"
        "                          WHERE J.ID_REINF_2060_ATIVIDADE = A.ID_REINF_2060_ATIVIDADE\n"
        "                            AND J.TIPO_AJUSTE = 1), 0) valor_ajuste_adicoes\n"
        "          FROM KAVRO_FIS.REINF_2060_ATIVIDADE A\n"
        "         WHERE A.ID_REINF_2060 = :id_reinf_2060) X\n"
        " ORDER BY X.id_reinf_2060_atividade"));
    upd2060Atividade.InsertSQL().setText(QStringLiteral(
        "INSERT INTO KAVRO_FIS.REINF_2060_ATIVIDADE (ID_REINF_2060_ATIVIDADE, ID_REINF_2060, "
        "CODIGO_ATIVIDADE_ECONOMICA,\n"
        "  VALOR_RECEITA_ATIVIDADE, VALOR_CONTRIB_RECEITA_BRUTA)\n"
        "VALUES (:ID_REINF_2060_ATIVIDADE, :ID_REINF_2060, :CODIGO_ATIVIDADE_ECONOMICA, :VALOR_RECEITA_ATIVIDADE,\n"
        "  :VALOR_CONTRIB_RECEITA_BRUTA)"));
    upd2060Atividade.ModifySQL().setText(
        QStringLiteral("UPDATE KAVRO_FIS.REINF_2060_ATIVIDADE SET ID_REINF_2060_ATIVIDADE = :ID_REINF_2060_ATIVIDADE,\n"
                       "  ID_REINF_2060 = :ID_REINF_2060, CODIGO_ATIVIDADE_ECONOMICA = :CODIGO_ATIVIDADE_ECONOMICA,\n"
                       "  VALOR_RECEITA_ATIVIDADE = :VALOR_RECEITA_ATIVIDADE, VALOR_CONTRIB_RECEITA_BRUTA = "
                       ":VALOR_CONTRIB_RECEITA_BRUTA\n"
                       "WHERE ID_REINF_2060_ATIVIDADE = :OLD_ID_REINF_2060_ATIVIDADE"));
    upd2060Atividade.DeleteSQL().setText(QStringLiteral(
        "DELETE FROM KAVRO_FIS.REINF_2060_ATIVIDADE WHERE ID_REINF_2060_ATIVIDADE = :OLD_ID_REINF_2060_ATIVIDADE"));
    qry2060Atividade.setCachedUpdates(true);
    qry2060Atividade.setUpdateObject(&upd2060Atividade);
    dsr2060Atividade.setDataSet(&qry2060Atividade);
    qry2060Atividade.BeforeOpen = [this](db::Dataset& ds) {
        static_cast<db::Query&>(ds)
            .ParamByName(QStringLiteral("id_reinf_2060"))
            .setValue(m_dsr2060.DataSet()->FieldByName(QStringLiteral("ID_REINF_2060")).Value());
    };
    qry2060Atividade.AfterInsert = [this](db::Dataset& ds) { qry2060AtividadeAfterInsert(ds); };
    qry2060Atividade.BeforePost = [this](db::Dataset& ds) { qry2060AtividadeBeforePost(ds); };
    qry2060Atividade.AfterPost = [this](db::Dataset& ds) { qry2060AtividadeAfterPost(ds); };
    qry2060Atividade.AfterDelete = [this](db::Dataset& ds) { qry2060AtividadeAfterPost(ds); };
}

void TF_ApuracaoReinfDetalhesR2060::FormShow()
{
    TF_DetailGrid5::FormShow();
    qryTipoInscricaoAfterScroll();
    qry2060Atividade.Close();
    qry2060Atividade.Open();
    m_empresa.mostraNome();
}

void TF_ApuracaoReinfDetalhesR2060::qryTipoInscricaoAfterScroll()
{
    db::Dataset& ds = *m_dsr2060.DataSet();
    const int tipo = ds.FieldByName(QStringLiteral("TIPO_INSCRICAO")).AsInteger();
    cbxTipoInscricao->setCurrentIndex(cbxTipoInscricao->findData(tipo));
    if (db::Field* numero = ds.FindField(QStringLiteral("numero_inscricao")))
        numero->setEditMask(tipo == 1 ? QStringLiteral("99\\.999\\.999\\/9999\\-99;0;_") : QString());
}

void TF_ApuracaoReinfDetalhesR2060::btnEmpresaClick()
{
    m_empresa.escolhida(Pesquisa(m_empresa.consultaPesquisa(), m_empresa.valoresPesquisa()), context().dialogs());
}

void TF_ApuracaoReinfDetalhesR2060::edtEmpresaExit() { m_empresa.verifica(context().dialogs()); }

void TF_ApuracaoReinfDetalhesR2060::abreAtividade(int operacao)
{
    db::Dataset& estabelecimento = *m_dsr2060.DataSet();
    if (operacao != Exclusao && estabelecimento.State() == db::DataSetState::Insert) {
        ExecutaOnExit();
        estabelecimento.Post();
        estabelecimento.Edit();
    }
    struct Reabre {
        db::Query& q;
        ~Reabre()
        {
            try {
                q.Close();
                q.Open();
            } catch (...) {
            }
        }
    } reabre{qry2060Atividade};
    forms::FormPtr<forms::TF_DetailGrid5> dialogo = CriaDetalhes(*this);
    if (!dialogo)
        return;
    if (operacao == Nova)
        dialogo->NovoRegistro(qry2060Atividade);
    else if (operacao == Alteracao)
        dialogo->AlteraRegistro(qry2060Atividade);
    else
        dialogo->ExcluiRegistro(qry2060Atividade, true, 0);
}

void TF_ApuracaoReinfDetalhesR2060::btnAdicionarAtividadeClick() { abreAtividade(Nova); }

void TF_ApuracaoReinfDetalhesR2060::btnAlterarAtividadeClick()
{
    if (!qry2060Atividade.IsEmpty())
        abreAtividade(Alteracao);
}

void TF_ApuracaoReinfDetalhesR2060::grdTipoDBBandedTableView1CellDblClick() { btnAlterarAtividadeClick(); }

void TF_ApuracaoReinfDetalhesR2060::btnRemoverAtividadeClick()
{
    if (!qry2060Atividade.IsEmpty())
        abreAtividade(Exclusao);
}

void TF_ApuracaoReinfDetalhesR2060::qry2060AtividadeAfterInsert(db::Dataset& DataSet)
{
    DataSet.FieldByName(QStringLiteral("id_reinf_2060_atividade"))
        .setAsFloat(shell::ProximoSequencial(QStringLiteral("kavro_fis.sq_reinf_2060_atividade")));
    DataSet.FieldByName(QStringLiteral("id_reinf_2060"))
        .setValue(m_dsr2060.DataSet()->FieldByName(QStringLiteral("ID_REINF_2060")).Value());
}

void TF_ApuracaoReinfDetalhesR2060::qry2060AtividadeBeforePost(db::Dataset& DataSet)
{
    const std::pair<const char*, const char*> exigidos[] = {
        {"codigo_atividade_economica", "Não foi informado o código de atividade economica"},
        {"valor_receita_atividade", "Não foi informado o valor da receita da atividade"},
        {"valor_contrib_receita_bruta", "Não foi informado o valor da CPRB"},
    };
    for (const auto& [campo, texto] : exigidos)
        if (DataSet.FieldByName(QLatin1String(campo)).IsNull()) {
            context().dialogs().messageBox(QString::fromUtf8(texto), QStringLiteral("CPRB"), ui::MessageIcon::Error,
                                           ui::MessageButtons::OK);
            throw core::Abort();
        }
}

void TF_ApuracaoReinfDetalhesR2060::qry2060AtividadeAfterPost(db::Dataset& DataSet)
{
    DataSet.ApplyUpdates();
    DataSet.CommitUpdates();
}

} // namespace reinf
