#pragma once
// The family actions of the detail form without its widgets: compute a family again, clear it,
// have the authority exclude one authorized event. Each family is one descriptor (its engine
// calls and its texts); the sequences of questions, transactions and engine calls are written
// once here, over what the form gives them.
#include <cstdint>

#include <QString>

namespace db {
class Database;
class Dataset;
} // namespace db

namespace reinf {

class TReinfApuracao;

enum class FamiliaReinf { R2010, R2055, R4010, R4020, R2050, R2060 };

struct DescritorFamilia {
    FamiliaReinf familia{};
    const char* nome = ""; ///< "R-2055"
    /// The engine's exclusion of one event (null for R-2010, which excludes the whole family).
    void (TReinfApuracao::*exclusao)(std::int64_t) = nullptr;
    /// The engine's generation (null where the closing generates the family).
    void (TReinfApuracao::*geracao)() = nullptr;
    const char* nomeExclusao = "";
    const char* nomeGeracao = "";
    // "Apurar"
    QString perguntaApurar, tituloApurar, tituloApurarAutorizado, erroApurar;
    // "Excluir"
    QString perguntaExcluir, tituloExcluir, tituloExcluirAutorizado;
    // "Retificar Evento"
    QString perguntaRetificar, tituloRetificar, erroRetificar, tituloErroRetificar;
};

const DescritorFamilia& descritorFamilia(FamiliaReinf familia);

/// Asked before apportioning when the selected row is authorized.
QString textoW1();
/// Asked before clearing when the selected row is authorized.
QString textoW2();

/// What the family actions need of the form.
class AmbienteFamilia {
public:
    virtual ~AmbienteFamilia() = default;
    /// The Yes/No question with the question icon: true for Yes.
    virtual bool pergunta(const QString& texto, const QString& titulo) = 0;
    /// The message box with the error icon.
    virtual void erro(const QString& texto, const QString& titulo) = 0;
    /// `SITUACAO` of the apportionment row.
    virtual QString situacao() = 0;
    /// Posts the apportionment row when it is being edited or inserted.
    virtual void postaApuracao() = 0;
    /// Before the action replaces the grid's rows: a change the grid holds (pending or typed) is
    /// stored or dropped as the user answers. False when the user keeps it: the action ends.
    virtual bool decideAlteracaoGrade(db::Dataset& grade) = 0;
    /// Puts the row in edit with the user and the server time of this apportionment.
    virtual void registraApuracao() = 0;
    virtual bool possuiFechamentoAutorizado() = 0;
    virtual void excluiEvento(const DescritorFamilia& familia, std::int64_t idEvento) = 0;
    /// An action over several rows: the exclusions excluiEvento prepares wait for excluiPendentes,
    /// which sends each pending one once; cancelaAdiamento ends the wait without sending.
    virtual void adiaExclusoes() = 0;
    virtual void excluiPendentes() = 0;
    virtual void cancelaAdiamento() = 0;
    /// R-2010's exclusion of the whole family at the authority.
    virtual void excluiServicosTomados() = 0;
    virtual void geraFamilia(const DescritorFamilia& familia) = 0;
    /// The database of the apportionment row (its transactions).
    virtual db::Database& banco() = 0;
};

/// `situacao_rfb` of the current row ("" when the grid is closed or empty).
QString situacaoLinha(db::Dataset& grade);

/// The family "Apurar" of R-2055, R-4010 and R-4020 from the question on: false when it ended
/// before the generation (refused, not AB, or an error already shown).
bool apurarFamilia(const DescritorFamilia& familia, db::Dataset& grade, AmbienteFamilia& ambiente);
/// R-2010's "Apurar" from the question on. The generation's error reaches the caller.
void apurarServicosTomados(db::Dataset& grade, AmbienteFamilia& ambiente);
/// The family "Excluir" of R-2055, R-4010 and R-4020 from the question on.
void excluirFamilia(const DescritorFamilia& familia, db::Dataset& grade, AmbienteFamilia& ambiente);
/// "Retificar Evento" of R-2050 and R-2060 up to the exclusion's commit.
void retificarEvento(const DescritorFamilia& familia, db::Dataset& grade, AmbienteFamilia& ambiente);

} // namespace reinf
