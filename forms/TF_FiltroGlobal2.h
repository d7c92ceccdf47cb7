#pragma once
// The criteria filter dialog: the user restricts a list by rows of connector, column, operator
// and values, and the list's query is rewritten with the resulting condition, every value bound
// as a parameter. The new statement is tried on a scratch query first, so a wrong criterion
// never leaves the list broken.
#include <vector>

#include <QStringList>

#include "forms/FiltroSql.h"
#include "forms/TF_Global_Form5.h"
#include "platform/db/DataSource.h"
#include "platform/db/MemDataset.h"
#include "platform/db/Query.h"
#include "platform/db/UpdateSQL.h"

class QLabel;
class QToolButton;

namespace shell {
class LibraryContext;
}
namespace ui {
class DbComboBox;
class DbCtrlGrid;
class DbEdit;
class DbNavigator;
} // namespace ui

namespace forms {

class TF_FiltroGlobal2 : public TF_Global_Form5 {
    Q_OBJECT
public:
    explicit TF_FiltroGlobal2(shell::LibraryContext& context, QWidget* parent = nullptr);
    ~TF_FiltroGlobal2() override;

    /// Runs the dialog modally; when the user confirms a valid filter, rewrites and reopens
    /// `lista` (its own parameter values kept) and sets OK. Cancel leaves it untouched.
    void Filtro(db::Query& lista);
    /// Tries `query` with the statement made empty ("1 = 0"): whether the database takes it.
    bool TestaFiltro(db::Query& query);

    /// The last run was confirmed and applied.
    bool OK = false;

    // --- handlers
    virtual void B_OK1Click();
    virtual void B_Cancela1Click();
    void Q_CriterioAfterInsert(db::Dataset& DataSet);
    void DBEdit1Click();
    void DBEdit2Click();
    void DBComboBox2Change();

    // --- components
    /// Comment statements only: rows can be added and changed in the cache, never written.
    db::UpdateSQL Upd_Criterio;
    /// The criteria, in memory only: CONECTOR, CAMPO, OPERADOR, VALOR1, VALOR2.
    db::MemDataset Q_Criterio;
    db::DataSource DS_Criterio;
    /// Scratch query the new statement is tried on.
    db::Query QryTeste;
    QToolButton* B_OK = nullptr;
    QToolButton* B_Cancela = nullptr;
    QLabel* Label_Criterio = nullptr;
    QLabel* Label_Campo = nullptr;
    QLabel* Label_Operador = nullptr;
    QLabel* Label_Valor = nullptr;
    ui::DbCtrlGrid* DBCtrlGrid1 = nullptr;
    ui::DbComboBox* DBComboBox3 = nullptr; ///< connector
    ui::DbComboBox* DBComboBox1 = nullptr; ///< column
    ui::DbComboBox* DBComboBox2 = nullptr; ///< operator
    ui::DbEdit* DBEdit1 = nullptr;
    ui::DbEdit* DBEdit2 = nullptr;
    ui::DbNavigator* DBNavigator1 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct ParametroGuardado {
        QString nome;
        db::FieldType tipo;
    };
    QString operadorAtual();
    /// The criteria rows as they stand.
    std::vector<Criterio> criterios();
    void aplica(db::Query& lista, const QStringList& linhas, const QStringList& ordem, const QStringList& usados);
    void restauraParametros(db::Query& query, const QStringList& nomes);

    shell::LibraryContext& m_context;
    /// The list's first column, for new criteria.
    QString CampoDefault;
    /// The list's parameter values while the dialog runs, in the list's order.
    std::vector<core::Variant> ParametersValues;
    std::vector<ParametroGuardado> m_parametros;
    /// What the try and the rewrite bind: the condition's values, and whether there is one.
    std::vector<ValorFiltro> m_valores;
    bool m_temCondicao = false;
    /// The list while the dialog runs: OK checks the values against its columns.
    db::Query* m_lista = nullptr;
};

} // namespace forms
