// The slip model: enumerations, initial values, deep copies and ownership.
#include <gtest/gtest.h>

#include <QPointer>

#include "bankslips/core/SlipEnums.h"
#include "bankslips/core/TqxTitulo.h"
#include "bankslips/core/TqxTituloList.h"
#include "platform/core/Errors.h"

using namespace bankslips;

// The numbers are pinned because the file tests walk these enumerations by value, from 0 up to the
// last one they need. A member inserted in the middle would shift those after it.
static_assert(edDuplicataMercantialIndicacao == 10 && edRecibo == 27 && edWarrant == 30);
static_assert(toRemessaOutrasOcorrencias == 13 && toRetornoRegistroConfirmado == 14
              && toRetornoOutrasOcorrencias == 70);
// Both enumerations must keep a one-byte underlying type.
static_assert(sizeof(TTipoOcorrencia) == 1 && sizeof(TEspecieDocumento) == 1);
static_assert(ebClienteEmite == 1 && laCNAB400 == 1 && tmRetorno == 1 && tiOutro == 2);

// A new slip must already hold these values before any caller sets a field. The nested parties,
// account and bank exist from the start too, so the accessors can be chained at once.
TEST(SlipModel, ValoresIniciais)
{
    const TqxTitulo t;
    EXPECT_EQ(t.TipoOcorrencia, toRemessaRegistrar);
    EXPECT_TRUE(t.OcorrenciaOriginal.isEmpty());
    EXPECT_EQ(t.LocalPagamento.toStdString(), "PAGÁVEL EM QUALQUER BANCO ATÉ O VENCIMENTO");
    EXPECT_EQ(t.AceiteDocumento, adNao);
    EXPECT_EQ(t.ImprimeComprovanteEntrega, aNao);
    EXPECT_EQ(t.ImprimeFichaRegistro, tNao);
    EXPECT_EQ(t.EspecieDocumento, edRecibo);
    EXPECT_EQ(t.EmissaoBoleto, ebClienteEmite);
    EXPECT_EQ(t.TipoIdentificadorBoleto, 4);
    EXPECT_EQ(t.CobrancaRegistrada, 1);
    EXPECT_EQ(t.GeraObsevacaoPadraoVariaveis, 0);
    // A date never set is null, which is how the code tells it from a real date.
    EXPECT_TRUE(t.DataVencimento.isNull());
    EXPECT_EQ(t.ValorDocumento, Currency());
    EXPECT_TRUE(t.Instrucoes.isEmpty());
    EXPECT_EQ(t.Sacado().TipoInscricao, tiPessoaFisica);
    EXPECT_TRUE(t.Cedente().ContaBancaria().Banco().Codigo().isEmpty());
    EXPECT_FALSE(t.Cedente().Cedente7posicoes);
}

// Estado keeps two characters and CEP eight. Longer text is cut at the end without an error: SPX
// becomes SP, and 013101009 loses its last 9.
TEST(SlipModel, EstadoECepGuardamOsPrimeirosCaracteres)
{
    TqxEndereco e;
    e.Estado = QStringLiteral("SPX");
    e.CEP = QStringLiteral("013101009");
    EXPECT_EQ(e.Estado.toString().toStdString(), "SP");
    EXPECT_EQ(e.CEP.toString().toStdString(), "01310100");
}

