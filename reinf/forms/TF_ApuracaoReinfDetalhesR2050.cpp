#include "reinf/forms/TF_ApuracaoReinfDetalhesR2050.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "forms/TF_PesquisaGlobal5.h"
#include "platform/core/Errors.h"
#include "platform/ui/DbCurrencyEdit.h"
#include "platform/ui/DbEdit.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/GridColumn.h"
#include "platform/ui/GridView.h"
#include "platform/ui/Guard.h"
#include "reinf/forms/TF_ApuracaoReinfDetalhesR2050Detalhes.h"
#include "shell/LibraryContext.h"
#include "shell/U_KAVRO.h"

namespace reinf {

TF_ApuracaoReinfDetalhesR2050::TF_ApuracaoReinfDetalhesR2050(shell::LibraryContext& context, QWidget* pOwner,
                                                             db::DataSource& dsr2050, bool pPermitirAlterar,
                                                             double pCodigoEmpresa)
    : TF_DetailGrid5(context, pOwner), m_dsr2050(dsr2050), FPermiteAlteracao(pPermitirAlterar),
      FCodigoEmpresaApuracao(pCodigoEmpresa), m_empresa(dsr2050, pCodigoEmpresa)
{
    setObjectName(QStringLiteral("TF_ApuracaoReinfDetalhesR2050"));
    setWindowTitle(QString::fromUtf8("R-2050 - Informações do Estabelecimento"));
    auto* corpo = new QVBoxLayout(clientArea());

    auto* linhaEmpresa = new QHBoxLayout;
    linhaEmpresa->addWidget(new QLabel(QStringLiteral("Empresa"), clientArea()));
    edtEmpresa = m_empresa.criaEditor(clientArea());
    edtEmpresa->setMaximumWidth(80);
    linhaEmpresa->addWidget(edtEmpresa);
    btnEmpresa = new QPushButton(QStringLiteral("..."), clientArea());
    btnEmpresa->setObjectName(QStringLiteral("btnEmpresa"));
    btnEmpresa->setFocusPolicy(Qt::NoFocus);
    linhaEmpresa->addWidget(btnEmpresa);
    lblRazaoSocial = new QLabel(clientArea());
    lblRazaoSocial->setObjectName(QStringLiteral("lblRazaoSocial"));
    linhaEmpresa->addWidget(lblRazaoSocial, 1);
    m_empresa.nome = lblRazaoSocial;
    corpo->addLayout(linhaEmpresa);

    auto* contribuicoes = new QGroupBox(QString::fromUtf8("Contribuições"), clientArea());
    auto* grade = new QGridLayout(contribuicoes);
    const auto valor = [&](const char* nome, const char* campo, const char* titulo, int coluna) {
        auto* e = new ui::DbCurrencyEdit(contribuicoes);
        e->setObjectName(QLatin1String(nome));
        e->setDataSource(&m_dsr2050);
        e->setDataField(QLatin1String(campo));
        grade->addWidget(new QLabel(QString::fromUtf8(titulo), contribuicoes), 0, coluna);
        grade->addWidget(e, 1, coluna);
        return e;
    };
    edtContribuicao = valor("edtContribuicao", "VALOR_CONTRIBUICAO", "Previdenciária", 0);
    edtContribuicaoGilrat = valor("edtContribuicaoGilrat", "VALOR_CONTRIBUICAO_GILRAT", "Previdenciária GILRAT", 1);
    edtContribuicaoSenar = valor("edtContribuicaoSenar", "VALOR_CONTRIBUICAO_SENAR", "Previdenciária SENAR", 2);
    corpo->addWidget(contribuicoes);

    auto* tipos = new QGroupBox(QString::fromUtf8("Tipos de Comercialização"), clientArea());
    auto* tiposCorpo = new QVBoxLayout(tipos);
    auto* botoes = new QHBoxLayout;
    const auto botao = [&](const char* nome, const char* titulo) {
        auto* b = new QPushButton(QString::fromUtf8(titulo), tipos);
        b->setObjectName(QLatin1String(nome));
        botoes->addWidget(b);
        return b;
    };
    btnAdicionarComercializacao = botao("btnAdicionarComercializacao", "Adicionar");
    btnAlterarComercializacao = botao("btnAlterarComercializacao", "Alterar");
    btnRemoverComercializacao = botao("btnRemoverComercializacao", "Remover");
    botoes->addStretch();
    tiposCorpo->addLayout(botoes);
    grdTipo = new ui::GridView(tipos);
    grdTipo->setObjectName(QStringLiteral("grdTipo"));
    grdTipo->setDataSource(&dsr2050Comercializacao);
    grdTipo->setEditing(false);
    grdTipo->setFooterVisible(true);
    grdTipo->setBandHeadersVisible(true);
    const int banda = grdTipo->addBand(QString::fromUtf8("Tipo de Comercialização"));
    const int suspensoes = grdTipo->addBand(QString::fromUtf8("Total Suspensões por Processos"));
    const auto coluna = [&](const char* campo, const char* titulo, int b, bool soma) {
        ui::GridColumn& c = grdTipo->addColumn(QStringLiteral("grdTipo") + QLatin1String(campo), QLatin1String(campo),
                                               QString::fromUtf8(titulo));
        c.setBandIndex(b);
        c.setWidth(130);
        c.setReadOnly(true);
        if (soma) {
            c.setDisplayFormat(QStringLiteral(",0.00"));
            c.setFooterSummary(ui::GridSummaryKind::Sum, QStringLiteral(",0.00"));
        }
    };
    coluna("descricao_indicativo_comerc", "Ind. de Comercialização", banda, false);
    coluna("valor_receita_bruta", "Valor Comercialização", banda, true);
    coluna("valor_contrib_suspensa", "Contrib. Previdenciaria", suspensoes, true);
    coluna("valor_contrib_suspensa_gilrat", "Contrib. Previdenciaria GILRAT", suspensoes, true);
    coluna("valor_contrib_suspensa_senar", "Contrib. Previdenciaria SENAR", suspensoes, true);
    tiposCorpo->addWidget(grdTipo);
    corpo->addWidget(tipos, 1);

    preparaComercializacao();

    ui::connectGuarded(btnEmpresa, &QPushButton::clicked, this, &TF_ApuracaoReinfDetalhesR2050::btnEmpresaClick);
    ui::connectGuarded(edtEmpresa, &ui::DbEdit::exited, this, &TF_ApuracaoReinfDetalhesR2050::edtEmpresaExit);
    ui::connectGuarded(btnAdicionarComercializacao, &QPushButton::clicked, this,
                       &TF_ApuracaoReinfDetalhesR2050::btnAdicionarComercializacaoClick);
    ui::connectGuarded(btnAlterarComercializacao, &QPushButton::clicked, this,
                       &TF_ApuracaoReinfDetalhesR2050::btnAlterarComercializacaoClick);
    ui::connectGuarded(btnRemoverComercializacao, &QPushButton::clicked, this,
                       &TF_ApuracaoReinfDetalhesR2050::btnRemoverComercializacaoClick);
    ui::connectGuarded(grdTipo, &ui::GridView::cellDoubleClicked, this,
                       &TF_ApuracaoReinfDetalhesR2050::grdTipoDBBandedTableView1CellDblClick);

    Pesquisa = [this](const QString& sql, const forms::ValoresParametros& valores) {
        auto pesquisa = forms::Create<forms::TF_PesquisaGlobal5>(this->context(), this);
        return pesquisa->Open(sql, 1, 2, 1, forms::pgWordSearch, QString(), valores);
    };
    CriaDetalhes = [](TF_ApuracaoReinfDetalhesR2050& dono, bool permite) -> forms::FormPtr<forms::TF_DetailGrid5> {
        return forms::Create<TF_ApuracaoReinfDetalhesR2050Detalhes>(dono.context(), dono.context().application().owner(),
                                                                    dono.dsr2050Comercializacao, permite);
    };

    marcaEscrita({btnEmpresa, btnAdicionarComercializacao, btnAlterarComercializacao, btnRemoverComercializacao});
    edtEmpresa->setFocus();
    // No caption cut: the columns as wide as their titles and their bands' titles.
    for (ui::GridView* g : findChildren<ui::GridView*>())
        g->fitCaptions();
    resize(720, 420);
}

TF_ApuracaoReinfDetalhesR2050::~TF_ApuracaoReinfDetalhesR2050()
{
    for (ui::DbEdit* e : {static_cast<ui::DbEdit*>(edtContribuicao), static_cast<ui::DbEdit*>(edtContribuicaoGilrat),
                          static_cast<ui::DbEdit*>(edtContribuicaoSenar)})
        e->setDataSource(nullptr);
    grdTipo->setDataSource(nullptr);
}

void TF_ApuracaoReinfDetalhesR2050::preparaComercializacao()
{
    auto* principal = static_cast<db::Query*>(m_dsr2050.DataSet());
    qry2050Comercializacao.setDatabase(principal->database());
    const QString suspensa = QStringLiteral("SUM(P.%1) %1");
    qry2050Comercializacao.SQL().setText(
        QStringLiteral(
            "SELECT C.ID_REINF_2050_COMERCIALIZACAO id_reinf_2050_comercializacao,\n"
            "       C.ID_REINF_2050 id_reinf_2050, C.INDICATIVO_COMERCIALIZACAO indicativo_comercializacao,\n"
            "       C.VALOR_RECEITA_BRUTA valor_receita_bruta, V.DESCRICAO descricao_indicativo_comerc,\n"
            "       S.valor_contrib_suspensa, S.valor_contrib_suspensa_gilrat, "
            "S.valor_contrib_suspensa_senar\n"
            "  FROM KAVRO_FIS.REINF_2050_COMERCIALIZACAO C\n"
            "  LEFT JOIN KAVRO_FIS.V_INDICATIVO_COMERCIALIZACAO V ON V.CODIGO = "
            "C.INDICATIVO_COMERCIALIZACAO\n"
            "  LEFT JOIN (SELECT P.ID_REINF_2050_COMERCIALIZACAO, ")
        + suspensa.arg(QStringLiteral("valor_contrib_suspensa")) + QStringLiteral(", ")
        + suspensa.arg(QStringLiteral("valor_contrib_suspensa_gilrat")) + QStringLiteral(", ")
        + suspensa.arg(QStringLiteral("valor_contrib_suspensa_senar"))
        + QStringLiteral("\n               FROM KAVRO_FIS.REINF_2050_PROCESSO P GROUP BY "
                         "P.ID_REINF_2050_COMERCIALIZACAO) S\n"
                         "         ON S.ID_REINF_2050_COMERCIALIZACAO = C.ID_REINF_2050_COMERCIALIZACAO\n"
                         " WHERE C.ID_REINF_2050 = :id_reinf_2050\n"
                         " ORDER BY C.ID_REINF_2050_COMERCIALIZACAO"));
    upd2050Comercializacao.InsertSQL().setText(QStringLiteral(
        "INSERT INTO KAVRO_FIS.REINF_2050_COMERCIALIZACAO (ID_REINF_2050_COMERCIALIZACAO, ID_REINF_2050,\n"
        "  INDICATIVO_COMERCIALIZACAO, VALOR_RECEITA_BRUTA)\n"
        "VALUES (:ID_REINF_2050_COMERCIALIZACAO, :ID_REINF_2050, :INDICATIVO_COMERCIALIZACAO, :VALOR_RECEITA_BRUTA)"));
    upd2050Comercializacao.ModifySQL().setText(QStringLiteral(
        "UPDATE KAVRO_FIS.REINF_2050_COMERCIALIZACAO SET ID_REINF_2050 = :ID_REINF_2050,\n"
        "  INDICATIVO_COMERCIALIZACAO = :INDICATIVO_COMERCIALIZACAO, VALOR_RECEITA_BRUTA = :VALOR_RECEITA_BRUTA\n"
        "WHERE ID_REINF_2050_COMERCIALIZACAO = :OLD_ID_REINF_2050_COMERCIALIZACAO"));
    upd2050Comercializacao.DeleteSQL().setText(
        QStringLiteral("DELETE FROM KAVRO_FIS.REINF_2050_COMERCIALIZACAO\n"
                       " WHERE ID_REINF_2050_COMERCIALIZACAO = :OLD_ID_REINF_2050_COMERCIALIZACAO"));
    qry2050Comercializacao.setCachedUpdates(true);
    qry2050Comercializacao.setUpdateObject(&upd2050Comercializacao);
    dsr2050Comercializacao.setDataSet(&qry2050Comercializacao);
    qry2050Comercializacao.BeforeOpen = [this](db::Dataset& ds) {
        static_cast<db::Query&>(ds)
            .ParamByName(QStringLiteral("id_reinf_2050"))
            .setValue(m_dsr2050.DataSet()->FieldByName(QStringLiteral("ID_REINF_2050")).Value());
    };
    qry2050Comercializacao.AfterInsert = [this](db::Dataset& ds) { qry2050ComercializacaoAfterInsert(ds); };
    qry2050Comercializacao.BeforePost = [this](db::Dataset& ds) { qry2050ComercializacaoBeforePost(ds); };
    qry2050Comercializacao.AfterPost = [this](db::Dataset& ds) { qry2050ComercializacaoAfterPost(ds); };
    qry2050Comercializacao.AfterDelete = [this](db::Dataset& ds) { qry2050ComercializacaoAfterPost(ds); };
}

void TF_ApuracaoReinfDetalhesR2050::FormShow()
{
    TF_DetailGrid5::FormShow();
    qry2050Comercializacao.Close();
    qry2050Comercializacao.Open();
    m_empresa.mostraNome();
}

void TF_ApuracaoReinfDetalhesR2050::btnEmpresaClick()
{
    m_empresa.escolhida(Pesquisa(m_empresa.consultaPesquisa(), m_empresa.valoresPesquisa()), context().dialogs());
}

void TF_ApuracaoReinfDetalhesR2050::edtEmpresaExit() { m_empresa.verifica(context().dialogs()); }

void TF_ApuracaoReinfDetalhesR2050::abreComercializacao(bool altera)
{
    db::Dataset& estabelecimento = *m_dsr2050.DataSet();
    if (estabelecimento.State() == db::DataSetState::Insert) {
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
    } reabre{qry2050Comercializacao};
    forms::FormPtr<forms::TF_DetailGrid5> dialogo = CriaDetalhes(*this, FPermiteAlteracao);
    if (!dialogo)
        return;
    if (altera)
        dialogo->AlteraRegistro(qry2050Comercializacao);
    else
        dialogo->NovoRegistro(qry2050Comercializacao);
}

void TF_ApuracaoReinfDetalhesR2050::btnAdicionarComercializacaoClick() { abreComercializacao(false); }

void TF_ApuracaoReinfDetalhesR2050::btnAlterarComercializacaoClick()
{
    if (!qry2050Comercializacao.IsEmpty())
        abreComercializacao(true);
}

void TF_ApuracaoReinfDetalhesR2050::grdTipoDBBandedTableView1CellDblClick() { btnAlterarComercializacaoClick(); }

void TF_ApuracaoReinfDetalhesR2050::btnRemoverComercializacaoClick()
{
    if (qry2050Comercializacao.IsEmpty())
        return;
    qry2050Comercializacao.Delete();
    qry2050Comercializacao.Close();
    qry2050Comercializacao.Open();
}

void TF_ApuracaoReinfDetalhesR2050::qry2050ComercializacaoAfterInsert(db::Dataset& DataSet)
{
    DataSet.FieldByName(QStringLiteral("id_reinf_2050_comercializacao"))
        .setAsFloat(shell::ProximoSequencial(QStringLiteral("kavro_fis.sq_reinf_2050_comercializacao")));
    DataSet.FieldByName(QStringLiteral("id_reinf_2050"))
        .setValue(m_dsr2050.DataSet()->FieldByName(QStringLiteral("ID_REINF_2050")).Value());
}

void TF_ApuracaoReinfDetalhesR2050::qry2050ComercializacaoBeforePost(db::Dataset& DataSet)
{
    const auto erro = [&](const char* texto) {
        context().dialogs().messageBox(QString::fromUtf8(texto), QString::fromUtf8("Comercialização da Produção"),
                                       ui::MessageIcon::Error, ui::MessageButtons::OK);
        throw core::Abort();
    };
    if (!FPermiteAlteracao) {
        DataSet.Cancel();
        erro("Não é permitido alterar registros que já foram enviados a Receita");
    }
    if (DataSet.FieldByName(QStringLiteral("INDICATIVO_COMERCIALIZACAO")).IsNull())
        erro("Não foi informado o indicativo de comercialização");
    if (DataSet.FieldByName(QStringLiteral("VALOR_RECEITA_BRUTA")).IsNull())
        erro("Não foi informado o valor da receita bruta");
}

void TF_ApuracaoReinfDetalhesR2050::qry2050ComercializacaoAfterPost(db::Dataset& DataSet)
{
    DataSet.ApplyUpdates();
    DataSet.CommitUpdates();
}

} // namespace reinf
