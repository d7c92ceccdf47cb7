/*
 * Runs the actions on an event family over a grid: generate it again, clear it, or have one
 * authorized event excluded. A descriptor per family supplies the texts and engine calls, and
 * AmbienteFamilia does the asking, the engine work and the error boxes, so the functions here hold
 * the order of steps and the transactions. An action asks first, then checks, then changes data;
 * generating and clearing end with registraApuracao, which a failure skips. Exclusions over
 * several rows go through LoteExclusoes, prepared one by one and sent together at the end.
 */
#include "reinf/apportionment/FamiliasReinf.h"

#include <array>
#include <set>

#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "platform/db/Dataset.h"
#include "reinf/apportionment/SituacaoRegistroReinf.h"
#include "reinf/apportionment/TReinfApuracao.h"

namespace reinf {

namespace {

QString u(const char* texto) { return QString::fromUtf8(texto); }

// Each error heading ends in a carriage return, so the error's own text appended to it starts on a
// new line.
const QString& textoReabrirApurar()
{
    static const QString t = u("Não foi Possível Reabrir o Reinf na Receita.\rSegue abaixo o erro retornado.\r");
    return t;
}

const QString& textoReabrir()
{
    static const QString t = u("Não foi possivel reabrir o Reinf na Receita.\rSegue abaixo o erro retornado.\r");
    return t;
}

const QString& tituloReabrir()
{
    static const QString t = QStringLiteral("Reabrir Reinf");
    return t;
}

// descritorFamilia finds an entry by its familia field, so the order here is free, but the array
// size must match in both functions. Fields left out keep their empty or null defaults, so a
// family may only go to an action whose texts it fills: R-2050 given to apurarFamilia would ask an
// empty question.
std::array<DescritorFamilia, 6> criaDescritores()
{
    std::array<DescritorFamilia, 6> d{};
    // exclusao stays null and erroApurar empty: apurarServicosTomados excludes through
    // excluiServicosTomados and does not catch the generation's error.
    DescritorFamilia& r2010 = d[0];
    r2010.familia = FamiliaReinf::R2010;
    r2010.nome = "R-2010";
    r2010.geracao = &TReinfApuracao::gerarServicosTomados;
    r2010.nomeExclusao = "excluirServicosTomados";
    r2010.nomeGeracao = "gerarServicosTomados";
    r2010.perguntaApurar = u("Deseja apurar as informações dos Serviços Tomados?");
    r2010.tituloApurar = r2010.tituloApurarAutorizado = u("Apurar Serviços Tomados");

    DescritorFamilia& r2055 = d[1];
    r2055.familia = FamiliaReinf::R2055;
    r2055.nome = "R-2055";
    r2055.exclusao = &TReinfApuracao::excluiraAquisicaoProducaoRural;
    r2055.geracao = &TReinfApuracao::gerarAquisicaoProducaoRural;
    // The name strings repeat the two method pointers above, so a rename has to change both.
    r2055.nomeExclusao = "excluiraAquisicaoProducaoRural";
    r2055.nomeGeracao = "gerarAquisicaoProducaoRural";
    r2055.perguntaApurar = u("Deseja apurar as informações da Produção Rural?");
    r2055.tituloApurar = r2055.tituloApurarAutorizado = u("Apurar Produção Rural");
    r2055.erroApurar = u("Não foi Possível Apurar o Aquisição de Produção Rural.\rSegue abaixo o erro retornado.\r");
    r2055.perguntaExcluir = u("Deseja excluir as informações da Produção Rural?");
    r2055.tituloExcluir = r2055.tituloExcluirAutorizado = u("Apurar Produção Rural");

    DescritorFamilia& r4010 = d[2];
    r4010.familia = FamiliaReinf::R4010;
    r4010.nome = "R-4010";
    r4010.exclusao = &TReinfApuracao::ExcluirPagamentosCreditosPessoaFisica;
    r4010.geracao = &TReinfApuracao::GerarPagamentosCreditosPessoaFisica;
    r4010.nomeExclusao = "ExcluirPagamentosCreditosPessoaFisica";
    r4010.nomeGeracao = "GerarPagamentosCreditosPessoaFisica";
    r4010.perguntaApurar = u("Deseja apurar as informações dos Pagamentos/Créditos a Beneficiário Pessoa Física?");
    r4010.tituloApurar = u("Apurar Pagamentos/Créditos a Beneficiário Pessoa Física");
    r4010.tituloApurarAutorizado = u("Apurar R-4010 Pagamentos/Créditos a Beneficiário Pessoa Física");
    r4010.erroApurar = u("Não foi Possível Apurar o R-4010 Pagamentos/Créditos a Beneficiário Pessoa Física.\r"
                         "Segue abaixo o erro retornado.\r");
    r4010.perguntaExcluir = u("Deseja excluir as informações dos Pagamentos/Créditos a Beneficiário Pessoa Física?");
    r4010.tituloExcluir = r4010.tituloExcluirAutorizado = u("Apurar Pagamentos/Créditos a Beneficiário Pessoa Física");

    DescritorFamilia& r4020 = d[3];
    r4020.familia = FamiliaReinf::R4020;
    r4020.nome = "R-4020";
    r4020.exclusao = &TReinfApuracao::ExcluirPagamentosCreditosPessoaJuridica;
    r4020.geracao = &TReinfApuracao::GerarPagamentosCreditosPessoaJuridica;
    r4020.nomeExclusao = "ExcluirPagamentosCreditosPessoaJuridica";
    r4020.nomeGeracao = "GerarPagamentosCreditosPessoaJuridica";
    r4020.perguntaApurar = u("Deseja apurar as informações dos Pagamentos/Créditos a Beneficiário Pessoa Jurídica?");
    r4020.tituloApurar = u("Apurar Pagamentos/Créditos a Beneficiário Pessoa Jurídica");
    r4020.tituloApurarAutorizado = u("Apurar R-4020 Pagamentos/Créditos a Beneficiário Pessoa Jurídica");
    r4020.erroApurar = u("Não foi Possível Apurar o R-4020 Pagamentos/Créditos a Beneficiário Pessoa Jurídica.\r"
                         "Segue abaixo o erro retornado.\r");
    r4020.perguntaExcluir = u("Deseja excluir as informações dos Pagamentos/Créditos a Beneficiário Pessoa Jurídica?");
    r4020.tituloExcluir = u("Apurar Pagamentos/Créditos a Beneficiário Pessoa Jurídica");
    r4020.tituloExcluirAutorizado = u("Apurar R-4020 Pagamentos/Créditos a Beneficiário Pessoa Jurídica");

    // This family and R-2060 fill only what retificarEvento uses, hence no geracao and no texts
    // for generating or clearing.
    DescritorFamilia& r2050 = d[4];
    r2050.familia = FamiliaReinf::R2050;
    r2050.nome = "R-2050";
    r2050.exclusao = &TReinfApuracao::excluirComercializacaoProducao;
    r2050.nomeExclusao = "excluirComercializacaoProducao";
    r2050.perguntaRetificar =
        u("ATENÇÃO! Este evento está autorizado na Receita.\rPara alterar os dados é necessário enviar à Receita uma "
          "instrução para excluir as informações da Comrecialização da Produção.\rDeseja que o sistema envie a "
          "Receita a instrução de exclusão para continuar com a alteração?");
    r2050.tituloRetificar = u("Comercialização da Produção");
    r2050.erroRetificar = u("Não foi possivel excluir o evento R-2050 na Receita.\rSegue abaixo o erro retornado.\r");
    r2050.tituloErroRetificar = u("Excluir R-2050 Reinf");

    DescritorFamilia& r2060 = d[5];
    r2060.familia = FamiliaReinf::R2060;
    r2060.nome = "R-2060";
    r2060.exclusao = &TReinfApuracao::excluirCPRB;
    r2060.nomeExclusao = "excluirCPRB";
    r2060.perguntaRetificar =
        u("ATENÇÃO! Este evento está autorizado na Receita.\rPara alterar os dados é necessário enviar à Receita uma "
          "instrução para excluir as informações do CPRB.\rDeseja que o sistema envie a Receita a instrução de "
          "exclusão para continuar com a alteração?");
    r2060.tituloRetificar = u("CPRB");
    r2060.erroRetificar = u("Não foi possivel excluir o evento R-2060 na Receita.\rSegue abaixo o erro retornado.\r");
    r2060.tituloErroRetificar = u("Excluir R-2060 Reinf");
    return d;
}

/// The error's text as the messages append it (a silent abort already told the user).
QString textoErro(const std::exception& e)
{
    // An Abort gives an empty string, so the error box still opens, with the heading alone.
    if (dynamic_cast<const core::Abort*>(&e))
        return {};
    return QString::fromUtf8(e.what());
}

// Joins a transaction that is already open; the Commit that follows then also commits whatever was
// done in it before.
void iniciaSeNecessario(db::Database& banco)
{
    if (!banco.InTransaction())
        banco.StartTransaction();
}

// The check matters because a failure can arrive after a commit, with no transaction left to roll
// back, as when enviar throws in excluirFamilia.
void desfazSeAtiva(db::Database& banco)
{
    if (banco.InTransaction())
        banco.Rollback();
}

/// Every authorized row of the grid excluded at the authority, each exclusion committed as soon
/// as it returns: a later failure must not roll back what the authority already accepted.
/// The exclusions of one action over several rows: one per event, each prepared (and committed
/// by the caller) row by row, then every pending exclusion sent once.
class LoteExclusoes {
public:
    explicit LoteExclusoes(AmbienteFamilia& ambiente) : m_ambiente(ambiente) {}
    // Covers the exits by failure: if deferral began and enviar was not reached, the environment
    // leaves deferred mode without sending.
    ~LoteExclusoes()
    {
        if (m_adiado)
            m_ambiente.cancelaAdiamento();
    }
    LoteExclusoes(const LoteExclusoes&) = delete;
    LoteExclusoes& operator=(const LoteExclusoes&) = delete;