namespace {

// The values differ from the initial ones wherever a test compares them later, for example
// edFatura against edRecibo and CobrancaRegistrada 0 against 1. A field that the copy forgets
// therefore shows up as its old default.
void fillEverything(TqxTitulo& t)
{
    t.TipoOcorrencia = toRemessaBaixar;
    t.OcorrenciaOriginal = "02";
    t.MotivoRejeicaoComando = "motivo";
    t.LocalPagamento = "local";
    // The three parties get the same values, so a single loop can check all of them after a copy.
    for (TqxPessoa* p : std::initializer_list<TqxPessoa*>{&t.Cedente(), &t.Sacado(), &t.SacadoAvalista()}) {
        p->TipoInscricao = tiPessoaJuridica;
        p->NumeroCPFCGC = "12345678000195";
        p->Nome = "Nome";
        p->EnderecoCedente = "Rua A, 1";
        p->RazaoSocial = "Razão";
        p->Endereco().Rua = "Rua";
        p->Endereco().Numero = "1";
        p->Endereco().Complemento = "c";
        p->Endereco().Bairro = "b";
        p->Endereco().Cidade = "São Paulo";
        p->Endereco().Estado = QStringLiteral("SP");
        p->Endereco().CEP = QStringLiteral("01310100");
        p->Endereco().EMail = "a@b";
        // This must be a reference: a copy of the account would take the values and leave the
        // slip's own account empty.
        TqxContaBancaria& c = p->ContaBancaria();
        c.Banco().setCodigo("341");
        c.CodigoAgencia = "0057";
        c.DigitoAgencia = "1";
        c.PostoAgencia = "2";
        c.NumeroConta = "12345";
        c.DigitoConta = "7";
        c.NomeCliente = "cliente";
        c.TipoConta = "CC";
        c.UsoBanco = "uso";
        c.TipoContrato = "t";
        c.NumeroContrato = "n";
        c.DigitoContrato = "d";
        c.BancoCorrespondente = "422";
        c.CodigoAgenciaCorrespondente = "9";
        c.DigitoAgenciaCorrespondente = "9";
        c.NumeroContaCorrespondente = "9";
        c.DigitoContaCorrespondente = "9";
        c.CIP = "130";
        c.BoletoResponsabilidade = "r";
        c.ImprimirDigitoBoleto = 1;
        c.NossoNumeroRegraPadrao = 1;
    }
    t.Cedente().CodigoConvenio = "conv";
    t.Cedente().IdentificacaoEmpresa = "ident";
    t.Cedente().CodigoEmpresaBanco = "ceb";
    t.Cedente().CodigoCedente = "cc";
    t.Cedente().DigitoCodigoCedente = "d";
    t.Cedente().LinhaDigitavelRecibPagador = "linha";
    t.Cedente().Cedente7posicoes = true;
    t.SeuNumero = "seu";
    t.NossoNumero = "123";
    t.NumeroDocumento = "doc";
    t.Carteira = "109";
    t.AceiteDocumento = adSim;
    t.ImprimeComprovanteEntrega = aSim;
    t.ImprimeFichaRegistro = tSim;
    t.EspecieDocumento = edFatura;
    // Each date gets its own day, 45000 plus its index, so two dates swapped in a copy would be
    // noticed. DataBaixa is last, at index 9, and becomes 45009.
    core::TDateTime* dates[] = {&t.DataProcessamento, &t.DataDocumento,  &t.DataVencimento, &t.DataOcorrencia,
                                &t.DataCredito,       &t.DataAbatimento, &t.DataDesconto,   &t.DataMoraJuros,
                                &t.DataProtesto,      &t.DataBaixa};
    for (int i = 0; i < 10; ++i)
        *dates[i] = core::TDateTime(45000 + i);
    // The amounts follow the same scheme from 12345: ValorOutrosCreditos at index 7 becomes 12352
    // and ValorCobrado at index 9 becomes 12354. Reordering the array changes the numbers that the
    // assertions expect.
    Currency* amounts[] = {&t.ValorDocumento,      &t.ValorDespesaCobranca, &t.ValorAbatimento,
                           &t.ValorDesconto,       &t.ValorMoraJuros,       &t.ValorIOF,
                           &t.ValorOutrasDespesas, &t.ValorOutrosCreditos,  &t.DescontoAbatimento,
                           &t.ValorCobrado};
    for (int i = 0; i < 10; ++i)
        *amounts[i] = Currency(12345 + i);
    t.Instrucoes = QStringList{"linha 1", "linha 2"};
    t.EmissaoBoleto = ebBancoEmite;
    t.Parcela = "2";
    t.TipoIdentificadorBoleto = 7;
    t.CobrancaRegistrada = 0;
    t.DataJuliana = "3456";
    t.ChaveASBACE = "chave";
    t.GeraObsevacaoPadraoVariaveis = 1;
    // The object name belongs to QObject and identifies one object, so a copy must not take it
    // over.
    t.setObjectName("origem");
}

} // namespace

