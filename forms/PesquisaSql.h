#pragma once
// The text work of the lookup dialogs, without widgets: the query markers where the search
// condition and the order go, the search comparison with its bound value, and the title order of
// a statement without markers.
#include <QString>
#include <QStringList>

namespace db {
class SqlStrings;
}

namespace forms {

/// The comment line where the search condition goes.
inline constexpr const char* marcadorWhere = "/* Clausula WHERE */";
/// The comment line where the order clause goes.
inline constexpr const char* marcadorOrderBy = "/* Clausula ORDER BY */";

/// The operators of the search, in the order of the dialogs after the earlier form.
QStringList operadoresPesquisa();

/// A column name in double quotes, its own double quotes doubled, so it stays one name.
QString nomeEntreAspas(const QString& nome);

/// The comparison of a word search and the text bound to its parameter.
struct ComparacaoPesquisa {
    QString comparacao; ///< e.g. "LIKE :PESQUISA_VALOR"
    QString valor; ///< the bound text, with the LIKE wildcards of the operator
};

/// The comparison for one of the operators "Contendo", "Iniciado", "Finalizado", "=", "<", "<=",
/// ">", ">=", "<>": the value, trimmed, is bound as `parametro`; % and _ typed by the user keep
/// their LIKE meaning. Throws core::Error for another operator.
ComparacaoPesquisa comparacaoPesquisa(const QString& operador, const QString& valor, const QString& parametro);

/// A parameter name that the SQL text `sql` does not use yet, built from `base`.
QString parametroLivre(const QString& sql, const QString& base);

/// Replaces the condition between the last WHERE marker and the last ORDER BY marker by `linha`
/// (the marker stays in front of it); the order part stays.
void trocaCondicao(db::SqlStrings& sql, const QString& linha);

/// Replaces everything from the last ORDER BY marker on by the marker and an ascending order by
/// `campo`, quoted. The name is taken by value: the grid column it usually comes from goes with
/// the query the first change of the text closes.
void trocaOrdem(db::SqlStrings& sql, QString campo);

/// The title order of a statement without markers: the first "where" and the first "order by"
/// split it into base, condition and order; the order by `campo` goes ascending, or descending
/// when the statement was ascending by it; an order that is exactly the quoted column is dropped.
QString textoOrdenaGrid(const QString& texto, const QString& campo);

} // namespace forms
