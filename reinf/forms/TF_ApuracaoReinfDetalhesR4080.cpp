/*
 * Lays out the entry form for one R-4080 row and looks up its paying source. The editors write
 * straight into the row of Ds_R4080. Company and nature are handled by the shared dialog, while
 * the paying source has its own key, button and exit handlers here, and both the search and a
 * typed code are meant to end in the exit handler. That handler turns the code into the entity's
 * id and name, or refuses it, and reports the outcome to m_entrada under EntradaDirf::Fonte. Only
 * the id is stored with the row, so the code, id and name have to change together.
 */
#include "reinf/forms/TF_ApuracaoReinfDetalhesR4080.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>

#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/ui/DbCurrencyEdit.h"
#include "platform/ui/DbDateEdit.h"
#include "platform/ui/DbEdit.h"
#include "platform/ui/DbMemo.h"
#include "platform/ui/Guard.h"
#include "reinf/forms/EmpresaEstabelecimento.h"
#include "shell/LibraryContext.h"

namespace reinf {

// The first value and the group named in the warning are the same number, 20, and have to stay so.
// Nothing is given for the optional second value.
TF_ApuracaoReinfDetalhesR4080::TF_ApuracaoReinfDetalhesR4080(shell::LibraryContext& context, QWidget* pOwner,
                                                             db::DataSource& Ds_R4080, double pCodigoEmpresa)
    : DialogoDirf(context, pOwner, Ds_R4080, pCodigoEmpresa,
                  {20, std::nullopt,
                   QString::fromUtf8("Atenção! A Natureza informada para este evento não pertente ao Grupo 20 - "
                                     "Rendimentos a Pessoa Jurídica – Retenção no recebimento!")})
{
    setObjectName(QStringLiteral("TF_ApuracaoReinfDetalhesR4080"));
    setWindowTitle(QString::fromUtf8("Detalhes Retenção no Recebimento"));
    auto* grade = new QGridLayout(clientArea());
    const auto rotulo = [&](const char* texto, int linha, int coluna = 0) {
        auto* r = new QLabel(QString::fromUtf8(texto), clientArea());
        grade->addWidget(r, linha, coluna);
        return r;
    };
    // One line of the form for a coded field: label, code editor, search button and the name shown
    // beside it. The three pointers are taken by reference because the call fills in the members
    // themselves; the handlers and Qr_R4080BeforePost later reach the editors through those
    // members. The name spans columns 3 to 5.
    const auto codigo = [&](ui::DbEdit*& editor, QToolButton*& lupa, ui::DbEdit*& nome, const char* texto, int linha,
                            const char* nomeEditor, const char* campo, const char* nomeBotao, const char* nomeMostrado,
                            const char* campoMostrado) {
        rotulo(texto, linha);
        editor = liga(new EditCodigo(clientArea()), nomeEditor, campo);
        lupa = botao(nomeBotao);
        nome = mostrado(nomeMostrado, campoMostrado);
        grade->addWidget(editor, linha, 1);
        grade->addWidget(lupa, linha, 2);
        grade->addWidget(nome, linha, 3, 1, 3);
    };
    codigo(Edit_CodigoEmpresa, SpB_CodigoEmpresa, Edit_RazaoSocial, "Empresa", 0, "Edit_CodigoEmpresa",
           "CODIGO_EMPRESA", "SpB_CodigoEmpresa", "Edit_RazaoSocial", "RAZAO_SOCIAL");
    codigo(Edit_CodigoEntidade, SpB_CodigoEntidade, Edit_NomeEntidade, "Fonte Pagadora", 1, "Edit_CodigoEntidade",
           "CODIGO_ENTIDADE", "SpB_CodigoEntidade", "Edit_NomeEntidade", "NOME");
    codigo(Edit_CodigoNaturezaRendimento, SpB_NaturezaRendimento, Edit_DescricaoNatureza, "Natureza Rendimento", 2,
           "Edit_CodigoNaturezaRendimento", "CODIGO_NATUREZA_RENDIMENTO", "SpB_NaturezaRendimento",
           "Edit_DescricaoNatureza", "DESCRICAO");

    rotulo("Data Recebimento", 3);
    Edt_DataRecebimento = liga(new ui::DbDateEdit(clientArea()), "Edt_DataRecebimento", "DATA_RECEBIMENTO");
    grade->addWidget(Edt_DataRecebimento, 3, 1, 1, 2);
    // The amounts' labels are their buddies: a refused amount is named as the user reads it.
    QLabel* rotuloValor = rotulo("Valor Bruto", 4);
    // The gross value triggers no calculation in this entry: base and tax are typed by the user,
    // unlike the R-4040 base, which follows the net value.
    Edt_ValorBruto = liga(new ui::DbCurrencyEdit(clientArea()), "Edt_ValorBruto", "VALOR_BRUTO");
    rotuloValor->setBuddy(Edt_ValorBruto);
    grade->addWidget(Edt_ValorBruto, 4, 1, 1, 2);
    rotuloValor = rotulo("Valor Base IR", 4, 3);
    Edit_ValorBaseIR = liga(new ui::DbCurrencyEdit(clientArea()), "Edit_ValorBaseIR", "VALOR_BASE_IR");
    rotuloValor->setBuddy(Edit_ValorBaseIR);
    grade->addWidget(Edit_ValorBaseIR, 4, 4);
    rotuloValor = rotulo("Valor IR", 5, 3);
    Edit_ValorIR = liga(new ui::DbCurrencyEdit(clientArea()), "Edit_ValorIR", "VALOR_IR");
    rotuloValor->setBuddy(Edit_ValorIR);
    grade->addWidget(Edit_ValorIR, 5, 4);
    rotulo("Observação", 6);
    Memo_Observacao = liga(new ui::DbMemo(clientArea()), "Memo_Observacao", "OBSERVACAO");
    Memo_Observacao->setMaxLength(200);
    grade->addWidget(Memo_Observacao, 6, 1, 1, 5);
    // Column 5 is reached only by the names and the memo, which therefore take up the extra width.
    grade->setColumnStretch(5, 1);

    // Covers company and nature only, through the shared members set above; the paying source is
    // wired separately just below.
    ligaEmpresaENatureza();
    using F = TF_ApuracaoReinfDetalhesR4080;
    ligaTecla(Edit_CodigoEntidade, [this](QKeyEvent& k) { Edit_CodigoEntidadeKeyDown(k); });
    ui::connectGuarded(SpB_CodigoEntidade, &QToolButton::clicked, this, &F::SpB_CodigoEntidadeClick);
    ui::connectGuarded(Edit_CodigoEntidade, &ui::DbEdit::exited, this, &F::Edit_CodigoEntidadeExit);

    // One button more than in the R-4040 entry, for the paying source.
    marcaEscrita({SpB_CodigoEmpresa, SpB_CodigoEntidade, SpB_NaturezaRendimento});
    Edit_CodigoEmpresa->setFocus();
    resize(640, 330);
}

void TF_ApuracaoReinfDetalhesR4080::Edit_CodigoEntidadeKeyDown(QKeyEvent& Key)
{
    // The key test is shared by the code editors; only the button that belongs to this editor is
    // passed in.
    EntradaDirf::teclaPesquisa(Key, SpB_CodigoEntidade);
}

void TF_ApuracaoReinfDetalhesR4080::SpB_CodigoEntidadeClick()
{
    // The list offers only active entities of type J, the same two conditions the exit handler
    // checks. That handler is handed over as the callback, so a code picked from the list gets its
    // id and name by the same path as a typed one.
    m_entrada.pesquisa(Edit_CodigoEntidade, QStringLiteral("CODIGO_ENTIDADE"),
                       QString::fromUtf8("SELECT E.CODIGO_ENTIDADE \"Código Entidade\", E.NOME \"Razão Social\",\n"
                                         "       E.NOME_FANTASIA \"Nome Fantasia\"\n"
                                         "  FROM KAVRO_VEN.ENTIDADE E\n"
                                         " WHERE E.TIPO_ENTIDADE = 'J' AND E.ATIVA = 1\n"
                                         " ORDER BY E.CODIGO_ENTIDADE"),
                       3, {}, [this] { Edit_CodigoEntidadeExit(); });
}

// Resolves the typed code in this order: empty, unknown, wrong type, inactive, accepted. Id and
// name are written to the row only in the empty and accepted cases.
void TF_ApuracaoReinfDetalhesR4080::Edit_CodigoEntidadeExit()
{
    const QString texto = EntradaDirf::codigo(Edit_CodigoEntidade);
    if (texto.isEmpty()) {
        // An empty code is no error at this point, so the user can move on. Id and name are
        // cleared so that the former source does not stay behind the empty code;
        // Qr_R4080BeforePost is what demands a source when the row is saved.
        m_entrada.aceita(EntradaDirf::Fonte);
        m_entrada.define(QStringLiteral("ID_ENTIDADE_FONTE_PAGADORA"), core::Variant());
        m_entrada.define(QStringLiteral("NOME"), core::Variant());
        return;
    }
    // A code that is not a whole number, such as 12A, is sent as null. In SQL a comparison with
    // null matches no row, so it ends in the same refusal as an unknown code, and numero is never
    // used.
    bool inteiro = false;
    const qlonglong numero = texto.toLongLong(&inteiro);
    db::Query q(&m_entrada.banco());
    q.SQL().setText(QStringLiteral("SELECT E.ID_ENTIDADE, E.NOME, E.TIPO_ENTIDADE, E.ATIVA FROM KAVRO_VEN.ENTIDADE E\n"
                                   " WHERE E.CODIGO_ENTIDADE = :codigo_entidade"));
    q.ParamByName(QStringLiteral("codigo_entidade")).setValue(inteiro ? core::Variant(numero) : core::Variant());
    q.Open();
    // No return follows any of the refusals below: the code counts on recusa leaving the handler,
    // since the next lines read fields of the found entity.
    const auto recusa = [&](const QString& texto) {
        m_entrada.recusa(EntradaDirf::Fonte, texto, QStringLiteral("NOME"), Edit_CodigoEntidade);
    };
    if (q.IsEmpty())
        recusa(QString::fromUtf8("Atenção! Fonte Pagadora ") + texto
               + QString::fromUtf8(" inválida ou não cadastrada."));
    // From here on the messages quote the entity's name, because the code is known to exist.
    const QString nome = QLatin1Char('"') + q.FieldByName(QStringLiteral("NOME")).AsString() + QLatin1Char('"');
    // A typed code has not gone through the search list's filter, so type and active state are
    // tested again.
    if (q.FieldByName(QStringLiteral("TIPO_ENTIDADE")).AsString() != QLatin1String("J"))
        recusa(QString::fromUtf8("Atenção! Fonte Pagadora ") + nome
               + QString::fromUtf8(" não é do tipo Pessoa Jurídica!"));
    if (q.FieldByName(QStringLiteral("ATIVA")).AsInteger() == 0)
        recusa(QString::fromUtf8("Atenção! Fonte Pagadora ") + nome + QString::fromUtf8(" Inativa!"));
    // Reached only after every check has passed. The code is written back as a number, so a typed
    // 007 becomes 7 in the row.
    m_entrada.aceita(EntradaDirf::Fonte);
    m_entrada.define(QStringLiteral("CODIGO_ENTIDADE"), core::Variant(numero));
    m_entrada.define(QStringLiteral("ID_ENTIDADE_FONTE_PAGADORA"),
                     q.FieldByName(QStringLiteral("ID_ENTIDADE")).Value());
    m_entrada.define(QStringLiteral("NOME"), q.FieldByName(QStringLiteral("NOME")).Value());
}

} // namespace reinf