// The source is filled completely, and the target is marked "alvo" in the fields that Assign has
// to leave alone. After the call one group of checks looks for the marks and another for the
// source's values.
TEST(SlipModel, AssignCopiaOListadoEDeixaOResto)
{
    TqxTitulo source;
    fillEverything(source);
    TqxTitulo target;
    target.DataJuliana = "alvo";
    target.ChaveASBACE = "alvo";
    target.setObjectName("alvo");
    // The reference is taken before Assign and read after it. That holds only because Assign
    // writes into the account the target already has and does not put another in its place.
    TqxContaBancaria& conta = target.Cedente().ContaBancaria();
    conta.BancoCorrespondente = "alvo";
    conta.CodigoAgenciaCorrespondente = "alvo";
    conta.DigitoAgenciaCorrespondente = "alvo";
    conta.NumeroContaCorrespondente = "alvo";
    conta.DigitoContaCorrespondente = "alvo";
    conta.CIP = "alvo";
    conta.BoletoResponsabilidade = "alvo";
    target.Cedente().IdentificacaoEmpresa = "alvo";
    target.Cedente().CodigoEmpresaBanco = "alvo";

    target.Assign(source);

    // Not listed: the target keeps its own.
    EXPECT_EQ(target.DataJuliana, "alvo");
    EXPECT_EQ(target.ChaveASBACE, "alvo");
    EXPECT_EQ(target.objectName(), "alvo");
    for (const QString* v :
         {&conta.BancoCorrespondente, &conta.CodigoAgenciaCorrespondente, &conta.DigitoAgenciaCorrespondente,
          &conta.NumeroContaCorrespondente, &conta.DigitoContaCorrespondente, &conta.CIP, &conta.BoletoResponsabilidade,
          &target.Cedente().IdentificacaoEmpresa, &target.Cedente().CodigoEmpresaBanco})
        EXPECT_EQ(*v, "alvo");
    // The source holds 1 in both flags. The 0 seen here is the target's initial value, so Assign
    // did not copy them.
    EXPECT_EQ(conta.ImprimirDigitoBoleto, 0);
    EXPECT_EQ(conta.NossoNumeroRegraPadrao, 0);

    // Listed: copied, into the target's own objects.
    EXPECT_EQ(target.TipoOcorrencia, toRemessaBaixar);
    EXPECT_EQ(target.OcorrenciaOriginal, "02");
    EXPECT_EQ(target.MotivoRejeicaoComando, "motivo");
    EXPECT_EQ(target.LocalPagamento, "local");
    // Equal addresses would mean that both slips share one Cedente, and then a change to either
    // would alter the other.
    EXPECT_NE(&target.Cedente(), &source.Cedente());
    for (const TqxPessoa* p :
         std::initializer_list<const TqxPessoa*>{&target.Cedente(), &target.Sacado(), &target.SacadoAvalista()}) {
        EXPECT_EQ(p->TipoInscricao, tiPessoaJuridica);
        EXPECT_EQ(p->NumeroCPFCGC, "12345678000195");
        EXPECT_EQ(p->RazaoSocial, "Razão");
        EXPECT_EQ(p->EnderecoCedente, "Rua A, 1");
        EXPECT_EQ(p->Endereco().Cidade, "São Paulo");
        EXPECT_EQ(p->Endereco().Estado.toString(), "SP");
        EXPECT_EQ(p->Endereco().CEP.toString(), "01310100");
        EXPECT_EQ(p->Endereco().EMail, "a@b");
        EXPECT_EQ(p->ContaBancaria().Banco().Codigo(), "341");
        EXPECT_EQ(p->ContaBancaria().DigitoContrato, "d");
        EXPECT_EQ(p->ContaBancaria().UsoBanco, "uso");
    }
    EXPECT_EQ(target.Sacado().ContaBancaria().ImprimirDigitoBoleto, 0);
    EXPECT_EQ(target.Cedente().CodigoConvenio, "conv");
    EXPECT_EQ(target.Cedente().LinhaDigitavelRecibPagador, "linha");
    EXPECT_TRUE(target.Cedente().Cedente7posicoes);
    EXPECT_EQ(target.NumeroDocumento, "doc");
    EXPECT_EQ(target.EspecieDocumento, edFatura);
    EXPECT_EQ(target.ImprimeFichaRegistro, tSim);
    EXPECT_EQ(target.DataBaixa, core::TDateTime(45009));
    EXPECT_EQ(target.ValorOutrosCreditos, Currency(12352));
    EXPECT_EQ(target.ValorCobrado, Currency(12354));
    EXPECT_EQ(target.Instrucoes, (QStringList{"linha 1", "linha 2"}));
    EXPECT_EQ(target.Parcela, "2");
    EXPECT_EQ(target.TipoIdentificadorBoleto, 7);
    EXPECT_EQ(target.CobrancaRegistrada, 0);
    EXPECT_EQ(target.GeraObsevacaoPadraoVariaveis, 1);

    // Deep: later changes of the source do not reach the copy.
    source.Cedente().ContaBancaria().Banco().setCodigo("237");
    source.Instrucoes << "linha 3";
    EXPECT_EQ(target.Cedente().ContaBancaria().Banco().Codigo(), "341");
    EXPECT_EQ(target.Instrucoes.size(), 2);
}

