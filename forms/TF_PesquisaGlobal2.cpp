// The earlier form of the lookup dialog.
#include "forms/TF_PesquisaGlobal2.h"

#include "forms/PesquisaSql.h"

namespace forms {

namespace {
// Builds a lookup dialog from TF_PesquisaGlobal5 by giving its protected constructor other
// options. The search itself is inherited: Open only lays out the statement lines and hands them
// to executaPesquisa, while the flags set here turn off the automatic pick, the hiding of ROWID
// and the button that follows the text.
TF_PesquisaGlobal5::Variante variante2()
{
    TF_PesquisaGlobal5::Variante v;
    v.botaoPesquisa = QStringLiteral("B_Pesquisa");
    v.legendaPesquisa = QStringLiteral("&Pesquisar");
    v.operadores = {QStringLiteral("Contendo"), QStringLiteral("Iniciado"), QStringLiteral("Finalizado"),
                    QStringLiteral("="),        QStringLiteral("<"),        QStringLiteral("<="),
                    QStringLiteral(">"),        QStringLiteral(">="),       QStringLiteral("<>")};
    v.escolheUnico = false;
    v.escondeRowid = false;
    v.buscaSegueTexto = false;
    return v;
}
} // namespace

TF_PesquisaGlobal2::TF_PesquisaGlobal2(shell::LibraryContext& context, QWidget* parent)
    : TF_PesquisaGlobal5(context, variante2(), parent)
{
    // Replaces the object name set by the base constructor.
    setObjectName(QStringLiteral("F_PesquisaGlobal2"));
    // A second pointer to the same button, not a second button.
    B_Pesquisa = B_Localiza;
}

core::Variant TF_PesquisaGlobal2::Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator,
                                       pgStyle Style, ValoresParametros Valores)
{
    // The markers stand after the closing bracket, so condition and order apply to the result of
    // the caller's SELECT.
    const QStringList linhas = {QStringLiteral("SELECT * FROM ("), SQL, QStringLiteral(")"),
                                QLatin1String(marcadorWhere), QLatin1String(marcadorOrderBy)};
    return executaPesquisa(linhas, SQL, ResultField, DefaultField, DefaultOperator, Style, std::move(Valores));
}

} // namespace forms