    void excluir(const DescritorFamilia& familia, std::int64_t evento)
    {
        // Deferral starts with the first exclusion, so a grid with nothing to exclude never enters
        // it.
        if (!m_adiado) {
            m_ambiente.adiaExclusoes();
            m_adiado = true;
        }
        // Several rows can name one event: rows with events 7, 7 and 9 lead to two excluiEvento
        // calls, for 7 and 9.
        if (m_eventos.insert(evento).second)
            m_ambiente.excluiEvento(familia, evento);
    }
    void enviar()
    {
        if (!m_adiado)
            return;
        // Cleared before sending, so that a throw from excluiPendentes does not make the
        // destructor call cancelaAdiamento as well.
        m_adiado = false;
        m_ambiente.excluiPendentes();
    }

private:
    AmbienteFamilia& m_ambiente;
    bool m_adiado = false;
    std::set<std::int64_t> m_eventos;
};

// Walks the whole grid and leaves the cursor at its end. Errors pass to apurarFamilia, which rolls
// back and reports; the destructor of lote has already run by then.
void excluiAutorizados(const DescritorFamilia& familia, db::Dataset& grade, AmbienteFamilia& ambiente)
{
    db::Database& banco = ambiente.banco();
    LoteExclusoes lote(ambiente);
    grade.First();
    while (!grade.Eof()) {
        if (situacaoLinha(grade) == QLatin1String("A")) {
            // The Commit below ends each authorized row's transaction, so the next one has to open
            // its own.
            iniciaSeNecessario(banco);
            lote.excluir(familia, grade.FieldByName(QStringLiteral("ID_REINF_EVENTO")).AsLargeInt());
            banco.Commit();
        }
        grade.Next();
    }
    // Reached only when each authorized row is prepared and committed; an error on an earlier row
    // skips the sending altogether.
    lote.enviar();
}

} // namespace

const DescritorFamilia& descritorFamilia(FamiliaReinf familia)
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const std::array<DescritorFamilia, 6> descritores = criaDescritores();
    for (const DescritorFamilia& d : descritores)
        if (d.familia == familia)
            return d;
    throw core::Error("Família Reinf desconhecida");
}

