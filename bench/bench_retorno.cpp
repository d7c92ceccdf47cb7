// Grouping the messages of a rejected R-2010 return by invoice, beside a plain scan of the same
// text for the same four tags, in the same run: 1,000, 10,000 and 100,000 occurrences, located at
// the invoices or not. After the table: both figures and their ratio at each size, then the growth
// of each from 10,000 to 100,000 occurrences.
#include <cstdio>
#include <map>
#include <string>
#include <utility>

#include <benchmark/benchmark.h>

#include <QString>

#include "bench/MedianReporter.h"
#include "reinf/apportionment/AgrupadorMensagensR2010.h"

namespace {

constexpr int kTamanhos[] = {1000, 10000, 100000};

/// The stored return: `n` occurrences, with a location at the invoices (three errors per invoice,
/// fifty invoices) or none, as the authority writes them.
const QString& retorno(int n, bool comLocal)
{
    static std::map<std::pair<int, bool>, QString> feitos;
    QString& xml = feitos[{n, comLocal}];
    if (!xml.isEmpty())
        return xml;
    QString o;
    for (int i = 0; i < n; ++i) {
        o += QStringLiteral("<regOcorrs><tpOcorr>1</tpOcorr>");
        if (comLocal)
            o += QStringLiteral("<localErroAviso>/Reinf/evtServTom/infoServTom/ideEstabObra/idePrestServ/nfs[")
                + QString::number(i / 3 % 50 + 1) + QStringLiteral("]/infoTpServ[1]/vlrBaseRet</localErroAviso>");
        o += QStringLiteral("<codResp>MS0030</codResp><dscResp>O valor da base de c&#225;lculo da reten&#231;&#227;o "
                            "n&#227;o confere com o dos servi&#231;os (")
            + QString::number(i) + QStringLiteral(").</dscResp></regOcorrs>");
    }
    xml = QStringLiteral("<retornoLoteEventosAssincrono><status><cdResposta>3</cdResposta></status><retornoEventos>"
                         "<evento Id=\"ID1112223330000002024040514070000001\"><retornoEvento><Reinf><evtTotal>"
                         "<ideRecRetorno><ideStatus><cdRetorno>1</cdRetorno><descRetorno>ERRO</descRetorno>")
        + o
        + QStringLiteral("</ideStatus></ideRecRetorno></evtTotal></Reinf></retornoEvento></evento></retornoEventos>"
                         "</retornoLoteEventosAssincrono>");
    return xml;
}

void BM_AgruparMensagensR2010(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const QString& xml = retorno(n, state.range(1) != 0);
    // One grouper for every return, as the viewer keeps one for its rows.
    reinf::AgrupadorMensagensR2010 agrupador;
    for (auto _ : state) {
        const auto grupos = agrupador.agrupar(xml);
        if (grupos.empty())
            state.SkipWithError("nenhum grupo");
        benchmark::DoNotOptimize(grupos.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * xml.size() * 2));
}

/// The reference: every occurrence of each of the four tags the grouping looks for, one scan per
/// tag from start to end.
void BM_VarreduraDasTags(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const QString& xml = retorno(n, state.range(1) != 0);
    const QString tags[] = {QStringLiteral("<localErroAviso>"), QStringLiteral("</localErroAviso>"),
                            QStringLiteral("<dscResp>"), QStringLiteral("</dscResp>")};
    for (auto _ : state) {
        qsizetype achados = 0;
        for (const QString& tag : tags)
            for (qsizetype i = xml.indexOf(tag); i >= 0; i = xml.indexOf(tag, i + tag.size()))
                ++achados;
        if (achados < n * 2)
            state.SkipWithError("tags em falta");
        benchmark::DoNotOptimize(achados);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * xml.size() * 2));
}

void tamanhos(benchmark::internal::Benchmark* b)
{
    for (const int comLocal : {1, 0})
        for (const int n : kTamanhos)
            b->Args({n, comLocal});
}
BENCHMARK(BM_AgruparMensagensR2010)->Apply(tamanhos)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_VarreduraDasTags)->Apply(tamanhos)->Unit(benchmark::kMicrosecond)->UseRealTime();

class Comparacao : public bench::MedianReporter {
public:
    void Finalize() override
    {
        MedianReporter::Finalize();
        std::printf("\n");
        for (const int comLocal : {1, 0}) {
            const std::string sufixo = "/" + std::to_string(comLocal) + "/real_time";
            const char* como = comLocal ? "located" : "without location";
            for (const int n : kTamanhos) {
                const std::string args = "/" + std::to_string(n) + sufixo;
                printRatio(std::to_string(n) + " occurrences, " + como, "BM_AgruparMensagensR2010" + args,
                           "BM_VarreduraDasTags" + args, 3.0, "grouping", "tag scan");
            }
            const auto menor = median("BM_AgruparMensagensR2010/10000" + sufixo);
            const auto maior = median("BM_AgruparMensagensR2010/100000" + sufixo);
            const auto varreduraMenor = median("BM_VarreduraDasTags/10000" + sufixo);
            const auto varreduraMaior = median("BM_VarreduraDasTags/100000" + sufixo);
            // The grouping reads the text as the scan does: it may grow a fifth more, not with
            // what it builds.
            if (menor && maior && varreduraMenor && varreduraMaior && *menor > 0 && *varreduraMenor > 0)
                std::printf("%-34s grouping x%.2f   tag scan x%.2f (goal <= x%.2f, 1.2 x the tag scan's)\n",
                            (std::string("10,000 to 100,000, ") + como).c_str(), *maior / *menor,
                            *varreduraMaior / *varreduraMenor, 1.2 * *varreduraMaior / *varreduraMenor);
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    Comparacao reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
