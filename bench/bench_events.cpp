// The event set's GerarXMLs (generate, sign, validate) of 1,000 R-4020 events at layout 2_01_02,
// each with 3 natures x 3 payments with withholdings and a process, on one thread; beside it the
// physical limit: RSA-2048 SHA-256 signing alone with OpenSSL (EVP_DigestSign) on the same key,
// 1,000 times. Goal: at least 1,500 signed events per second and within 2x of the raw signing.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <benchmark/benchmark.h>

#include "MedianReporter.h"
#include <openssl/evp.h>
#include <openssl/pkcs12.h>

#include "platform/core/TDateTime.h"
#include "platform/dfe/RandomSource.h"
#include "reinf/model/TEventos.h"
#include "reinf/service/TComponenteReinf.h"
#include "tests/support/TestPki.h"

namespace {

constexpr int kEventos = 1000;

struct Ambiente {
    testsupport::TestPki pki;
    testsupport::CertificadoEmitido cert = pki.emitir();
    reinf::TComponenteReinf comp;
    EVP_PKEY* chave = nullptr;

    Ambiente()
    {
        auto& cfg = comp.Configuracoes();
        cfg.Geral().VersaoDF = reinf::TVersaoReinf::v2_01_02;
        cfg.Geral().SSLCryptLib = dfe::TSSLCryptLib::cryWinCrypt;
        cfg.Geral().SSLXmlSignLib = dfe::TSSLXmlSignLib::xsLibXml2;
        cfg.WebServices().Ambiente = dfe::TAmbiente::taProducao;
        cfg.Arquivos().SetPathSchemas(std::string(KAVRO_BINARY_DIR) + "/host/Lib/Schemas/Reinf");
        cfg.Certificados().ArquivoPFX = cert.pfx;
        cfg.Certificados().Senha = cert.senha;
        comp.SetRelogio(std::make_unique<core::FixedClock>(core::EncodeDateTime(2024, 3, 5, 14, 7, 9)));
        comp.SetAleatorio(std::make_unique<dfe::FixedRandom>(42));
        // The key of the certificate, for the raw signing.
        std::ifstream in(cert.pfx, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
        PKCS12* p12 = d2i_PKCS12(nullptr, &p, static_cast<long>(bytes.size()));
        X509* x509 = nullptr;
        PKCS12_parse(p12, cert.senha.c_str(), &chave, &x509, nullptr);
        X509_free(x509);
        PKCS12_free(p12);
    }
    ~Ambiente() { EVP_PKEY_free(chave); }
};

Ambiente& ambiente()
{
    static Ambiente a;
    return a;
}

void preencher(ReinfR4020::TevtRetPJ& e, int n)
{
    using namespace reinf;
    e.Sequencial = n + 1;
    e.ideEvento.perApur = "2024-03";
    e.ideEvento.ProcEmi = TprocEmi::peAplicEmpregador;
    e.ideEvento.VerProc = "KAVRO 1.0";
    e.ideContri.NrInsc = "12345678000190";
    e.ideEstab.nrInscEstab = "12345678000190";
    auto& b = e.ideEstab.ideBenef;
    b.cnpjBenef = "55666777000188";
    b.nmBenef = "Serviços Técnicos Ltda";
    const char* naturezas[] = {"17001", "17002", "17005"};
    for (const char* natureza : naturezas) {
        auto& pgto = b.idePgto.New();
        pgto.natRend = natureza;
        for (int dia = 5; dia <= 25; dia += 10) {
            auto& p = pgto.infoPgto.New();
            p.dtFG = core::EncodeDate(2024, 3, dia);
            p.vlrBruto = 10000 + n;
            p.dtEscrCont = core::EncodeDate(2024, 3, 31);
            auto& r = p.retencoes;
            r.vlrBaseIR = p.vlrBruto;
            r.vlrIR = p.vlrBruto * 0.015;
            r.vlrBaseAgreg = p.vlrBruto;
            r.vlrAgreg = p.vlrBruto * 0.0465;
            auto& proc = p.infoProcRet.New();
            proc.tpProcRet = TtpProc::tpJudicial;
            proc.nrProcRet = "12345678901234567890";
            proc.vlrBaseSuspIR = 1000;
            proc.vlrNIR = 15;
        }
    }
}

void BM_GerarXMLs_R4020(benchmark::State& state)
{
    Ambiente& a = ambiente();
    for (auto _ : state) {
        state.PauseTiming();
        auto ev = std::make_unique<reinf::TEventos>(&a.comp);
        for (int i = 0; i < kEventos; ++i)
            preencher(ev->ReinfEventos().R4020().New().evtRetPJ(), i);
        state.ResumeTiming();
        try {
            ev->GerarXMLs();
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            break;
        }
        state.PauseTiming();
        ev.reset();
        state.ResumeTiming();
    }
    state.counters["eventos/s"] = benchmark::Counter(kEventos, benchmark::Counter::kIsIterationInvariantRate);
}

// The three steps apart, to see where the time goes (each on events the steps before prepared).
// Called alone, Validar parses each signed text; within GerarXMLs each event is validated on its
// signed tree while it is signed, so these do not add up to GerarXMLs.
void BM_Etapa_R4020(benchmark::State& state)
{
    Ambiente& a = ambiente();
    const int etapa = static_cast<int>(state.range(0));
    state.SetLabel(etapa == 0 ? "Gerar" : etapa == 1 ? "Assinar" : "Validar");
    for (auto _ : state) {
        state.PauseTiming();
        auto ev = std::make_unique<reinf::TEventos>(&a.comp);
        for (int i = 0; i < kEventos; ++i)
            preencher(ev->ReinfEventos().R4020().New().evtRetPJ(), i);
        if (etapa > 0)
            ev->Gerar();
        if (etapa > 1)
            ev->Assinar();
        state.ResumeTiming();
        if (etapa == 0)
            ev->Gerar();
        else if (etapa == 1)
            ev->Assinar();
        else
            ev->Validar();
        state.PauseTiming();
        ev.reset();
        state.ResumeTiming();
    }
    state.counters["eventos/s"] = benchmark::Counter(kEventos, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_AssinaturaRSA(benchmark::State& state)
{
    Ambiente& a = ambiente();
    // The bytes of one generated event, signed as they stand.
    reinf::TEventos ev(&a.comp);
    auto& e = ev.ReinfEventos().R4020().New().evtRetPJ();
    preencher(e, 0);
    e.GerarXML();
    const std::string dados = e.XML();
    unsigned char assinatura[512];
    for (auto _ : state) {
        for (int i = 0; i < kEventos; ++i) {
            EVP_MD_CTX* ctx = EVP_MD_CTX_new();
            std::size_t tamanho = sizeof assinatura;
            const bool ok = EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, a.chave) == 1
                && EVP_DigestSign(ctx, assinatura, &tamanho, reinterpret_cast<const unsigned char*>(dados.data()),
                                  dados.size())
                    == 1;
            EVP_MD_CTX_free(ctx);
            if (!ok) {
                state.SkipWithError("EVP_DigestSign");
                break;
            }
            benchmark::DoNotOptimize(assinatura[0]);
        }
    }
    state.counters["eventos/s"] = benchmark::Counter(kEventos, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_GerarXMLs_R4020)->MinTime(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Etapa_R4020)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AssinaturaRSA)->Unit(benchmark::kMillisecond)->UseRealTime();

// Prints, after the table, both rates and their ratio, from the medians of the runs (also under
// --benchmark_repetitions). Each iteration handles kEventos events or signatures; times are in ms.
class Comparacao : public bench::MedianReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const auto& r : runs) {
            const std::string nome = r.run_name.str();
            m_nomes.emplace(nome.substr(0, nome.find('/')), nome);
        }
        MedianReporter::ReportRuns(runs);
    }
    void Finalize() override
    {
        MedianReporter::Finalize();
        const double nosso = taxa("BM_GerarXMLs_R4020");
        const double rsa = taxa("BM_AssinaturaRSA");
        std::printf("\nR-4020 GerarXMLs: %.0f events/s   raw RSA-2048 SHA-256 signing: %.0f signatures/s\n", nosso,
                    rsa);
        if (nosso > 0)
            std::printf("raw signing / ours: %.2f (goal: ours >= 1500 events/s and ratio <= 2.00)\n", rsa / nosso);
    }

private:
    double taxa(const std::string& prefixo) const
    {
        const auto n = m_nomes.find(prefixo);
        const auto ms = n == m_nomes.end() ? std::nullopt : median(n->second);
        return ms && *ms > 0 ? kEventos * 1000.0 / *ms : 0.0;
    }
    std::map<std::string, std::string> m_nomes;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    Comparacao reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