QString textoW1()
{
    return u("ATENÇÃO! Este evento já foi autorizado anteriormente pela Receita.\rCaso existam alterações nos serviços "
             "já autorizados, o sistema enviará a Receita uma instrução para excluir as informações dos Serviços "
             "Tomados.\rApós apurar será necessário Reenviar as novas informações a Receita\rDeseja continuar?");
}

QString textoW2()
{
    return u("ATENÇÃO! Este evento já foi autorizado anteriormente pela Receita.\rCaso existam alterações nos serviços "
             "já autorizados, o sistema enviará a Receita uma instrução para excluir as informações dos Serviços "
             "Tomados.\rDeseja continuar?");
}

QString situacaoLinha(db::Dataset& grade)
{
    if (!grade.Active() || grade.IsEmpty())
        return {};
    // A grid without this field also gives an empty string, which the callers treat as not
    // authorized.
    db::Field* f = grade.FindField(QStringLiteral("SITUACAO_RFB"));
    return f ? f->AsString() : QString();
}

bool apurarFamilia(const DescritorFamilia& familia, db::Dataset& grade, AmbienteFamilia& ambiente)
{
    // Only the current row decides which question is asked; the exclusion further down looks at
    // every row.
    const bool autorizada = situacaoLinha(grade) == QLatin1String("A");
    if (!ambiente.pergunta(autorizada ? textoW1() : familia.perguntaApurar,
                           autorizada ? familia.tituloApurarAutorizado : familia.tituloApurar))
        return false;
    // AB is tested first, so in any other situation the grid's unsaved changes are left alone and
    // the action ends without a message.
    if (ambiente.situacao() != QLatin1String("AB") || !ambiente.decideAlteracaoGrade(grade))
        return false;
    ambiente.postaApuracao();
    db::Database& banco = ambiente.banco();
    // With an authorized closing, the authorized rows are excluded first, and a failure there ends
    // the action before anything is generated.
    if (ambiente.possuiFechamentoAutorizado()) {
        try {
            excluiAutorizados(familia, grade, ambiente);
        } catch (const std::exception& e) {
            desfazSeAtiva(banco);
            ambiente.erro(textoReabrirApurar() + textoErro(e), tituloReabrir());
            return false;
        }
    }
    // The generation has a transaction of its own, so a rollback here does not undo the exclusions
    // committed above.
    try {
        iniciaSeNecessario(banco);
        ambiente.geraFamilia(familia);
        banco.Commit();
    } catch (const std::exception& e) {
        desfazSeAtiva(banco);
        ambiente.erro(familia.erroApurar + textoErro(e), QStringLiteral("Apurar Reinf"));
        return false;
    }
    ambiente.registraApuracao();
    return true;
}

