#pragma once
// The establishment company of the R-2050 and R-2060 dialogs: its editor, lookup and check
// against the apportionment company's CNPJ root, and the lock that keeps a refused company
// from being stored however the save is reached.
#include <functional>

#include <QString>

#include "forms/TF_PesquisaBase.h"
#include "platform/core/Variant.h"
#include "platform/db/Dataset.h"
#include "platform/ui/DbEdit.h"

class QLabel;
class QWidget;

namespace ui {
class Dialogs;
} // namespace ui
namespace db {
class Database;
class DataSource;
} // namespace db

namespace reinf {

/// A code editor: the keys take only what the code's column holds; what still is no whole number
/// (a sign alone) stays out of the field, for the check to tell.
class EditCodigo : public ui::DbEdit {
public:
    using DbEdit::DbEdit;

protected:
    void writeText(db::Field& field, const QString& text) const override;
};

/// The condition on companies `E` sharing the CNPJ root (the first 8 digits) of the company bound
/// as `:empresa_apuracao`.
QString condicaoRaizEmpresa();
/// The name of company `codigo` when it shares the root of `empresaApuracao`; Null otherwise.
core::Variant razaoSocialNaRaiz(db::Database& banco, double empresaApuracao, qlonglong codigo);

class EmpresaEstabelecimento {
public:
    /// Binds to `estabelecimento`'s dataset and wraps its before-post until destroyed.
    EmpresaEstabelecimento(db::DataSource& estabelecimento, double codigoEmpresaApuracao);
    ~EmpresaEstabelecimento();
    EmpresaEstabelecimento(const EmpresaEstabelecimento&) = delete;
    EmpresaEstabelecimento& operator=(const EmpresaEstabelecimento&) = delete;

    /// The code editor: a text that is no code stays out of the field, for the check to tell.
    ui::DbEdit* criaEditor(QWidget* parent);
    /// The lookup SELECT over the group's companies, ordered by code, and its bound values.
    QString consultaPesquisa() const;
    forms::ValoresParametros valoresPesquisa() const;
    /// A code chosen in the lookup goes into the row; the check follows.
    void escolhida(const core::Variant& codigo, ui::Dialogs& dialogos);
    /// The exit check: a refusal shows its message, focuses the editor and ends in core::Abort.
    void verifica(ui::Dialogs& dialogos);
    /// Shows the row's company name.
    void mostraNome();

    QLabel* nome = nullptr;

private:
    db::DataSource& m_estabelecimento;
    double m_empresaApuracao;
    ui::DbEdit* m_editor = nullptr;
    bool m_recusada = false;
    db::Dataset::Event m_antesDeGravar;
};

} // namespace reinf
