#pragma once
// The earlier form of the lookup dialog: no initial order, the containing search first, no
// automatic pick of a single match, ROWID shown, a search button that does not follow typing.
#include "forms/TF_PesquisaGlobal5.h"

namespace forms {

class TF_PesquisaGlobal2 : public TF_PesquisaGlobal5 {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal2(shell::LibraryContext& context, QWidget* parent = nullptr);

    /// As TF_PesquisaGlobal5::Open, without the initial order.
    core::Variant Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style,
                       ValoresParametros Valores = {});

    /// The search button of this form ("&Pesquisar").
    QToolButton* B_Pesquisa = nullptr;
};

} // namespace forms