void apurarServicosTomados(db::Dataset& grade, AmbienteFamilia& ambiente)
{
    const DescritorFamilia& familia = descritorFamilia(FamiliaReinf::R2010);
    const bool autorizada = situacaoLinha(grade) == QLatin1String("A");
    if (!ambiente.pergunta(autorizada ? textoW1() : familia.perguntaApurar, familia.tituloApurar))
        return;
    if (ambiente.situacao() != QLatin1String("AB") || !ambiente.decideAlteracaoGrade(grade))
        return;
    ambiente.postaApuracao();
    db::Database& banco = ambiente.banco();
    // Unlike in apurarFamilia, the exclusion runs whether or not there is an authorized closing,
    // and it is committed before the generation begins.
    try {
        iniciaSeNecessario(banco);
        ambiente.excluiServicosTomados();
        banco.Commit();
    } catch (const std::exception& e) {
        desfazSeAtiva(banco);
        ambiente.erro(textoReabrir() + textoErro(e), tituloReabrir());
        return;
    }
    // Outside the try: an error here leaves the committed exclusion in place and skips
    // registraApuracao.
    ambiente.geraFamilia(familia);
    ambiente.registraApuracao();
}

void excluirFamilia(const DescritorFamilia& familia, db::Dataset& grade, AmbienteFamilia& ambiente)
{
    const bool autorizada = situacaoLinha(grade) == QLatin1String("A");
    if (!ambiente.pergunta(autorizada ? textoW2() : familia.perguntaExcluir,
                           autorizada ? familia.tituloExcluirAutorizado : familia.tituloExcluir))
        return;
    if (ambiente.situacao() != QLatin1String("AB") || !ambiente.decideAlteracaoGrade(grade))
        return;
    ambiente.postaApuracao();
    db::Database& banco = ambiente.banco();
    // Declared before the try, so after a failure its destructor runs when the function returns,
    // later than the rollback and the message.
    LoteExclusoes lote(ambiente);
    try {
        iniciaSeNecessario(banco);
        grade.First();
        // IsEmpty is tested on each pass because Delete can remove the last row.
        while (!grade.IsEmpty() && !grade.Eof()) {
            // Rows that are not waiting take one of two ways. With an authorized closing, rows of
            // events 7, 7 and 9 prepare two exclusions and are not deleted here; without one, the
            // same three rows are deleted.
            if (aguardaReceita(grade)) {
                // Its fate at the authority is unknown: the row and its data wait for the answer.
                grade.Next();
            } else if (ambiente.possuiFechamentoAutorizado()) {
                lote.excluir(familia, grade.FieldByName(QStringLiteral("ID_REINF_EVENTO")).AsLargeInt());
                // Prepared: kept whatever happens to the rows after it.
                banco.Commit();
                iniciaSeNecessario(banco);
                grade.Next();
            } else {
                // No Next here: the loop relies on Delete moving on to the following row, and a
                // Next would skip it.
                grade.Delete();
            }
        }
        banco.Commit();
        // Sending comes after the final Commit, so if it fails, the deletions and prepared
        // exclusions committed above remain; the error is shown and registraApuracao is skipped.
        lote.enviar();
    } catch (const std::exception& e) {
        desfazSeAtiva(banco);
        ambiente.erro(textoReabrir() + textoErro(e), tituloReabrir());
        return;
    }
    ambiente.registraApuracao();
}

void retificarEvento(const DescritorFamilia& familia, db::Dataset& grade, AmbienteFamilia& ambiente)
{
    if (situacaoLinha(grade) != QLatin1String("A"))
        return;
    if (!ambiente.pergunta(familia.perguntaRetificar, familia.tituloRetificar) || !ambiente.decideAlteracaoGrade(grade))
        return;
    db::Database& banco = ambiente.banco();
    try {
        iniciaSeNecessario(banco);
        // There is a single event, so excluiEvento is called directly, without the deferral that
        // LoteExclusoes sets up.
        ambiente.excluiEvento(familia, grade.FieldByName(QStringLiteral("ID_REINF_EVENTO")).AsLargeInt());
        banco.Commit();
    } catch (const std::exception& e) {
        desfazSeAtiva(banco);
        ambiente.erro(familia.erroRetificar + textoErro(e), familia.tituloErroRetificar);
    }
}

} // namespace reinf