// The slip is a QObject child, so destroying the parent destroys it together with its nested
// objects. QPointer becomes null when its object dies, which makes the deletion visible.
TEST(SlipModel, ODonoLiberaOTitulo)
{
    auto owner = std::make_unique<QObject>();
    // There is no matching delete: the parent passed to the constructor frees the slip.
    QPointer<TqxTitulo> t = new TqxTitulo(owner.get());
    fillEverything(*t);
    owner.reset();
    EXPECT_TRUE(t.isNull());
}

TEST(SlipModel, ListaGuardaCopiasEPossuiOsItens)
{
    TqxTitulo source;
    source.NossoNumero = "1";
    TqxTituloList list;
    EXPECT_EQ(list.Add(source), 0);
    // Adding the same slip twice makes two separate items. The list does not look for duplicates.
    EXPECT_EQ(list.Add(source), 1);
    EXPECT_NE(&list.Items(0), &list.Items(1));
    source.NossoNumero = "2";
    EXPECT_EQ(list.Items(0).NossoNumero, "1");
    // Items are found by address, not by content. The source was copied, so it is not in the list
    // itself: both calls give -1, and nothing is removed.
    EXPECT_EQ(list.Remove(&source), -1);
    EXPECT_EQ(list.IndexOf(&source), -1);

    auto owned = std::make_unique<TqxTitulo>();
    // The plain pointer is kept only to recognise the item later, because the unique_ptr is empty
    // after the move.
    TqxTitulo* raw = owned.get();
    // Inserting at 1 pushes the second copy to index 2, so the list now holds copy, inserted slip,
    // copy.
    list.Insert(1, std::move(owned));
    EXPECT_EQ(list.IndexOf(raw), 1);
    EXPECT_EQ(list.Count(), 3);

    // Setting an item destroys the slip that stood there. A reference to the old item is no longer
    // usable afterwards.
    QPointer<TqxTitulo> replaced = &list.Items(2);
    list.setItems(2, std::make_unique<TqxTitulo>());
    EXPECT_TRUE(replaced.isNull());

    // The guarded pointer has to be made before Remove, since raw dangles once the slip is gone.
    // Remove returns the index the slip had.
    QPointer<TqxTitulo> removed = raw;
    EXPECT_EQ(list.Remove(raw), 1);
    EXPECT_TRUE(removed.isNull());
    EXPECT_EQ(list.Count(), 2);

    // Two items are left, so the valid indexes are 0 and 1.
    EXPECT_THROW(list.Items(2), core::Error);
    EXPECT_THROW(list.Items(-1), core::Error);
    // Insert accepts an index equal to the count, which appends. With two items, 3 is one too far.
    EXPECT_THROW(list.Insert(3, std::make_unique<TqxTitulo>()), core::Error);
    try {
        list.Items(5);
    } catch (const core::Error& e) {
        EXPECT_STREQ(e.what(), "List index out of bounds (5)");
    }

    // An owned slip inserted into the list leaves its owner: one owner only.
    QObject owner;
    // For a moment the slip has both a QObject parent and a unique_ptr. Insert must detach it from
    // the parent, or the parent and the list would each delete it.
    auto child = std::make_unique<TqxTitulo>(&owner);
    list.Insert(0, std::move(child));
    EXPECT_TRUE(owner.children().isEmpty());

    QPointer<TqxTitulo> first = &list.Items(0);
    list.Clear();
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(list.Count(), 0);
}

