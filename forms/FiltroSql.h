#pragma once
// The text work of the criteria filter, without widgets: the condition lines built from the
// criteria rows, with every value bound as a parameter and every column checked against the
// list's own fields.
#include <stdexcept>
#include <vector>

#include <QString>
#include <QStringList>

#include "platform/core/Variant.h"
#include "platform/db/Field.h"

namespace db {
class Dataset;
class MemDataset;
class Query;
class UpdateSQL;
} // namespace db

namespace forms {

/// One criterion row as the user left it (texts untrimmed).
struct Criterio {
    QString conector; ///< "E" or "OU"; ignored on the first row
    QString campo;
    QString operador; ///< "IGUAL", "ENTRE", "DENTRO", "NULO", ...
    QString valor1;
    QString valor2; ///< the upper bound of "ENTRE"
};

/// One value of the condition, bound to its parameter.
struct ValorFiltro {
    QString parametro;
    db::FieldType tipo; ///< String, Date or Float; Unknown binds the text as typed
    core::Variant valor;
};

/// The condition of a set of criteria.
struct CondicaoFiltro {
    /// "/* Clausula WHERE */", "WHERE " and one line per criterion; empty without criteria.
    QStringList linhas;
    std::vector<ValorFiltro> valores;
};

/// A criterion the list cannot take: a column that is not one of its fields, an unknown
/// operator or connector.
class CriterioInvalido : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
/// A value its column cannot take; the text names the column by its caption.
class ValorInvalido : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
/// A value for a date column that does not read as dd/mm/yyyy.
class DataInvalida : public ValorInvalido {
public:
    using ValorInvalido::ValorInvalido;
};
/// A value for a number column that does not read as a number.
class NumeroInvalido : public ValorInvalido {
public:
    using ValorInvalido::ValorInvalido;
};

/// Shapes a criteria table: the text columns CONECTOR (2), CAMPO (30), OPERADOR (15), VALOR1 (40)
/// and VALOR2 (40), cached updates through `atualizacao`, whose statements are comments only, so
/// rows can be added and changed in the cache and are never written anywhere.
void defineTabelaCriterios(db::MemDataset& tabela, db::UpdateSQL& atualizacao);

/// The operators in the order the operator list shows them.
QStringList operadoresFiltro();

/// Builds the condition over the open `lista`. Parameters are named `prefixo` followed by
/// 1, 2, ... Throws CriterioInvalido or a ValorInvalido; nothing is built then.
CondicaoFiltro montaCondicao(const std::vector<Criterio>& criterios, db::Dataset& lista, const QString& prefixo);

/// A parameter prefix none of the `usados` names begins with (no regard to case).
QString prefixoLivre(const QStringList& usados);

/// Binds `valores` to the parameters of `query` of the same names.
void ligaValores(db::Query& query, const std::vector<ValorFiltro>& valores);

} // namespace forms
