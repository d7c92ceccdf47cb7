// The event data grids of the contributor and apportionment pages: linked entities (R-1050),
// services taken (R-2010), rural production sold and bought (R-2050, R-2055) and the
// contribution on gross revenue (R-2060), with their queries, update objects and handlers.
#include <QDate>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "platform/ui/GridColumn.h"
#include "platform/ui/GridView.h"
#include "platform/ui/Guard.h"
#include "reinf/apportionment/ExclusaoRegistroReinf.h"
#include "reinf/apportionment/SituacaoRegistroReinf.h"
#include "reinf/apportionment/TEvento9000.h"
#include "reinf/apportionment/TReinfApuracao.h"
#include "reinf/forms/ReabreAoFim.h"
#include "reinf/forms/TF_ApuracaoReinfDetalhes.h"
#include "reinf/forms/TF_ApuracaoReinfDetalhesR2050.h"
#include "reinf/forms/TF_ApuracaoReinfDetalhesR2060.h"
#include "shell/LibraryContext.h"
#include "shell/U_KAVRO.h"

namespace reinf {

namespace {

// The doubled backslashes are C++ escapes: the mask itself holds one backslash before each
// separator, over fourteen digits grouped 2, 3, 3, 4 and 2. The AfterOpen handlers of R-1050,
// R-2050 and R-2060 put it on their number field. R-2055 goes without, since its number column is
// headed CPF/CNPJ and the two kinds differ in length.
const QString cnpjMascara = QStringLiteral("99\\.999\\.999\\/9999\\-99;0;_");

/// The row's event under alias E: rows of kind `tipoOculto` naming it (those of the row's own
/// apportionment when `daApuracao`) leave the row without one.
QString juntaEvento(const QString& alias, const QString& tipoOculto, bool daApuracao = false)
{
    // The text is spliced between the FROM and the WHERE of a grid query, so `alias` has to be the
    // one that query gives its own table: L for R-1050, R for R-2050, R-2055 and R-2060. A wrong
    // alias shows up only when the query is opened.
    JuncaoEvento j;
    j.alias = alias;
    j.tipoOculto = tipoOculto;
    j.ocultoDaApuracao = daApuracao;
    return juncaoEventoRegistro(j);
}

// Shared by the AfterInsert handlers: gives a new row its own key and ties it to the apportionment
// shown in `principal`. The handlers pass *MainTable, so MainTable must be set before a row is
// inserted in these grids.
void preparaNovo(db::Dataset& ds, const char* identificador, const char* sequencia, db::Dataset& principal)
{
    // The key is drawn at the insert and not at the post, so the row can already be identified
    // while the user is still filling it in. The cast picks the 64-bit setter for the Variant.
    ds.FieldByName(QLatin1String(identificador))
        .setValue(static_cast<std::int64_t>(shell::ProximoSequencial(QLatin1String(sequencia))));
    // Without this link the row would not come back on the next open, because the grid queries
    // filter on ID_REINF_APURACAO.
    ds.FieldByName(QStringLiteral("ID_REINF_APURACAO"))
        .setValue(principal.FieldByName(QStringLiteral("ID_REINF_APURACAO")).Value());
}

// Shorthand that lets the code below write columns in one line; it hands over to the static
// colunaGrade. A `banda` of -1 means the column belongs to no band.
ui::GridColumn& coluna(ui::GridView* g, const QString& campo, const char* titulo, int largura = 90, int banda = -1)
{
    return TF_ApuracaoReinfDetalhes::colunaGrade(g, campo, titulo, largura, banda);
}

// Builds a grid as the child of its page, which therefore deletes it. The page must already have a
// layout, since the pointer from layout() is used unchecked. The object name has to be set before
// the first column, because colunaGrade builds the column names from it.
ui::GridView* criaGrade(QWidget* pagina, const char* nome, db::DataSource& fonte)
{
    auto* g = new ui::GridView(pagina);
    g->setObjectName(QLatin1String(nome));
    g->setDataSource(&fonte);
    pagina->layout()->addWidget(g);
    return g;
}

// A strip takes the next place in the page's layout, so creating it before the grid puts the
// buttons ahead of the grid.
QWidget* faixaBotoes(QWidget* pagina, const char* nome)
{
    auto* w = new QWidget(pagina);
    w->setObjectName(QLatin1String(nome));
    // Constructing the layout with `w` as parent also installs it on `w`; botao relies on that
    // when it asks the strip for its layout.
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    pagina->layout()->addWidget(w);
    return w;
}

// Expects a strip made by faixaBotoes, or another widget with a layout. The button does nothing
// until ligaAcao binds it to a handler.
QPushButton* botao(QWidget* faixa, const char* nome, const char* texto)
{
    auto* b = new QPushButton(QString::fromUtf8(texto), faixa);
    b->setObjectName(QLatin1String(nome));
    faixa->layout()->addWidget(b);
    return b;
}

/// The checks before a post: the first empty field shows its text and aborts the post.
struct Exigencia {
    // Field name in the dataset being posted, looked up as Latin-1.
    const char* campo;
    // Message for the user in UTF-8. Both pointers are kept, not copied, so they should point to
    // string literals.
    const char* texto;
};

// Called from the BeforePost handlers, where the exception is what keeps the row from being
// posted. Only null counts as missing: a contribution of 0.00 passes, which is why the AfterInsert
// handlers can preset zeros without tripping these checks.
void exige(ui::Dialogs& dialogos, db::Dataset& ds, std::initializer_list<Exigencia> exigencias, const char* titulo)
{
    // The list order is the order in which the user hears of gaps. With both CLASSIFICACAO and
    // CNPJ empty, the R-1050 check reports CLASSIFICACAO, and CNPJ is reported at the next
    // attempt.
    for (const Exigencia& e : exigencias)
        if (ds.FieldByName(QLatin1String(e.campo)).IsNull()) {
            dialogos.messageBox(QString::fromUtf8(e.texto), QString::fromUtf8(titulo), ui::MessageIcon::Error,
                                ui::MessageButtons::OK);
            // The user has already read the reason, so the exception carries no text of its own.
            throw core::Abort();
        }
}

// Used in two ways: the AfterInsert handlers of R-2050 and R-2055 loop over it to preset zeros,
// while their BeforePost handlers pick entries 0, 1 and 2 by index. A fourth entry would be preset
// at once but not demanded until it is added to those lists too.
constexpr Exigencia contribuicoes[] = {
    {"VALOR_CONTRIBUICAO", "Não foi informado o valor da contribuição previdenciária"},
    {"VALOR_CONTRIBUICAO_GILRAT", "Não foi informado o valor da contribuição GILRAT"},
    {"VALOR_CONTRIBUICAO_SENAR", "Não foi informado o valor da contribuição SENAR"},
};

} // namespace

void TF_ApuracaoReinfDetalhes::vinculaApuracao(db::Dataset& DataSet)
{
    // The cast is unchecked, so this may be installed only on datasets that really are db::Query
    // objects with an id_reinf_apuracao parameter. It runs as BeforeOpen, so the key is taken anew
    // at each open; after MainTable moves to another apportionment, an open query keeps the old
    // rows until it is reopened. Without MainTable an empty Variant is bound.
    static_cast<db::Query&>(DataSet)
        .ParamByName(QStringLiteral("id_reinf_apuracao"))
        .setValue(MainTable ? MainTable->FieldByName(QStringLiteral("ID_REINF_APURACAO")).Value() : core::Variant());
}

ui::GridColumn& TF_ApuracaoReinfDetalhes::colunaGrade(ui::GridView* grade, const QString& campo, const char* titulo,
                                                      int largura, int banda)
{
    // The name joins grid and field, so grid grdR2050 with field SIT_EVENTO gives
    // grdR2050SIT_EVENTO. That keeps columns of the same field apart between grids, but adding one
    // field twice to the same grid would repeat the name.
    ui::GridColumn& c = grade->addColumn(grade->objectName() + campo, campo, QString::fromUtf8(titulo));
    c.setWidth(largura);
    // Band 0 is a real band, the first one addBand returns in a zero-based count, so the test is
    // for negative values and not for zero.
    if (banda >= 0)
        c.setBandIndex(banda);
    // The reference lets callers chain the kind, the format or the footer onto the new column.
    return c;
}

db::Database& TF_ApuracaoReinfDetalhes::banco()
{
    // Direct statements should run on the main record's database. When there is no MainTable, or
    // it has no database yet, the one of qry1050 serves; that pointer is not tested, so
    // montaGradesEventos must have set up the query's session and database name before.
    db::Database* b = MainTable ? MainTable->database() : nullptr;
    return b ? *b : *qry1050.database();
}

void TF_ApuracaoReinfDetalhes::postaEReedita()
{
    // Stores pending changes of the apportionment before a linked entity is touched, so that the
    // entity refers to a stored record, and then returns to Edit so the user can go on typing. A
    // record that is only being browsed is left alone. If Post throws, the calling button handler
    // stops as well.
    if (MainTable && (MainTable->State() == db::DataSetState::Edit || MainTable->State() == db::DataSetState::Insert)) {
        MainTable->Post();
        MainTable->Edit();
    }
}

// Runs the call at once and ignores the operation's name; an exception passes straight to the
// caller, which excluiNoMotor counts on.
void TF_ApuracaoReinfDetalhes::chamaMotor(const QString&, const std::function<void()>& chamada) { chamada(); }

void TF_ApuracaoReinfDetalhes::excluiNoMotor(const QString& operacao, const std::function<void()>& chamada)
{
    try {
        // One engine call can both collect refusals and fail, so they are reported on either way
        // out.
        chamaMotor(operacao, chamada);
    } catch (...) {
        // The refusals are shown before the error goes on, otherwise they would stay in the list
        // and appear after some later, unrelated exclusion. The bare throw passes on the same
        // exception with its type intact.
        avisaExclusoesRecusadas();
        throw;
    }
    avisaExclusoesRecusadas();
}

void TF_ApuracaoReinfDetalhes::avisaExclusoesRecusadas()
{
    // Also covers the case where no engine object exists yet, for instance when the call failed
    // before creating one.
    if (!FReinf || FReinf->Evento9000().Recusas().empty())
        return;
    // The texts are copied out first because the source list is emptied before the message is
    // shown.
    QStringList linhas;
    for (const QString& l : FReinf->Evento9000().Recusas())
        linhas << l;
    // Forgetting comes before the dialog, so the same refusals are not announced twice, even if
    // something asks for them while the message is open. Two refusals X and Y give one message
    // with the heading, X and Y on three lines.
    FReinf->Evento9000().esquecerRecusas();
    // The exclusion's row keeps its event, authorized at the authority: the user must know.
    context().dialogs().messageBox(QString::fromUtf8("A Receita não aceitou a exclusão:\r")
                                       + linhas.join(QLatin1Char('\r')),
                                   QString::fromUtf8("Exclusão na Receita"), ui::MessageIcon::Warning,
                                   ui::MessageButtons::OK);
}

void TF_ApuracaoReinfDetalhes::montaGradesEventos()
{
    // The session and database name go in before any statement is defined, for the retention
    // queries as well as the ones of this file. A new query member has to be added here, or it
    // would have neither.
    for (db::Query* q : {&qry1050, &qryServicosTomados, &qry2050, &qry2055, &qry2060, &Qr_R4010, &Qr_R4020, &Qr_R4040,
                         &Qr_R4080, &Qr_NaturezaRendimentos}) {
        q->setSession(&context().session());
        q->setDatabaseName(QStringLiteral("Data_Base"));
    }
    // Each grid listens to a data source and not to the query, so the pairs must exist before the
    // grids are built. Qr_NaturezaRendimentos is given no source here.
    const auto liga = [](db::DataSource& ds, db::Query& q) { ds.setDataSet(&q); };
    liga(dsr1050, qry1050);
    liga(dsServicosTomados, qryServicosTomados);
    liga(dsr2050, qry2050);
    liga(dsr2055, qry2055);
    liga(dsr2060, qry2060);
    liga(Ds_R4010, Qr_R4010);
    liga(Ds_R4020, Qr_R4020);
    liga(Ds_R4040, Qr_R4040);
    liga(Ds_R4080, Qr_R4080);
    // Statements and handlers are defined before the grids exist. Several handlers use grid and
    // button pointers, such as grdEntidade1050 or btnAlterar2050, that are filled in only by the
    // montaGrades methods at the end, so none of these queries may be opened or edited until this
    // method has finished.
    defineConsultasEventos();
    defineConsultasRetencao();
    defineConsultasDirf();
    // These are the grids whose rows can be stored; qryServicosTomados is left out because it only
    // reads and has no update object.
    gradesDoRegistro({&qry1050, &qry2050, &qry2055, &qry2060, &Qr_R4010, &Qr_R4020, &Qr_R4040, &Qr_R4080});
    // How the user tells the grids' rows apart, should a change of one never be stored.
    identificaLinhas(qry1050, {QStringLiteral("CNPJ"), QStringLiteral("DATA_INICIO_VIGENCIA")});
    // Both queries deliver the company name and its number under the same aliases, so one pair of
    // fields describes a row of either.
    for (db::Query* q : {&qry2050, &qry2060})
        identificaLinhas(*q, {QStringLiteral("RAZAO_SOCIAL"), QStringLiteral("NUMERO_INSCRICAO")});
    identificaLinhas(qry2055, {QStringLiteral("NUMERO_INSCRICAO"), QStringLiteral("NOME")});
    for (db::Query* q : {&Qr_R4010, &Qr_R4020})
        identificaLinhas(*q,
                         {QStringLiteral("NOTA_ENTRADA"), QStringLiteral("DATA"), QStringLiteral("IMPOSTO_DESCRICAO"),
                          QStringLiteral("RAZAO_SOCIAL")});
    identificaLinhas(Qr_R4040, {QStringLiteral("DATA_FATO_GERADOR"), QStringLiteral("DESCRICAO_PAGAMENTO")});
    identificaLinhas(Qr_R4080, {QStringLiteral("NOME"), QStringLiteral("DATA_RECEBIMENTO")});
    // The entry dialogs belong to the application object, not to this form.
    CriaDialogoR2050 = [](TF_ApuracaoReinfDetalhes& d, bool permite, double empresa) {
        // The creator builds the concrete dialog, but its callers know only the base form.
        // Releasing the derived pointer and wrapping it again moves the ownership to the
        // base-typed one without a moment in which both hold it. The release must stay inside the
        // same expression.
        return forms::FormPtr<forms::TF_DetailGrid5>(
            forms::Create<TF_ApuracaoReinfDetalhesR2050>(d.context(), d.context().application().owner(), d.dsr2050,
                                                         permite, empresa)
                .release());
    };
    // The permission flag is ignored for R-2060. The month text is the year, a hyphen and the
    // two-digit month; in Qt's format the capital MM is the month, while mm would be the minutes.
    // Without MainTable the text is empty.
    CriaDialogoR2060 = [](TF_ApuracaoReinfDetalhes& d, bool, double empresa) {
        // New adjustments are dated with the apportionment's month.
        const QString mes = d.MainTable
            ? core::ToQDate(d.MainTable->FieldByName(QStringLiteral("DATA_INICIAL")).AsDateTime())
                  .toString(QStringLiteral("yyyy-MM"))
            : QString();
        // Ownership moves to the base-typed pointer just as for the R-2050 dialog.
        return forms::FormPtr<forms::TF_DetailGrid5>(
            forms::Create<TF_ApuracaoReinfDetalhesR2060>(d.context(), d.context().application().owner(), d.dsr2060,
                                                         empresa, mes)
                .release());
    };
    // Has to come after the queries and sources are ready, and before the first open, since the
    // open and scroll handlers reach for the widgets created here.
    montaGradesApuracao();
    montaGradesRetencao();
    montaGradesDirf();
}

// Opens the five queries of this file together; the retention queries are not among them. Each
// open binds the current apportionment through BeforeOpen, so this is also the way to show another
// one.
void TF_ApuracaoReinfDetalhes::abreGradesEventos()
{
    for (db::Query* q : {&qry1050, &qryServicosTomados, &qry2050, &qry2055, &qry2060})
        reabreGrade(*q);
}

void TF_ApuracaoReinfDetalhes::reabreGradePagina(QWidget* pagina)
{
    // Refreshes just the grid on the page given. Pages other than these three, the services taken
    // among them, are left as they are without an error.
    if (pagina == tbProducaoRural)
        reabreGrade(qry2050);
    else if (pagina == tbAquisicaoProducaoRural)
        reabreGrade(qry2055);
    else if (pagina == tbCPRB)
        reabreGrade(qry2060);
}

// Sets up the queries one by one: the SELECT, the statements of the update object, then the
// handlers. In the editable ones a Post or Delete changes only the cached rows, and the After
// handler passes the dataset to aplicaGrade to store it. Columns the SELECT computes or joins in
// are therefore display values and need no place in the INSERT and UPDATE statements.
void TF_ApuracaoReinfDetalhes::defineConsultasEventos()
{
    // Every grid query binds the shown apportionment before it opens.
    const auto apuracao = [this](db::Dataset& ds) { vinculaApuracao(ds); };
    // A named handler, as most After handlers do nothing else; R-1050 and R-2055 wrap the same
    // call in further steps after a post.
    const auto aplica = [this](db::Dataset& ds) { aplicaGrade(ds); };

    // R-1050
    qry1050.SQL().setText(
        QStringLiteral("SELECT L.ID_REINF_1050, L.ID_REINF_APURACAO, L.ID_REINF_EVENTO, L.DATA_INICIO_VIGENCIA,\n"
                       "       L.DATA_FIM_VIGENCIA, L.CLASSIFICACAO, L.OPERACAO, L.CNPJ,\n"
                       "       ")
        + colunasSituacaoRegistro() + QStringLiteral("\n  FROM KAVRO_FIS.REINF_1050 L\n")
        + juntaEvento(QStringLiteral("L"), QStringLiteral("R1050"))
        + QStringLiteral(" WHERE L.ID_REINF_APURACAO = :id_reinf_apuracao\n ORDER BY L.ID_REINF_1050"));
    // A null CLASSIFICACAO or OPERACAO is stored as 1, the same value AfterInsert presets, so the
    // default holds even if the field was cleared in between. For CLASSIFICACAO the post check
    // refuses null earlier.
    upd1050.InsertSQL().setText(QStringLiteral(
        "INSERT INTO KAVRO_FIS.REINF_1050 (ID_REINF_1050, ID_REINF_APURACAO, ID_REINF_EVENTO, DATA_INICIO_VIGENCIA,\n"
        "  DATA_FIM_VIGENCIA, CLASSIFICACAO, OPERACAO, CNPJ)\n"
        "VALUES (:ID_REINF_1050, :ID_REINF_APURACAO, :ID_REINF_EVENTO, :DATA_INICIO_VIGENCIA, :DATA_FIM_VIGENCIA,\n"
        "  COALESCE(:CLASSIFICACAO, 1), COALESCE(:OPERACAO, 1), :CNPJ)"));
    // The OLD_ parameter carries the key as it was when the row was read. The statement also
    // writes the key column, so searching by the new value could miss the row.
    upd1050.ModifySQL().setText(QStringLiteral(
        "UPDATE KAVRO_FIS.REINF_1050 SET ID_REINF_1050 = :ID_REINF_1050, ID_REINF_APURACAO = :ID_REINF_APURACAO,\n"
        "  ID_REINF_EVENTO = :ID_REINF_EVENTO, DATA_INICIO_VIGENCIA = :DATA_INICIO_VIGENCIA,\n"
        "  DATA_FIM_VIGENCIA = :DATA_FIM_VIGENCIA, CLASSIFICACAO = COALESCE(:CLASSIFICACAO, 1),\n"
        "  OPERACAO = COALESCE(:OPERACAO, 1), CNPJ = :CNPJ\n"
        "WHERE ID_REINF_1050 = :OLD_ID_REINF_1050"));
    upd1050.DeleteSQL().setText(
        QStringLiteral("DELETE FROM KAVRO_FIS.REINF_1050 WHERE ID_REINF_1050 = :OLD_ID_REINF_1050"));
    // With cached updates and the update object, the joined SELECT stays editable: the database
    // sees the statements above and not an update of the join.
    qry1050.setCachedUpdates(true);
    qry1050.setUpdateObject(&upd1050);
    qry1050.BeforeOpen = apuracao;
    // The grid is normally locked and is unlocked just before the dataset enters an insert, so
    // typing is possible only for a row that was asked for through the buttons.
    qry1050.BeforeInsert = [this](db::Dataset&) { grdEntidade1050->setEditing(true); };
    // The refusal comes first: when the row awaits the authority it throws, so the edit does not
    // start and the grid stays locked.
    qry1050.BeforeEdit = [this](db::Dataset& ds) {
        recusaSeAguardaReceita(ds);
        grdEntidade1050->setEditing(true);
    };
    // Presets the first classification and operation, which the user may change. The key and
    // apportionment come first, from preparaNovo.
    qry1050.AfterInsert = [this](db::Dataset& ds) {
        preparaNovo(ds, "ID_REINF_1050", "kavro_fis.sq_reinf_1050", *MainTable);
        ds.FieldByName(QStringLiteral("CLASSIFICACAO")).setValue(1);
        ds.FieldByName(QStringLiteral("OPERACAO")).setValue(1);
    };
    qry1050.BeforePost = [this](db::Dataset& ds) { qry1050BeforePost(ds); };
    // The grid is locked again only after the row has been applied. If aplicaGrade throws, the
    // lock is not reached and the grid remains open for correction.
    qry1050.AfterPost = [this](db::Dataset& ds) {
        aplicaGrade(ds);
        grdEntidade1050->setEditing(false);
    };
    qry1050.AfterDelete = aplica;
    qry1050.AfterOpen = [](db::Dataset& ds) { ds.FieldByName(QStringLiteral("CNPJ")).setEditMask(cnpjMascara); };
    // Keeps the buttons in step with the row the user stands on, since what is allowed depends on
    // that row's situation.
    qry1050.AfterScroll = [this](db::Dataset& ds) { qry1050AfterScroll(ds); };

    // R-2010
    qryServicosTomados.SQL().setText(
        QStringLiteral(
            "SELECT N.CODIGO_EMPRESA, TO_CHAR(N.CODIGO_EMPRESA, 'FM09') || ' - ' || EM.RAZAO_SOCIAL EMPRESA,\n"
            "       S.ID_REINF_EVENTO, ")
        + colunasSituacaoCodigo()
        + QStringLiteral(
            ",\n"
            "       F.CGC, F.RAZAO_SOCIAL, F.PREVIDENCIA_SOBRE_RECEITA_BRU,\n"
            "       N.ESPECIE, N.SERIE, N.NUMERO_NOTA, N.DATA_EMISSAO, N.DATA_ENTRADA, C.DESCRICAO CATEGORIA,\n"
            "       N.VALOR_TOTAL VALOR_TOTAL_NOTA, I.SEQUENCIAL_ITEM_ENTRADA, I.CODIGO_MATERIAL, M.DESCRICAO "
            "MATERIAL,\n"
            "       I.VALOR_TOTAL VALOR_TOTAL_ITEM, I.PREV_BASE_CALCULO, I.PREV_ALIQUOTA, I.PREV_RETENCAO_PRINCIPAL,\n"
            "       I.PREV_RETENCAO_SUBCONTRATADO, I.PREV_BASE_15_ANOS, I.PREV_ALIQUOTA_15_ANOS, I.PREV_BASE_20_ANOS,\n"
            "       I.PREV_ALIQUOTA_20_ANOS, I.PREV_BASE_25_ANOS, I.PREV_ALIQUOTA_25_ANOS, I.PREV_RETENCAO_ADICIONAL,\n"
            "       P.VALOR_PROCESSO_PRINCIPAL, P.VALOR_PROCESSO_ADICIONAL,\n"
            // An item without suspension rows has its real total: a missing sum counts 0.
            "       (COALESCE(I.PREV_RETENCAO_PRINCIPAL, 0) - (COALESCE(I.PREV_RETENCAO_SUBCONTRATADO, 0)\n"
            "         + COALESCE(P.VALOR_PROCESSO_PRINCIPAL, 0)))\n"
            "       + (COALESCE(I.PREV_RETENCAO_ADICIONAL, 0) - COALESCE(P.VALOR_PROCESSO_ADICIONAL, 0)) VALOR_TOTAL\n"
            "  FROM KAVRO_FIS.REINF_SERVICOS_TOMADOS S\n"
            "  JOIN KAVRO_MAT.ITEM_ENTRADA I ON I.SEQUENCIAL_ITEM_ENTRADA = S.SEQUENCIAL_ITEM_ENTRADA\n"
            "  JOIN KAVRO_MAT.NOTA_ENTRADA N ON N.SEQUENCIAL_NOTA_ENTRADA = I.SEQUENCIAL_NOTA_ENTRADA\n"
            "  JOIN KAVRO_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = N.CODIGO_FORNECEDOR\n"
            "  JOIN KAVRO_FIS.EMPRESA EM ON EM.CODIGO_EMPRESA = N.CODIGO_EMPRESA\n"
            "  LEFT JOIN KAVRO_MAT.CATEGORIA_NOTA_ENTRADA C ON C.CODIGO_CATEGORIA = N.CODIGO_CATEGORIA\n"
            "  LEFT JOIN KAVRO_MAT.MATERIAL M ON M.CODIGO_MATERIAL = I.CODIGO_MATERIAL\n"
            "  LEFT JOIN KAVRO_FIS.REINF_EVENTO E ON E.ID_REINF_EVENTO = S.ID_REINF_EVENTO\n"
            "  LEFT JOIN (SELECT IP.SEQUENCIAL_ITEM_ENTRADA,\n"
            "                    SUM(CASE WHEN IP.TIPO = 'P' THEN IP.VALOR END) VALOR_PROCESSO_PRINCIPAL,\n"
            "                    SUM(CASE WHEN IP.TIPO = 'A' THEN IP.VALOR END) VALOR_PROCESSO_ADICIONAL\n"
            "               FROM KAVRO_MAT.ITEM_ENTRADA_PROCESSO IP GROUP BY IP.SEQUENCIAL_ITEM_ENTRADA) P\n"
            "         ON P.SEQUENCIAL_ITEM_ENTRADA = I.SEQUENCIAL_ITEM_ENTRADA\n"
            " WHERE S.ID_REINF_APURACAO = :id_reinf_apuracao\n"
            " ORDER BY N.CODIGO_EMPRESA, F.RAZAO_SOCIAL, N.NUMERO_NOTA"));
    // This query gets no update object and no insert or post handlers, because its rows come from
    // the entry notes and are only shown here.
    qryServicosTomados.BeforeOpen = apuracao;
    // The rows arrive grouped by company, and every open builds the groups afresh, so they have to
    // be expanded again each time.
    qryServicosTomados.AfterOpen = [this](db::Dataset&) { grdServicosTomados->expandAll(); };

    // R-2050
    const QString suspensa2050 = QStringLiteral("       (SELECT SUM(P.%1) FROM KAVRO_FIS.REINF_2050_PROCESSO P\n"
                                                "          JOIN KAVRO_FIS.REINF_2050_COMERCIALIZACAO C ON "
                                                "C.ID_REINF_2050_COMERCIALIZACAO = P.ID_REINF_2050_COMERCIALIZACAO\n"
                                                "         WHERE C.ID_REINF_2050 = R.ID_REINF_2050) %1");
    // QString::arg replaces every occurrence of the same marker, so one argument fills both the
    // summed column and its alias. The totals are subqueries and not joins, which keeps one line
    // per R-2050 row: two sales of 100 and 250 give a single line with 350. NUMERO_INSCRICAO is
    // the number of the row's company, reduced to digits, and is null when the company is not
    // found, since that join is a left one.
    qry2050.SQL().setText(
        QStringLiteral("SELECT R.ID_REINF_2050, R.ID_REINF_APURACAO, R.ID_REINF_EVENTO, R.TIPO_INSCRICAO,\n"
                       "       CASE R.TIPO_INSCRICAO WHEN 1 THEN 'CNPJ' ELSE 'Outros' END TIPO_INSCRICAO_DESC,\n"
                       "       SUBSTR(KAVRO.SO_NUMERO(EM.CGC), 1, 50) NUMERO_INSCRICAO,\n"
                       "       R.VALOR_CONTRIBUICAO, R.VALOR_CONTRIBUICAO_GILRAT, R.VALOR_CONTRIBUICAO_SENAR,\n"
                       "       (SELECT SUM(C.VALOR_RECEITA_BRUTA) FROM KAVRO_FIS.REINF_2050_COMERCIALIZACAO C\n"
                       "         WHERE C.ID_REINF_2050 = R.ID_REINF_2050) VALOR_RECEITA_BRUTA,\n")
        + suspensa2050.arg(QStringLiteral("VALOR_CONTRIB_SUSPENSA")) + QStringLiteral(",\n")
        + suspensa2050.arg(QStringLiteral("VALOR_CONTRIB_SUSPENSA_GILRAT")) + QStringLiteral(",\n")
        + suspensa2050.arg(QStringLiteral("VALOR_CONTRIB_SUSPENSA_SENAR")) + QStringLiteral(",\n       ")
        + colunasSituacaoCodigo()
        + QStringLiteral(", A.CODIGO_EMPRESA CODIGO_EMPRESA_APURACAO,\n"
                         "       R.CODIGO_EMPRESA, EM.RAZAO_SOCIAL\n"
                         "  FROM KAVRO_FIS.REINF_2050 R\n"
                         "  JOIN KAVRO_FIS.REINF_APURACAO A ON A.ID_REINF_APURACAO = R.ID_REINF_APURACAO\n"
                         "  LEFT JOIN KAVRO_FIS.EMPRESA EM ON EM.CODIGO_EMPRESA = R.CODIGO_EMPRESA\n")
        + juntaEvento(QStringLiteral("R"), QStringLiteral("R9000"), true)
        + QStringLiteral(" WHERE R.ID_REINF_APURACAO = :id_reinf_apuracao\n ORDER BY R.ID_REINF_2050"));
    // The gross revenue and the suspended amounts are absent because they are sums over the sales
    // and process tables, where the entry dialog's data lives; the three contributions are columns
    // of the row itself.
    upd2050.InsertSQL().setText(QStringLiteral(
        "INSERT INTO KAVRO_FIS.REINF_2050 (ID_REINF_2050, ID_REINF_APURACAO, ID_REINF_EVENTO, TIPO_INSCRICAO,\n"
        "  VALOR_CONTRIBUICAO, VALOR_CONTRIBUICAO_GILRAT, VALOR_CONTRIBUICAO_SENAR, CODIGO_EMPRESA)\n"
        "VALUES (:ID_REINF_2050, :ID_REINF_APURACAO, :ID_REINF_EVENTO, :TIPO_INSCRICAO, :VALOR_CONTRIBUICAO,\n"
        "  :VALOR_CONTRIBUICAO_GILRAT, :VALOR_CONTRIBUICAO_SENAR, :CODIGO_EMPRESA)"));
    upd2050.ModifySQL().setText(QStringLiteral(
        "UPDATE KAVRO_FIS.REINF_2050 SET ID_REINF_2050 = :ID_REINF_2050, ID_REINF_APURACAO = :ID_REINF_APURACAO,\n"
        "  ID_REINF_EVENTO = :ID_REINF_EVENTO, TIPO_INSCRICAO = :TIPO_INSCRICAO, NUMERO_INSCRICAO = "
        ":NUMERO_INSCRICAO,\n"
        "  VALOR_CONTRIBUICAO = :VALOR_CONTRIBUICAO, VALOR_CONTRIBUICAO_GILRAT = :VALOR_CONTRIBUICAO_GILRAT,\n"
        "  VALOR_CONTRIBUICAO_SENAR = :VALOR_CONTRIBUICAO_SENAR, CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
        "WHERE ID_REINF_2050 = :OLD_ID_REINF_2050"));
    upd2050.DeleteSQL().setText(
        QStringLiteral("DELETE FROM KAVRO_FIS.REINF_2050 WHERE ID_REINF_2050 = :OLD_ID_REINF_2050"));
    qry2050.setCachedUpdates(true);
    qry2050.setUpdateObject(&upd2050);
    qry2050.BeforeOpen = apuracao;
    // The zeros are needed because qry2050BeforePost refuses null contributions, while zero is a
    // valid amount. Type 1 is the one the SELECT labels CNPJ.
    qry2050.AfterInsert = [this](db::Dataset& ds) {
        preparaNovo(ds, "ID_REINF_2050", "kavro_fis.sq_reinf_2050", *MainTable);
        ds.FieldByName(QStringLiteral("TIPO_INSCRICAO")).setValue(1);
        for (const Exigencia& e : contribuicoes)
            ds.FieldByName(QLatin1String(e.campo)).setValue(0.0);
    };
    // Throws on a missing field, so the row never gets to AfterPost and nothing is applied.
    qry2050.BeforePost = [this](db::Dataset& ds) { qry2050BeforePost(ds); };
    qry2050.AfterPost = aplica;
    qry2050.AfterDelete = aplica;
    // The button rules also run after an open without rows: no scroll tells them then.
    qry2050.AfterOpen = [this](db::Dataset& ds) {
        // Repeated at each open along with the button rules, so it does not depend on fields kept
        // from an earlier open.
        ds.FieldByName(QStringLiteral("NUMERO_INSCRICAO")).setEditMask(cnpjMascara);
        qry2050AfterScroll(ds);
    };
    qry2050.AfterScroll = [this](db::Dataset& ds) { qry2050AfterScroll(ds); };

    // R-2055
    const QString suspensa2055 = QStringLiteral("SUM(P.%1) %1");
    // Processes are summed per acquisition before they are joined. An acquisition of 1000 with
    // processes of 30 and 20 thus counts once, as 1000 and 50; joined directly it would count
    // 2000. Acquisitions are then grouped by indicators and contributions, so a row whose
    // acquisitions differ in those columns shows one line per combination. MIN over the names
    // keeps the subquery to one value when several entities share a number. Contributions of 120,
    // 10 and 20 give a VALOR_FUNRURAL of 150; missing parts count as 0.
    qry2055.SQL().setText(
        QString::fromUtf8(
            "SELECT R.ID_REINF_2055, R.ID_REINF_APURACAO, R.ID_REINF_EVENTO, R.TIPO_INSCRICAO,\n"
            "       KAVRO.SO_NUMERO(EM.CGC) CNPJ_ESTABELECIMENTO, R.NUMERO_INSCRICAO,\n"
            "       (SELECT MIN(EN.NOME) FROM KAVRO_VEN.ENTIDADE EN\n"
            "         WHERE KAVRO.SO_NUMERO(EN.CPF_CNPJ) = R.NUMERO_INSCRICAO) NOME,\n"
            "       CASE WHEN Q.INDOPCCP = 'S' THEN 'Sim' ELSE 'Não' END INCIDENCIA_FOLHA, Q.IND_AQUISICAO,\n"
            "       Q.VALOR_CONTRIBUICAO, Q.VALOR_CONTRIBUICAO_GILRAT, Q.VALOR_CONTRIBUICAO_SENAR,\n"
            "       COALESCE(Q.VALOR_CONTRIBUICAO, 0) + COALESCE(Q.VALOR_CONTRIBUICAO_GILRAT, 0)\n"
            "         + COALESCE(Q.VALOR_CONTRIBUICAO_SENAR, 0) VALOR_FUNRURAL,\n"
            "       Q.VALOR_RECEITA_BRUTA, COALESCE(Q.VALOR_CONTRIB_SUSPENSA, 0) VALOR_CONTRIB_SUSPENSA,\n"
            "       COALESCE(Q.VALOR_CONTRIB_SUSPENSA_GILRAT, 0) VALOR_CONTRIB_SUSPENSA_GILRAT,\n"
            "       COALESCE(Q.VALOR_CONTRIB_SUSPENSA_SENAR, 0) VALOR_CONTRIB_SUSPENSA_SENAR,\n"
            "       ")
        + colunasSituacaoCodigo()
        + QString::fromUtf8(", A.CODIGO_EMPRESA CODIGO_EMPRESA_APURACAO,\n"
                            "       R.CODIGO_EMPRESA, EM.RAZAO_SOCIAL\n"
                            "  FROM KAVRO_FIS.REINF_2055 R\n"
                            "  JOIN KAVRO_FIS.REINF_APURACAO A ON A.ID_REINF_APURACAO = R.ID_REINF_APURACAO\n"
                            "  LEFT JOIN KAVRO_FIS.EMPRESA EM ON EM.CODIGO_EMPRESA = R.CODIGO_EMPRESA\n"
                            "  LEFT JOIN (SELECT Q.ID_REINF_2055, Q.INDOPCCP, Q.IND_AQUISICAO, Q.VALOR_CONTRIBUICAO,\n"
                            "                    Q.VALOR_CONTRIBUICAO_GILRAT, Q.VALOR_CONTRIBUICAO_SENAR,\n"
                            "                    SUM(Q.VALOR_RECEITA_BRUTA) VALOR_RECEITA_BRUTA, ")
        + suspensa2055.arg(QStringLiteral("VALOR_CONTRIB_SUSPENSA")) + QStringLiteral(", ")
        + suspensa2055.arg(QStringLiteral("VALOR_CONTRIB_SUSPENSA_GILRAT")) + QStringLiteral(", ")
        + suspensa2055.arg(QStringLiteral("VALOR_CONTRIB_SUSPENSA_SENAR"))
        + QStringLiteral(
            "\n               FROM KAVRO_FIS.REINF_2055_AQUISICAO Q\n"
            "               LEFT JOIN (SELECT PP.ID_REINF_2055_AQUISICAO, SUM(PP.VALOR_CONTRIB_SUSPENSA) "
            "VALOR_CONTRIB_SUSPENSA,\n"
            "                                 SUM(PP.VALOR_CONTRIB_SUSPENSA_GILRAT) VALOR_CONTRIB_SUSPENSA_GILRAT,\n"
            "                                 SUM(PP.VALOR_CONTRIB_SUSPENSA_SENAR) VALOR_CONTRIB_SUSPENSA_SENAR\n"
            "                            FROM KAVRO_FIS.REINF_2055_PROCESSO PP GROUP BY PP.ID_REINF_2055_AQUISICAO) P\n"
            "                      ON P.ID_REINF_2055_AQUISICAO = Q.ID_REINF_2055_AQUISICAO\n"
            "              GROUP BY Q.ID_REINF_2055, Q.INDOPCCP, Q.IND_AQUISICAO, Q.VALOR_CONTRIBUICAO,\n"
            "                       Q.VALOR_CONTRIBUICAO_GILRAT, Q.VALOR_CONTRIBUICAO_SENAR) Q\n"
            "         ON Q.ID_REINF_2055 = R.ID_REINF_2055\n")
        + juntaEvento(QStringLiteral("R"), QStringLiteral("R9000"), true)
        + QStringLiteral(" WHERE R.ID_REINF_APURACAO = :id_reinf_apuracao\n"
                         " ORDER BY R.CODIGO_EMPRESA, NOME, R.ID_REINF_2055"));
    // The contributions shown in the grid are not stored here: the SELECT reads them from
    // REINF_2055_AQUISICAO.
    upd2055.InsertSQL().setText(QStringLiteral(
        "INSERT INTO KAVRO_FIS.REINF_2055 (ID_REINF_2055, ID_REINF_APURACAO, ID_REINF_EVENTO, TIPO_INSCRICAO,\n"
        "  NUMERO_INSCRICAO, CODIGO_EMPRESA)\n"
        "VALUES (:ID_REINF_2055, :ID_REINF_APURACAO, :ID_REINF_EVENTO, :TIPO_INSCRICAO, :NUMERO_INSCRICAO,\n"
        "  :CODIGO_EMPRESA)"));
    // Unlike the R-1050 and R-2050 updates, this one leaves the key column alone.
    upd2055.ModifySQL().setText(QStringLiteral(
        "UPDATE KAVRO_FIS.REINF_2055 SET ID_REINF_APURACAO = :ID_REINF_APURACAO, ID_REINF_EVENTO = :ID_REINF_EVENTO,\n"
        "  TIPO_INSCRICAO = :TIPO_INSCRICAO, NUMERO_INSCRICAO = :NUMERO_INSCRICAO, CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
        "WHERE ID_REINF_2055 = :OLD_ID_REINF_2055"));
    upd2055.DeleteSQL().setText(
        QStringLiteral("DELETE FROM KAVRO_FIS.REINF_2055 WHERE ID_REINF_2055 = :OLD_ID_REINF_2055"));
    qry2055.setCachedUpdates(true);
    qry2055.setUpdateObject(&upd2055);
    qry2055.BeforeOpen = apuracao;
    qry2055.AfterInsert = [this](db::Dataset& ds) {
        preparaNovo(ds, "ID_REINF_2055", "kavro_fis.sq_reinf_2055", *MainTable);
        ds.FieldByName(QStringLiteral("TIPO_INSCRICAO")).setValue(1);
        for (const Exigencia& e : contribuicoes)
            ds.FieldByName(QLatin1String(e.campo)).setValue(0.0);
    };
    qry2055.BeforePost = [this](db::Dataset& ds) { qry2055BeforePost(ds); };
    // Not the plain apply: an event row that was never sent has to be removed before the changed
    // row is written.
    qry2055.AfterPost = [this](db::Dataset& ds) { qry2055AfterPost(ds); };
    // Clears the dependent tables first, while the row itself still exists; AfterDelete then
    // applies the deletion of the row.
    qry2055.BeforeDelete = [this](db::Dataset& ds) { qry2055BeforeDelete(ds); };
    qry2055.AfterDelete = aplica;

    // R-2060
    const QString somaAtividade = QStringLiteral("       (SELECT SUM(%1) FROM KAVRO_FIS.REINF_2060_ATIVIDADE AV%2\n"
                                                 "         WHERE AV.ID_REINF_2060 = R.ID_REINF_2060%3) %4");
    // The four markers of the template are the summed expression, an extra join, an extra filter
    // and the alias; the arguments are substituted in one pass, so inserted text is not scanned
    // for markers again. Each total has its own subquery because a common join would multiply
    // rows: two processes and three adjustments of one activity would make six. Adjustments of
    // type 0 go to AJUSTE_REDUCAO and type 1 to AJUSTE_ACRESCIMO, so 50 of type 0 and 20 of type 1
    // appear as 50 and 20, not netted.
    qry2060.SQL().setText(
        QStringLiteral("SELECT R.ID_REINF_2060, R.ID_REINF_APURACAO, R.TIPO_INSCRICAO,\n"
                       "       CASE R.TIPO_INSCRICAO WHEN 1 THEN 'CNPJ' WHEN 4 THEN 'CNO' END TIPO_INSCRICAO_DESC,\n"
                       "       KAVRO.SO_NUMERO(EM.CGC) NUMERO_INSCRICAO,\n")
        + somaAtividade.arg(QStringLiteral("AV.VALOR_RECEITA_ATIVIDADE"), QString(), QString(),
                            QStringLiteral("VALOR_RECEITA_ATIVIDADE"))
        + QStringLiteral(",\n")
        + somaAtividade.arg(QStringLiteral("AV.VALOR_CONTRIB_RECEITA_BRUTA"), QString(), QString(),
                            QStringLiteral("VALOR_CONTRIB_RECEITA_BRUTA"))
        + QStringLiteral(",\n")
        + somaAtividade.arg(QStringLiteral("P.VALOR_CONTRIBUICAO_SUSPENSA"),
                            QStringLiteral("\n          JOIN KAVRO_FIS.REINF_2060_PROCESSO P ON "
                                           "P.ID_REINF_2060_ATIVIDADE = AV.ID_REINF_2060_ATIVIDADE"),
                            QString(), QStringLiteral("VALOR_CPRB_PROCESSO"))
        + QStringLiteral(",\n")
        + somaAtividade.arg(QStringLiteral("J.VALOR_AJUSTE"),
                            QStringLiteral("\n          JOIN KAVRO_FIS.REINF_2060_AJUSTE J ON "
                                           "J.ID_REINF_2060_ATIVIDADE = AV.ID_REINF_2060_ATIVIDADE"),
                            QStringLiteral(" AND J.TIPO_AJUSTE = 0"), QStringLiteral("AJUSTE_REDUCAO"))
        + QStringLiteral(",\n")
        + somaAtividade.arg(QStringLiteral("J.VALOR_AJUSTE"),
                            QStringLiteral("\n          JOIN KAVRO_FIS.REINF_2060_AJUSTE J ON "
                                           "J.ID_REINF_2060_ATIVIDADE = AV.ID_REINF_2060_ATIVIDADE"),
                            QStringLiteral(" AND J.TIPO_AJUSTE = 1"), QStringLiteral("AJUSTE_ACRESCIMO"))
        + QStringLiteral(",\n       ") + colunasSituacaoCodigo()
        + QStringLiteral(", R.ID_REINF_EVENTO,\n"
                         "       A.CODIGO_EMPRESA CODIGO_EMPRESA_APURACAO, R.CODIGO_EMPRESA, EM.RAZAO_SOCIAL\n"
                         "  FROM KAVRO_FIS.REINF_2060 R\n"
                         "  JOIN KAVRO_FIS.REINF_APURACAO A ON A.ID_REINF_APURACAO = R.ID_REINF_APURACAO\n"
                         "  LEFT JOIN KAVRO_FIS.EMPRESA EM ON EM.CODIGO_EMPRESA = R.CODIGO_EMPRESA\n")
        + juntaEvento(QStringLiteral("R"), QStringLiteral("R9000"))
        + QStringLiteral(" WHERE R.ID_REINF_APURACAO = :id_reinf_apuracao\n ORDER BY R.ID_REINF_2060"));
    // No amount is written: the totals of this grid are all sums over the activities and their
    // processes and adjustments.
    upd2060.InsertSQL().setText(QStringLiteral(
        "INSERT INTO KAVRO_FIS.REINF_2060 (ID_REINF_2060, ID_REINF_APURACAO, ID_REINF_EVENTO, TIPO_INSCRICAO,\n"
        "  CODIGO_EMPRESA)\n"
        "VALUES (:ID_REINF_2060, :ID_REINF_APURACAO, :ID_REINF_EVENTO, :TIPO_INSCRICAO, :CODIGO_EMPRESA)"));
    upd2060.ModifySQL().setText(QStringLiteral(
        "UPDATE KAVRO_FIS.REINF_2060 SET ID_REINF_APURACAO = :ID_REINF_APURACAO, ID_REINF_EVENTO = :ID_REINF_EVENTO,\n"
        "  TIPO_INSCRICAO = :TIPO_INSCRICAO, CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
        "WHERE ID_REINF_2060 = :OLD_ID_REINF_2060"));
    upd2060.DeleteSQL().setText(
        QStringLiteral("DELETE FROM KAVRO_FIS.REINF_2060 WHERE ID_REINF_2060 = :OLD_ID_REINF_2060"));
    qry2060.setCachedUpdates(true);
    qry2060.setUpdateObject(&upd2060);
    qry2060.BeforeOpen = apuracao;
    // There are no contributions to preset here; the only other value a new row needs at once is
    // the inscription type, which qry2060BeforePost demands.
    qry2060.AfterInsert = [this](db::Dataset& ds) {
        preparaNovo(ds, "ID_REINF_2060", "kavro_fis.sq_reinf_2060", *MainTable);
        ds.FieldByName(QStringLiteral("TIPO_INSCRICAO")).setValue(1);
    };
    qry2060.BeforePost = [this](db::Dataset& ds) { qry2060BeforePost(ds); };
    qry2060.AfterPost = aplica;
    qry2060.AfterDelete = aplica;
    // As for R-2050, the button rules run here too, so an apportionment without rows does not
    // leave the buttons as the previous one set them.
    qry2060.AfterOpen = [this](db::Dataset& ds) {
        ds.FieldByName(QStringLiteral("NUMERO_INSCRICAO")).setEditMask(cnpjMascara);
        qry2060AfterScroll(ds);
    };
    qry2060.AfterScroll = [this](db::Dataset& ds) { qry2060AfterScroll(ds); };
}

// Builds the widgets for the queries defined before and binds the buttons. The pages, and the
// buttons used here without being created, must already exist. The field names given to the
// columns are the aliases of the SELECT statements, so renaming an alias means changing it here as
// well.
void TF_ApuracaoReinfDetalhes::montaGradesApuracao()
{
    const QString dinheiro = QStringLiteral(",0.00");
    const QString taxa = QStringLiteral("0.00 %");
    // The part after the semicolon is for negative amounts and puts the minus before the currency
    // sign.
    const QString reais = QStringLiteral("R$,0.00;-R$,0.00");

    // R-1050: edited in place, from an insert or an edit until the post.
    grdEntidade1050 = criaGrade(grpbxEntidade1050, "grdEntidade1050", dsr1050);
    // Both members point to the same widget, so it must be deleted only once and a setting made
    // through one is seen through the other.
    grdEntidade1050TV = grdEntidade1050;
    // Starts locked; the BeforeInsert and BeforeEdit handlers unlock it and AfterPost locks it
    // again.
    grdEntidade1050->setEditing(false);
    // The field holds the number and the list supplies the text, so a stored 3 reads as the
    // investment club entry. The numbers go into the database, and 1 must stay in the list since
    // it is the preset.
    coluna(grdEntidade1050, QStringLiteral("CLASSIFICACAO"), "Classificação", 260)
        .setKind(ui::GridColumnKind::LookupCombo)
        .setLookupItems({{1, QString::fromUtf8("1 - Fundo de Investimento")},
                         {2, QString::fromUtf8("2 - Fundo de Investimento Imobiliário")},
                         {3, QString::fromUtf8("3 - Clube de Investimento")},
                         {4, QString::fromUtf8("4 - Sociedade em conta de participação")}});
    coluna(grdEntidade1050, QStringLiteral("CNPJ"), "CNPJ", 140);
    coluna(grdEntidade1050, QStringLiteral("DATA_INICIO_VIGENCIA"), "Início Validade", 100)
        .setKind(ui::GridColumnKind::Date);
    coluna(grdEntidade1050, QStringLiteral("DATA_FIM_VIGENCIA"), "Fim Validade", 100).setKind(ui::GridColumnKind::Date);
    // The situation comes from the joined event, not from REINF_1050, so a typed value could not
    // be stored. It stays read-only even while the rest of the row is being edited.
    coluna(grdEntidade1050, QStringLiteral("SITUACAO_RFB_DESC"), "Situação", 110).setReadOnly(true);
    // The change button of the linked entities.
    btnRetificar1050->setText(QStringLiteral("Alterar"));
    ligaAcao(btnAdicionar1050, [this] { B_Inclui1050Click(); });
    ligaAcao(btnRetificar1050, [this] { B_Modifica1050Click(); });
    ligaAcao(btnRemover1050, [this] { B_Exclui1050Click(); });

    // R-2010: read only, grouped by company, every group open.
    grdServicosTomados = criaGrade(tbServicosTomados, "grdServicosTomados", dsServicosTomados);
    grdServicosTomados->setEditing(false);
    // The returned index is what ties a column to its band, so the bands are created before the
    // columns. The order of these calls sets the order of the indexes.
    const int evento = grdServicosTomados->addBand(QStringLiteral("Evento Reinf"));
    const int prestador = grdServicosTomados->addBand(QStringLiteral("Prestador"));
    const int nota = grdServicosTomados->addBand(QStringLiteral("Nota Fiscal"));
    const int item = grdServicosTomados->addBand(QStringLiteral("Item"));
    const int principal = grdServicosTomados->addBand(QString::fromUtf8("Retenção Principal"));
    const int procPrincipal = grdServicosTomados->addBand(QStringLiteral("Processo Principal"));
    const int adicional = grdServicosTomados->addBand(QString::fromUtf8("Retenção Adicional"));
    const int procAdicional = grdServicosTomados->addBand(QStringLiteral("Processo Adicional"));
    // Serves only as the group heading, so the column itself is hidden. The query pads the company
    // code to two digits: company 3 reads as 03, a hyphen and the name.
    coluna(grdServicosTomados, QStringLiteral("EMPRESA"), "Empresa", 200).setGroupIndex(0).setVisible(false);
    coluna(grdServicosTomados, QStringLiteral("SIT_EVENTO"), "Sit. Evento", 105, evento);
    coluna(grdServicosTomados, QStringLiteral("CGC"), "CNPJ", 130, prestador);
    coluna(grdServicosTomados, QStringLiteral("RAZAO_SOCIAL"), "Razão Social", 200, prestador);
    coluna(grdServicosTomados, QStringLiteral("PREVIDENCIA_SOBRE_RECEITA_BRU"), "CPRB", 50, prestador)
        .setKind(ui::GridColumnKind::CheckBox);
    coluna(grdServicosTomados, QStringLiteral("ESPECIE"), "Espécie", 60, nota);
    coluna(grdServicosTomados, QStringLiteral("SERIE"), "Série", 50, nota);
    coluna(grdServicosTomados, QStringLiteral("NUMERO_NOTA"), "Número", 70, nota);
    coluna(grdServicosTomados, QStringLiteral("DATA_EMISSAO"), "Emissão", 85, nota).setKind(ui::GridColumnKind::Date);
    coluna(grdServicosTomados, QStringLiteral("DATA_ENTRADA"), "Entrada", 85, nota).setKind(ui::GridColumnKind::Date);
    coluna(grdServicosTomados, QStringLiteral("CATEGORIA"), "Categoria", 120, nota);
    coluna(grdServicosTomados, QStringLiteral("VALOR_TOTAL_NOTA"), "Total Nota", 90, nota).setDisplayFormat(dinheiro);
    coluna(grdServicosTomados, QStringLiteral("CODIGO_MATERIAL"), "Código", 60, item);
    coluna(grdServicosTomados, QStringLiteral("MATERIAL"), "Material", 180, item);
    coluna(grdServicosTomados, QStringLiteral("VALOR_TOTAL_ITEM"), "Total Item", 90, item).setDisplayFormat(dinheiro);
    coluna(grdServicosTomados, QStringLiteral("PREV_BASE_CALCULO"), "Base", 90, principal).setDisplayFormat(dinheiro);
    coluna(grdServicosTomados, QStringLiteral("PREV_ALIQUOTA"), "Alíquota", 70, principal).setDisplayFormat(taxa);
    coluna(grdServicosTomados, QStringLiteral("PREV_RETENCAO_PRINCIPAL"), "Retenção", 90, principal)
        .setDisplayFormat(dinheiro);
    coluna(grdServicosTomados, QStringLiteral("PREV_RETENCAO_SUBCONTRATADO"), "Subcontratado", 90, principal)
        .setDisplayFormat(dinheiro);
    // The sum of the item's process rows of type P. The query totals them per item before joining,
    // so an item with three process rows still takes one line. It is empty for an item without
    // such rows.
    coluna(grdServicosTomados, QStringLiteral("VALOR_PROCESSO_PRINCIPAL"), "Valor", 90, procPrincipal)
        .setDisplayFormat(dinheiro);
    coluna(grdServicosTomados, QStringLiteral("PREV_BASE_15_ANOS"), "Base 15 Anos", 90, adicional)
        .setDisplayFormat(dinheiro);
    coluna(grdServicosTomados, QStringLiteral("PREV_ALIQUOTA_15_ANOS"), "Alíq. 15 Anos", 70, adicional)
        .setDisplayFormat(taxa);
    coluna(grdServicosTomados, QStringLiteral("PREV_BASE_20_ANOS"), "Base 20 Anos", 90, adicional)
        .setDisplayFormat(dinheiro);
    coluna(grdServicosTomados, QStringLiteral("PREV_ALIQUOTA_20_ANOS"), "Alíq. 20 Anos", 70, adicional)
        .setDisplayFormat(taxa);
    coluna(grdServicosTomados, QStringLiteral("PREV_BASE_25_ANOS"), "Base 25 Anos", 90, adicional)
        .setDisplayFormat(dinheiro);
    coluna(grdServicosTomados, QStringLiteral("PREV_ALIQUOTA_25_ANOS"), "Alíq. 25 Anos", 70, adicional)
        .setDisplayFormat(taxa);
    coluna(grdServicosTomados, QStringLiteral("PREV_RETENCAO_ADICIONAL"), "Retenção", 90, adicional)
        .setDisplayFormat(dinheiro);
    // The counterpart for process rows of type A, from the same grouped subquery.
    coluna(grdServicosTomados, QStringLiteral("VALOR_PROCESSO_ADICIONAL"), "Valor", 90, procAdicional)
        .setDisplayFormat(dinheiro);
    // What is left to withhold: principal less subcontracted less suspended principal, plus
    // additional less suspended additional. With 1100, 200, 300, 400 and 100 that is (1100 - 500)
    // + (400 - 100) = 900. The query treats each missing part as 0, because one null would make
    // the whole sum null.
    coluna(grdServicosTomados, QStringLiteral("VALOR_TOTAL"), "Total", 100).setDisplayFormat(dinheiro);

    // R-2050: changed only through its dialogs.
    QWidget* faixa2050 = faixaBotoes(tbProducaoRural, "pnlR2050Acoes");
    // Only the change and remove buttons are made here; btnAdicionar2050 is bound below without
    // being created in this method.
    btnAlterar2050 = botao(faixa2050, "btnAlterar2050", "Alterar");
    btnRemover2050 = botao(faixa2050, "btnRemover2050", "Remover");
    grdR2050 = criaGrade(tbProducaoRural, "grdR2050", dsr2050);
    grdR2050->setEditing(false);
    const int suspensas2050 = grdR2050->addBand(QString::fromUtf8("Contribuições Suspensas por Processos"));
    coluna(grdR2050, QStringLiteral("SIT_EVENTO"), "Sit. Evento", 105);
    coluna(grdR2050, QStringLiteral("RAZAO_SOCIAL"), "Empresa", 220);
    coluna(grdR2050, QStringLiteral("NUMERO_INSCRICAO"), "Num. Inscrição", 130);
    // A band of -1 leaves a column outside the bands. The suspended amounts repeat the titles of
    // the GILRAT and SENAR contributions, and only their band tells the user which is which.
    for (const auto& [campo, titulo, banda] :
         {std::tuple{"VALOR_RECEITA_BRUTA", "Total Receita Bruta", -1},
          std::tuple{"VALOR_CONTRIBUICAO", "Contrib. Previdenciária", -1},
          std::tuple{"VALOR_CONTRIBUICAO_GILRAT", "Contrib. GILRAT", -1},
          std::tuple{"VALOR_CONTRIBUICAO_SENAR", "Contrib. SENAR", -1},
          std::tuple{"VALOR_CONTRIB_SUSPENSA", "Total Contrib.", suspensas2050},
          std::tuple{"VALOR_CONTRIB_SUSPENSA_GILRAT", "Contrib. GILRAT", suspensas2050},
          std::tuple{"VALOR_CONTRIB_SUSPENSA_SENAR", "Contrib. SENAR", suspensas2050}})
        coluna(grdR2050, QLatin1String(campo), titulo, 110, banda).setDisplayFormat(reais);
    ligaAcao(btnAdicionar2050, [this] { btnAdicionar2050Click(); });
    ligaAcao(btnAlterar2050, [this] { btnAlterar2050Click(); });
    ligaAcao(btnRemover2050, [this] { btnRemover2050Click(); });

    // R-2055: read only, from the package.
    QWidget* faixa2055 = faixaBotoes(tbAquisicaoProducaoRural, "pnlR2055Acoes");
    btnAdicionar2055 = botao(faixa2055, "btnAdicionar2055", "Adicionar");
    btnAlterar2055 = botao(faixa2055, "btnAlterar2055", "Alterar");
    btnRemover2055 = botao(faixa2055, "btnRemover2055", "Remover");
    for (QPushButton* b : {btnAdicionar2055, btnAlterar2055, btnRemover2055}) {
        b->setVisible(false);
        b->setEnabled(false);
    }
    grd2055 = criaGrade(tbAquisicaoProducaoRural, "grd2055", dsr2055);
    grd2055->setEditing(false);
    // The footer has to be visible for the column sums set below to appear.
    grd2055->setFooterVisible(true);
    const int suspensas2055 = grd2055->addBand(QString::fromUtf8("Contribuições Suspensas por Processos"));
    coluna(grd2055, QStringLiteral("SIT_EVENTO"), "Sit. Evento", 105);
    coluna(grd2055, QStringLiteral("CODIGO_EMPRESA"), "Emp.", 45);
    coluna(grd2055, QStringLiteral("NUMERO_INSCRICAO"), "CPF/CNPJ", 120);
    coluna(grd2055, QStringLiteral("NOME"), "Razão Social", 200);
    coluna(grd2055, QStringLiteral("INCIDENCIA_FOLHA"), "Incidência Folha", 90);
    coluna(grd2055, QStringLiteral("IND_AQUISICAO"), "Indicativo Aquisição", 110);
    // Each amount also gets a footer sum. It uses the same format as the cells, so the total can
    // be compared with them directly.
    for (const auto& [campo, titulo, banda] :
         {std::tuple{"VALOR_RECEITA_BRUTA", "Total Receita Bruta", -1},
          std::tuple{"VALOR_CONTRIBUICAO", "Contrib. Previdencia", -1},
          std::tuple{"VALOR_CONTRIBUICAO_GILRAT", "Contrib. GILRAT", -1},
          std::tuple{"VALOR_CONTRIBUICAO_SENAR", "Contrib. SENAR", -1}, std::tuple{"VALOR_FUNRURAL", "Funrural", -1},
          std::tuple{"VALOR_CONTRIB_SUSPENSA", "Total Contrib.", suspensas2055},
          std::tuple{"VALOR_CONTRIB_SUSPENSA_GILRAT", "Contrib. GILRAT", suspensas2055},
          std::tuple{"VALOR_CONTRIB_SUSPENSA_SENAR", "Contrib. SENAR", suspensas2055}})
        coluna(grd2055, QLatin1String(campo), titulo, 105, banda)
            .setDisplayFormat(dinheiro)
            .setFooterSummary(ui::GridSummaryKind::Sum, dinheiro);
    ligaAcao(btnAdicionar2055, [this] { btnAdicionar2055Click(); });
    ligaAcao(btnAlterar2055, [this] { btnAlterar2055Click(); });
    ligaAcao(btnRemover2055, [this] { btnRemover2055Click(); });

    // R-2060: changed only through its dialogs.
    QWidget* faixa2060 = faixaBotoes(tbCPRB, "pnlR2060Acoes");
    btnAlterar2060 = botao(faixa2060, "btnAlterar2060", "Alterar");
    btnRemover2060 = botao(faixa2060, "btnRemover2060", "Remover");
    // Despite its general name, this is the grid of R-2060; its column names start with cxGrid1
    // accordingly.
    cxGrid1 = criaGrade(tbCPRB, "cxGrid1", dsr2060);
    cxGrid1->setEditing(false);
    cxGrid1->setFooterVisible(true);
    coluna(cxGrid1, QStringLiteral("SIT_EVENTO"), "Sit. Evento", 105);
    coluna(cxGrid1, QStringLiteral("RAZAO_SOCIAL"), "Empresa", 220);
    coluna(cxGrid1, QStringLiteral("VALOR_CONTRIB_RECEITA_BRUTA"), "Valor da CPRB", 110)
        .setDisplayFormat(dinheiro)
        .setFooterSummary(ui::GridSummaryKind::Sum, dinheiro);
    coluna(cxGrid1, QStringLiteral("NUMERO_INSCRICAO"), "Número Inscrição", 130);
    // All four are totals over the activities of the row, and the footer adds them up again over
    // the rows shown.
    for (const auto& [campo, titulo] : {std::pair{"VALOR_RECEITA_ATIVIDADE", "Valor Receita da Atividade"},
                                        std::pair{"VALOR_CPRB_PROCESSO", "Total CPRB Suspensa"},
                                        std::pair{"AJUSTE_REDUCAO", "Total Ajuste de Redução"},
                                        std::pair{"AJUSTE_ACRESCIMO", "Total Ajuste de Acréscimo"}})
        coluna(cxGrid1, QLatin1String(campo), titulo, 130)
            .setDisplayFormat(dinheiro)
            .setFooterSummary(ui::GridSummaryKind::Sum, dinheiro);
    ligaAcao(btnAdicionar2060, [this] { btnAdicionar2060Click(); });
    ligaAcao(btnAlterar2060, [this] { btnAlterar2060Click(); });
    ligaAcao(btnRemover2060, [this] { btnRemover2060Click(); });
}

// ---------------------------------------------------------------- R-1050

void TF_ApuracaoReinfDetalhes::B_Inclui1050Click()
{
    // The apportionment is stored first because the new row takes its key from MainTable. The same
    // first step opens the change and remove handlers.
    postaEReedita();
    if (!qry1050.Active())
        qry1050.Open();
    // A row still being edited is posted before a new one is started. If its check fails, the
    // exception ends the click here and the user stays on that row.
    if (qry1050.State() == db::DataSetState::Edit)
        qry1050.Post();
    // A row already being inserted is kept: a second click returns to it instead of adding another
    // empty one. After the post above the state is neither of the two, so the append goes ahead.
    if (qry1050.State() != db::DataSetState::Edit && qry1050.State() != db::DataSetState::Insert)
        qry1050.Append();
    grdEntidade1050->setFocus();
}

void TF_ApuracaoReinfDetalhes::B_Modifica1050Click()
{
    postaEReedita();
    if (!qry1050.Active())
        qry1050.Open();
    // An unfinished new row is posted first, with its checks, and is then taken up again as an
    // ordinary edit by the next step.
    if (qry1050.State() == db::DataSetState::Insert)
        qry1050.Post();
    // An empty grid has nothing to change, so only the focus moves. Otherwise Edit runs the
    // BeforeEdit handler, which may refuse a row that awaits the authority.
    if (!qry1050.IsEmpty() && qry1050.State() != db::DataSetState::Edit)
        qry1050.Edit();
    grdEntidade1050->setFocus();
}

void TF_ApuracaoReinfDetalhes::B_Exclui1050Click()
{
    postaEReedita();
    if (!qry1050.Active())
        qry1050.Open();
    // The exclusion works on stored rows, so pending input goes in first. An incomplete new row is
    // therefore stopped by the post checks and has to be completed or cancelled before anything
    // can be removed.
    if (qry1050.State() == db::DataSetState::Edit || qry1050.State() == db::DataSetState::Insert)
        qry1050.Post();
    if (qry1050.IsEmpty())
        return;
    // Checked before the question, so the user is not asked to confirm something that will be
    // refused.
    recusaSeAguardaReceita(qry1050);
    // The second condition is evaluated only after a Yes, so decideAlteracaoGrade is not consulted
    // when the user declines.
    if (context().dialogs().messageBox(QString::fromUtf8("Deseja excuir Registro Gerado?"),
                                       QStringLiteral("Excluir R1050"), ui::MessageIcon::Question,
                                       ui::MessageButtons::YesNo)
            != ui::DialogResult::Yes
        || !decideAlteracaoGrade(qry1050))
        return;
    // Reopens the grid when the method is left from here on, including the early return after a
    // refused exclusion and an exception from the engine. The grid must be reread because the row
    // is deleted by a direct statement and not through qry1050.
    const ReabreAoFim reabreAoFim(*this, qry1050);
    // Kept as a Variant because a row may have no event, in which case it is null.
    const core::Variant evento = qry1050.FieldByName(QStringLiteral("ID_REINF_EVENTO")).Value();
    // Only an event in situation A has to be withdrawn at the authority before the local row goes;
    // in other situations the row is deleted straight away.
    if (qry1050.FieldByName(QStringLiteral("SITUACAO_RFB")).AsString() == QLatin1String("A")) {
        const std::int64_t id = qry1050.FieldByName(QStringLiteral("ID_REINF_EVENTO")).AsLargeInt();
        // The engine's return says nothing of the outcome, which is read back from the database
        // just below. An exception skips both that check and the deletion, so the row is kept.
        excluiNoMotor(QStringLiteral("ExcluirEntidadeLigada"), [&] { FReinf->ExcluirEntidadeLigada(id); });
        // Refused or unanswered: the authority keeps the event, so the row keeps its data.
        if (!exclusaoAceita(banco(), id))
            return;
    }
    // Reached either without an event in situation A or after its exclusion was accepted. The key
    // is read from the query, which still stands on the same row since nothing here has moved it.
    excluirRegistroR1050(qry1050.FieldByName(QStringLiteral("ID_REINF_1050")).AsLargeInt(), evento);
}

void TF_ApuracaoReinfDetalhes::qry1050BeforePost(db::Dataset& DataSet)
{
    // AfterInsert presets the classification, so on a new row the CNPJ is normally the first gap
    // reported.
    exige(context().dialogs(), DataSet,
          {{"CLASSIFICACAO", "Não foi informada a Classificação"},
           {"CNPJ", "Não foi informado o CNPJ"},
           {"DATA_INICIO_VIGENCIA", "Não foi informado o Início da Vigência"}},
          "Entidades Ligadas");
}

void TF_ApuracaoReinfDetalhes::qry1050AfterScroll(db::Dataset& DataSet)
{
    // The read-only view keeps them off whatever the state.
    const bool aberta = situacao() == QLatin1String("AB") && !somenteLeitura();
    // Adding depends on the apportionment alone, not on the current row, so it also works in an
    // empty grid.
    btnAdicionar1050->setEnabled(aberta);
    // Guards the field access that follows: without an open query or a row, an empty situation is
    // passed to the rules.
    const bool vazia = !DataSet.Active() || DataSet.IsEmpty();
    const RegrasLinha linha =
        regrasLinha(situacao(), somenteLeitura(), vazia,
                    vazia ? QString() : DataSet.FieldByName(QStringLiteral("SITUACAO_RFB")).AsString(),
                    aguardaReceita(DataSet));
    // For R-1050 both buttons follow one flag, so a row that may be changed may also be removed.
    for (QPushButton* b : {btnRetificar1050, btnRemover1050})
        b->setEnabled(linha.alterarTabela);
}

void TF_ApuracaoReinfDetalhes::recusaSeAguardaReceita(db::Dataset& DataSet)
{
    // The gate in front of changes and removals: it returns quietly for a free row and otherwise
    // explains and throws. Callers place it before their first side effect, so a refused action
    // leaves the data as it was.
    if (!aguardaReceita(DataSet))
        return;
    context().dialogs().messageBox(textoAguardandoReceita(), legendaAguardandoReceita(), ui::MessageIcon::Warning,
                                   ui::MessageButtons::OK);
    // In a Before handler this cancels the dataset operation; in a button handler it ends the
    // click.
    throw core::Abort();
}

void TF_ApuracaoReinfDetalhes::excluirRegistroR1050(std::int64_t pId, const core::Variant& pIdEvento)
{
    // These methods differ only in the record kind, which tells excluirRegistroReinf what to
    // delete. They run on the main record's database through banco() and do not touch the grid, so
    // the caller has to reopen it. They ask the authority nothing either: an authorized event must
    // have been excluded before.
    excluirRegistroReinf(banco(), RegistroReinf::R1050, pId, pIdEvento);
}

void TF_ApuracaoReinfDetalhes::excluirRegistroR4010(std::int64_t pId, const core::Variant& pIdEvento)
{
    excluirRegistroReinf(banco(), RegistroReinf::R4010, pId, pIdEvento);
}

void TF_ApuracaoReinfDetalhes::excluirRegistroR4020(std::int64_t pId, const core::Variant& pIdEvento)
{
    excluirRegistroReinf(banco(), RegistroReinf::R4020, pId, pIdEvento);
}

void TF_ApuracaoReinfDetalhes::excluirRegistroR4040(std::int64_t pId, const core::Variant& pIdEvento)
{
    excluirRegistroReinf(banco(), RegistroReinf::R4040, pId, pIdEvento);
}

void TF_ApuracaoReinfDetalhes::excluirRegistroR4080(std::int64_t pId, const core::Variant& pIdEvento)
{
    excluirRegistroReinf(banco(), RegistroReinf::R4080, pId, pIdEvento);
}

// ---------------------------------------------------------------- R-2050, R-2055, R-2060

void TF_ApuracaoReinfDetalhes::acaoEstabelecimento(const CriaDialogoEvento& cria, db::Query& consulta,
                                                   bool postaInserindo,
                                                   const std::function<void(forms::TF_DetailGrid5&)>& operacao)
{
    // A dialog that adds or changes rows needs the apportionment stored, so a new one is posted
    // and taken back into Edit. A mere edit is left pending here, unlike in postaEReedita, since
    // the record already exists and has its key. Removal passes false.
    if (postaInserindo && MainTable && MainTable->State() == db::DataSetState::Insert) {
        MainTable->Post();
        MainTable->Edit();
    }
    // The grid is reopened whatever the dialog did, also after an error.
    const ReabreAoFim reabreAoFim(*this, consulta);
    // Without a creator no dialog is shown, but the guard above still reopens the grid.
    if (!cria)
        return;
    // The company of the apportionment is passed to the dialog; 0 stands in when there is no main
    // record.
    const double empresa = MainTable ? MainTable->FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat() : 0;
    // R-2050 rows may always be changed through the dialog.
    forms::FormPtr<forms::TF_DetailGrid5> dialogo = cria(*this, true, empresa);
    // The dialog was declared after the guard, so it is destroyed first, and the grid is reread
    // once the dialog is gone. Swapping the two declarations would reopen the query while the
    // dialog still uses it.
    if (dialogo)
        operacao(*dialogo);
}

void TF_ApuracaoReinfDetalhes::btnAdicionar2050Click()
{
    // The four buttons of this kind, for adding and changing in R-2050 and R-2060, store a new
    // apportionment first, as the `true` asks.
    acaoEstabelecimento(CriaDialogoR2050, qry2050, true, [this](forms::TF_DetailGrid5& d) { d.NovoRegistro(qry2050); });
}

void TF_ApuracaoReinfDetalhes::btnAlterar2050Click()
{
    // Refused before acaoEstabelecimento, so neither the apportionment is posted nor a dialog
    // built for a row that is waiting.
    recusaSeAguardaReceita(qry2050);
    acaoEstabelecimento(CriaDialogoR2050, qry2050, true,
                        [this](forms::TF_DetailGrid5& d) { d.AlteraRegistro(qry2050); });
}

void TF_ApuracaoReinfDetalhes::btnRemover2050Click()
{
    // An empty grid asks nothing, as R-2060's.
    if (qry2050.Active() && qry2050.IsEmpty())
        return;
    recusaSeAguardaReceita(qry2050);
    // Removing concerns a row that is already stored, so a pending new apportionment is not posted
    // for its sake.
    acaoEstabelecimento(CriaDialogoR2050, qry2050, false,
                        [this](forms::TF_DetailGrid5& d) { d.ExcluiRegistro(qry2050, true, 0); });
}

void TF_ApuracaoReinfDetalhes::btnAdicionar2060Click()
{
    acaoEstabelecimento(CriaDialogoR2060, qry2060, true, [this](forms::TF_DetailGrid5& d) { d.NovoRegistro(qry2060); });
}

void TF_ApuracaoReinfDetalhes::btnAlterar2060Click()
{
    recusaSeAguardaReceita(qry2060);
    acaoEstabelecimento(CriaDialogoR2060, qry2060, true,
                        [this](forms::TF_DetailGrid5& d) { d.AlteraRegistro(qry2060); });
}

void TF_ApuracaoReinfDetalhes::btnRemover2060Click()
{
    // Without an open query and a row there is nothing to remove, and the check below reads the
    // current row.
    if (!qry2060.Active() || qry2060.IsEmpty())
        return;
    recusaSeAguardaReceita(qry2060);
    acaoEstabelecimento(CriaDialogoR2060, qry2060, false,
                        [this](forms::TF_DetailGrid5& d) { d.ExcluiRegistro(qry2060, true, 0); });
}

void TF_ApuracaoReinfDetalhes::btnAdicionar2055Click()
{
    if (MainTable && MainTable->State() == db::DataSetState::Insert) {
        MainTable->Post();
        MainTable->Edit();
    }
}

void TF_ApuracaoReinfDetalhes::btnAlterar2055Click() { btnAdicionar2055Click(); }

void TF_ApuracaoReinfDetalhes::btnRemover2055Click() {}

void TF_ApuracaoReinfDetalhes::qry2050BeforePost(db::Dataset& DataSet)
{
    // The contributions come first, so on a new row, where they are preset to zero, the company is
    // usually what is reported as missing.
    exige(context().dialogs(), DataSet,
          {contribuicoes[0],
           contribuicoes[1],
           contribuicoes[2],
           {"CODIGO_EMPRESA", "Não foi informada a empresa que comercializou a produção!"}},
          "Comercialização da Produção");
}

void TF_ApuracaoReinfDetalhes::qry2055BeforePost(db::Dataset& DataSet)
{
    exige(context().dialogs(), DataSet,
          {contribuicoes[0],
           contribuicoes[1],
           contribuicoes[2],
           {"CODIGO_EMPRESA", "Não foi informada a empresa da Aquisição de Produção Rural!"}},
          "Aquisição de Produção Rural");
}

void TF_ApuracaoReinfDetalhes::qry2060BeforePost(db::Dataset& DataSet)
{
    // The type is preset to 1 on insert and is refused only if it was cleared afterwards.
    exige(context().dialogs(), DataSet,
          {{"TIPO_INSCRICAO", "Não foi informado tipo de inscrição do estabelecimento"},
           {"CODIGO_EMPRESA", "Não foi informada a empresa que auferiu a receita bruta!"}},
          "CPRB");
}

void TF_ApuracaoReinfDetalhes::qry2055AfterPost(db::Dataset& DataSet)
{
    // The unsent event row the stored row names goes first; the row is written in any case.
    std::exception_ptr falha;
    // The deletion runs before the cached row is applied, so the subquery still reads the event
    // the stored row named, even if the edited row already names another. For a row just inserted
    // the subquery finds nothing and no event is deleted. The other conditions spare events of
    // another kind, situation or apportionment.
    try {
        db::Query q(&banco());
        q.SQL().setText(QStringLiteral(
            "DELETE FROM KAVRO_FIS.REINF_EVENTO\n"
            " WHERE TIPO_EVENTO = 'R2055' AND SITUACAO_RFB = 'NE' AND ID_REINF_APURACAO = :id_reinf_apuracao\n"
            "   AND ID_REINF_EVENTO = (SELECT R.ID_REINF_EVENTO FROM KAVRO_FIS.REINF_2055 R\n"
            "                           WHERE R.ID_REINF_2055 = :id_reinf_2055)"));
        q.ParamByName(QStringLiteral("id_reinf_apuracao"))
            .setValue(DataSet.FieldByName(QStringLiteral("ID_REINF_APURACAO")).Value());
        q.ParamByName(QStringLiteral("id_reinf_2055"))
            .setValue(DataSet.FieldByName(QStringLiteral("ID_REINF_2055")).Value());
        q.ExecSQL();
    } catch (...) {
        // Kept instead of thrown, so that a failed cleanup does not stop the user's row from being
        // written.
        falha = std::current_exception();
    }
    // Must stay after the deletion: once applied, the stored row could name a different event and
    // the old one would no longer be found through it.
    aplicaGrade(DataSet);
    // The kept error surfaces only now, after the row was applied. If aplicaGrade itself throws,
    // that exception goes out instead and this one is dropped.
    if (falha)
        std::rethrow_exception(falha);
}

void TF_ApuracaoReinfDetalhes::qry2055BeforeDelete(db::Dataset& DataSet)
{
    // Read once before the loop, since both statements use the same key.
    const core::Variant id = DataSet.FieldByName(QStringLiteral("ID_REINF_2055")).Value();
    try {
        // The order matters: the process rows are found through their acquisitions, so deleting
        // the acquisitions first would leave nothing to find them by.
        for (const char* sql :
             {"DELETE FROM KAVRO_FIS.REINF_2055_PROCESSO WHERE ID_REINF_2055_AQUISICAO IN\n"
              "  (SELECT A.ID_REINF_2055_AQUISICAO FROM KAVRO_FIS.REINF_2055_AQUISICAO A WHERE A.ID_REINF_2055 = :id)",
              "DELETE FROM KAVRO_FIS.REINF_2055_AQUISICAO WHERE ID_REINF_2055 = :id"}) {
            db::Query q(context().session(), QStringLiteral("data_base"));
            q.SQL().setText(QLatin1String(sql));
            q.ParamByName(QStringLiteral("id")).setValue(id);
            q.ExecSQL();
        }
    } catch (const std::exception& e) {
        // The database's own text is appended for the user, and Abort then replaces the original
        // exception. Since this runs in BeforeDelete, the R-2055 row itself is not deleted.
        context().dialogs().messageBox(
            QString::fromUtf8("Não foi possivel excluir Aquisição de Produção Rural.\rSegue abaixo o erro retornado.\r")
                + QString::fromUtf8(e.what()),
            QStringLiteral("Excluir R2055"), ui::MessageIcon::Error, ui::MessageButtons::OK);
        throw core::Abort();
    }
}

void TF_ApuracaoReinfDetalhes::regrasBotoesEstabelecimento(db::Dataset& DataSet, QPushButton* retificar,
                                                           QPushButton* alterar, QPushButton* remover)
{
    // The read-only view keeps them off whatever the row.
    const bool vazia = DataSet.IsEmpty();
    // The decision combines the apportionment's situation, the read-only view, whether there is a
    // row, that row's situation and whether it awaits the authority. The situation is read only
    // when a row exists.
    const RegrasLinha linha =
        regrasLinha(situacao(), somenteLeitura(), vazia,
                    vazia ? QString() : DataSet.FieldByName(QStringLiteral("SITUACAO_RFB")).AsString(),
                    aguardaReceita(DataSet));
    // The callers pass the button that excludes at the authority here, so it follows the rectify
    // flag and not the change flag.
    retificar->setEnabled(linha.retificar);
    alterar->setEnabled(linha.alterar);
    // Removing locally is allowed exactly when changing is, so both share one flag.
    remover->setEnabled(linha.alterar);
}

void TF_ApuracaoReinfDetalhes::qry2050AfterScroll(db::Dataset& DataSet)
{
    // Runs at each scroll and once after each open, and changes only button states, so repeated
    // calls do no harm. The buttons must exist by then, which montaGradesApuracao sees to for the
    // change and remove ones.
    regrasBotoesEstabelecimento(DataSet, btnExcluir2050Receita, btnAlterar2050, btnRemover2050);
}

void TF_ApuracaoReinfDetalhes::qry2060AfterScroll(db::Dataset& DataSet)
{
    regrasBotoesEstabelecimento(DataSet, btnExcluir2060Receita, btnAlterar2060, btnRemover2060);
}

} // namespace reinf