namespace {
// The class adds nothing and exists only to have another C++ type than its base.
class TituloDerivado : public TqxTitulo {};
} // namespace

// The flag asks for the exact class when true and accepts derived classes when false; the number
// is the index where the search starts. With a TqxTitulo at 0 and a derived slip at 1, the exact
// search from 1 finds nothing and the wider one finds 1. A start past the end gives -1 and no
// error.
TEST(SlipModel, FindInstanceOf)
{
    TqxTituloList list;
    list.Add(TqxTitulo());
    list.Insert(1, std::make_unique<TituloDerivado>());
    EXPECT_EQ(list.FindInstanceOf<TqxTitulo>(true), 0);
    EXPECT_EQ(list.FindInstanceOf<TqxTitulo>(true, 1), -1);
    EXPECT_EQ(list.FindInstanceOf<TqxTitulo>(false, 1), 1);
    EXPECT_EQ(list.FindInstanceOf<TituloDerivado>(true), 1);
    EXPECT_EQ(list.FindInstanceOf<TqxTitulo>(false, 5), -1);
}

TEST(SlipModel, DestruirListaETitulosLiberaTudo)
{
    // Run under LeakSanitizer (an ASan build) this shows nothing left behind.
    auto list = std::make_unique<TqxTituloList>();
    for (int i = 0; i < 3; ++i) {
        // The local slip dies at the end of each round, so what stays in the list must be a full
        // copy.
        TqxTitulo t;
        fillEverything(t);
        list->Add(t);
    }
    QPointer<TqxTitulo> item = &list->Items(1);
    list.reset();
    EXPECT_TRUE(item.isNull());
}

// Without a clock of its own a slip uses the system clock, and passing null brings that one back.
// A fixed clock makes "today" a known date for a test.
TEST(SlipModel, RelogioInjetavel)
{
    TqxTitulo t;
    EXPECT_NE(dynamic_cast<const core::SystemClock*>(&t.Relogio()), nullptr);
    const core::FixedClock fixed(core::EncodeDate(2027, 1, 2));
    // Only the address is handed over, and the clock stays a local of this test.
    t.setRelogio(&fixed);
    EXPECT_EQ(t.Relogio().today(), core::EncodeDate(2027, 1, 2));
    // A copy keeps its own clock.
    TqxTitulo copy;
    copy.Assign(t);
    EXPECT_NE(&copy.Relogio(), &fixed);
    t.setRelogio(nullptr);
    EXPECT_NE(dynamic_cast<const core::SystemClock*>(&t.Relogio()), nullptr);
}
