#pragma once
// The apportionment list, the window the host opens: the EFD-Reinf apportionments of one company,
// newest month first. Its MainTable is the apportionment record every later form edits; every post
// of a row writes it to KAVRO_FIS.REINF_APURACAO at once.
#include <functional>

#include "forms/TF_DetailGrid5.h"
#include "forms/TF_EntryGrid5.h"
#include "platform/core/TDateTime.h"
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"

class QLabel;

namespace ui {
class DbLookupCombo;
class GridView;
} // namespace ui

namespace reinf {

class TF_ApuracaoReinf;

/// Creates the detail form of an apportionment, owned by `lista`, to run one record operation on
/// the list's MainTable; the list frees it afterwards.
using FabricaDetalheApuracao =
    std::function<forms::FormPtr<forms::TF_DetailGrid5>(shell::LibraryContext& context, TF_ApuracaoReinf& lista)>;

/// The detail form of the library, TF_ApuracaoReinfDetalhes.
forms::FormPtr<forms::TF_DetailGrid5> CriaApuracaoReinfDetalhes(shell::LibraryContext& context,
                                                                TF_ApuracaoReinf& lista);

class TF_ApuracaoReinf : public forms::TF_EntryGrid5 {
    Q_OBJECT
public:
    /// Becomes the context's F_ApuracaoReinf, the most recently created list.
    explicit TF_ApuracaoReinf(shell::LibraryContext& context, QWidget* parent = nullptr);
    ~TF_ApuracaoReinf() override;

    /// Whether company `empresa` already has an apportionment in the month of `data`.
    bool existeApuracaoNoPeriodo(core::TDateTime data, double empresa);

    // --- handlers bound by name
    void B_LocalizaClick() override;
    virtual void qryEmpresaAfterScroll(db::Dataset& DataSet);
    void B_NovoClick() override;
    void B_AlteraClick() override;
    void B_ExcluiClick() override;
    virtual void grdPrincipalDBTableView1DblClick();
    virtual void MainTableAfterInsert(db::Dataset& DataSet);
    virtual void MainTableBeforePost(db::Dataset& DataSet);
    void MainTableAfterOpen(db::Dataset& DataSet) override;
    void MainTableAfterPost(db::Dataset& DataSet) override;

    /// How the list makes its detail form (CriaApuracaoReinfDetalhes; tests put their own).
    FabricaDetalheApuracao CriaDetalhe = &CriaApuracaoReinfDetalhes;

    // --- components
    db::Query qryEmpresa;
    db::DataSource dsEmpresa;
    db::Query qryDadosIniciais;
    QWidget* pnlEmpresa = nullptr;
    QLabel* lblEmpresa = nullptr;
    ui::DbLookupCombo* cmbEmpresa = nullptr;
    ui::GridView* grdPrincipal = nullptr;

protected:
    void FormShow() override;
    void showEvent(QShowEvent* event) override;

private:
    /// Reads the list again for the current company of qryEmpresa.
    void recarrega();
    void detalhe(const std::function<void(forms::TF_DetailGrid5&)>& operacao);

    bool m_centradoNoHost = false;
};

/// The context's most recent list, or null (none yet, or freed).
TF_ApuracaoReinf* F_ApuracaoReinf(shell::LibraryContext& context);

} // namespace reinf
