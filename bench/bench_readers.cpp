// Reading a batch return of 100 events with their totalizers (R-9001 and R-9005 alternating),
// beside parsing the same bytes into a libxml2 DOM, in the same run; the ratio is printed last.
#include <cstdio>
#include <string>

#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include "bench/MedianReporter.h"
#include "reinf/model/ReinfRetEventos.h"

namespace {

// Builds one XML text in memory and times two readers over it, one filling the TRetEnvioLote
// object tree and the other building a document tree. Two generators write the events and lote()
// joins them once, so both benchmarks work from the same string. Each loop creates and releases
// its result on every iteration, which makes teardown part of both timings. main starts libxml2,
// runs the benchmarks through one reporter and then asks that same reporter for the ratio, so its
// steps have to stay in this order.
std::string eventoR9001(int n)
{
    // Adding 1000000 and dropping the leading 1 pads n to six digits: n = 7 gives 1000007, then
    // 000007. This holds for n from 0 to 999999; n = 1000000 would give 2000000 and repeat the
    // digits of n = 0.
    const std::string id = "ID11234567800000020240502143" + std::to_string(1000000 + n).substr(1);
    return "<evento Id=\"" + id
        + "\"><retornoEvento><Reinf xmlns=\"http://www.reinf.esocial.gov.br/schemas/evtTotal/v2_01_02\">"
          "<evtTotal id=\""
        + id
        + "\"><ideEvento><perApur>2024-04</perApur></ideEvento>"
          "<ideContri><tpInsc>1</tpInsc><nrInsc>12345678</nrInsc></ideContri>"
          "<ideRecRetorno><ideStatus><cdRetorno>0</cdRetorno><descRetorno>SUCESSO</descRetorno></ideStatus></"
          "ideRecRetorno>"
          "<infoRecEv><nrRecArqBase>1234-2010-2404-"
        + std::to_string(n)
        + "</nrRecArqBase><nrProtEntr>2.202405.4471234</nrProtEntr>"
          "<dhRecepcao>2024-05-02T14:30:15</dhRecepcao><dhProcess>2024-05-02T14:31:00.5-03:00</dhProcess>"
          "<tpEv>R-2010</tpEv><idEv>"
        + id
        + "</idEv><hash>aGFzaC1yMjAxMA==</hash></infoRecEv>"
          "<infoTotal><ideEstab><tpInsc>1</tpInsc><nrInsc>12345678000190</nrInsc><RTom>"
          "<cnpjPrestador>98765432000198</cnpjPrestador><vlrTotalBaseRet>1500,00</vlrTotalBaseRet>"
          "<infoCRTom><CRTom>116201</CRTom><vlrCRTom>165,00</vlrCRTom></infoCRTom>"
          "<infoCRTom><CRTom>114106</CRTom><vlrCRTom>30,00</vlrCRTom><vlrCRTomSusp>1,00</vlrCRTomSusp></infoCRTom>"
          "</RTom></ideEstab></infoTotal></evtTotal>"
          "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo><Reference URI=\"\">"
          "<DigestValue>q1w2e3r4t5y6</DigestValue></Reference></SignedInfo><SignatureValue>ZmFrZQ==</SignatureValue>"
          "</Signature></Reinf></retornoEvento></evento>";
}

// Differs from the R-9001 event in what the reader has to cope with: an error status with one
// occurrence, a repeated totals block, and texts with numeric character references and an
// ampersand entity that must be decoded.
std::string eventoR9005(int n)
{
    // The prefix ends in 144 where the other generator's ends in 143, so the two kinds of event
    // get different ids even for the same n.
    const std::string id = "ID11234567800000020240502144" + std::to_string(1000000 + n).substr(1);
    std::string totais;
    // Three identical totApurMen blocks make the reader handle a repeated child that itself holds
    // a nested group.
    for (int i = 0; i < 3; ++i)
        totais += "<totApurMen><CRMen>5952</CRMen><vlrBaseCRMen>1000,00</vlrBaseCRMen><natRend>17001</natRend>"
                  "<totApurTribMen><vlrCRMenInf>46,50</vlrCRMenInf><vlrCRMenCalc>46,50</vlrCRMenCalc></totApurTribMen>"
                  "</totApurMen>";
    return "<evento Id=\"" + id
        + "\"><retornoEvento><Reinf xmlns=\"http://www.reinf.esocial.gov.br/schemas/evtRet/v2_01_02\">"
          "<evtRet id=\""
        + id
        + "\"><ideEvento><perApur>2024-04</perApur></ideEvento>"
          "<ideContri><tpInsc>1</tpInsc><nrInsc>12345678</nrInsc></ideContri>"
          "<ideRecRetorno><ideStatus><cdRetorno>1</cdRetorno><descRetorno>ERRO</descRetorno>"
          "<regOcorrs><tpOcorr>1</tpOcorr><localErroAviso>/Reinf/evtRetPJ</localErroAviso><codResp>MS1234</codResp>"
          "<dscResp>Natureza de rendimento incompat&#xED;vel</dscResp></regOcorrs></ideStatus></ideRecRetorno>"
          "<infoRecEv><nrRecArqBase>5678-4020-2404-"
        + std::to_string(n)
        + "</nrRecArqBase><nrProtLote>2.202405.4471234</nrProtLote>"
          "<dhRecepcao>2024-05-02T14:30:15</dhRecepcao><dhProcess>2024-05-02T14:31:02</dhProcess>"
          "<tpEv>R-4020</tpEv><idEv>"
        + id
        + "</idEv><hash>aGFzaC1yNDAyMA==</hash></infoRecEv>"
          "<infoTotal><ideEstab><tpInsc>1</tpInsc><nrInsc>12345678000190</nrInsc><nrInscBenef>98765432000198</"
          "nrInscBenef>"
          "<nmBenef>Servi&#xE7;os &amp; Consultoria</nmBenef>"
        + totais
        + "</ideEstab></infoTotal></evtRet>"
          "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo><Reference URI=\"\">"
          "<DigestValue>q1w2e3r4t5y6</DigestValue></Reference></SignedInfo><SignatureValue>ZmFrZQ==</SignatureValue>"
          "</Signature></Reinf></retornoEvento></evento>";
}

// The lambda fills the static on the first call and later calls return the same string, so the
// reference stays valid until the program ends.
const std::string& lote()
{
    static const std::string texto = [] {
        std::string eventos;
        // Odd n gives an R-9001 and even n an R-9005, fifty of each. The last one, n = 100, is
        // therefore an R-9005 at index 99.
        for (int n = 1; n <= 100; ++n)
            eventos += (n % 2) ? eventoR9001(n) : eventoR9005(n);
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
               "<Reinf xmlns=\"http://www.reinf.esocial.gov.br/schemas/retornoLoteEventosAssincrono/v1_00_00\">"
               "<retornoLoteEventosAssincrono><ideContribuinte><tpInsc>1</tpInsc><nrInsc>12345678</nrInsc></"
               "ideContribuinte>"
               "<status><cdResposta>3</cdResposta><descResposta>Lote processado.</descResposta></status>"
               "<dadosRecepcaoLote><dhRecepcao>2024-05-02T14:30:15</dhRecepcao><versaoAplicativoRecepcao>1.4.0"
               "</versaoAplicativoRecepcao><protocoloEnvio>2.202405.4471234</protocoloEnvio></dadosRecepcaoLote>"
               "<retornoEventos>"
            + eventos + "</retornoEventos></retornoLoteEventosAssincrono></Reinf>";
    }();
    return texto;
}

void BM_TRetEnvioLote(benchmark::State& state)
{
    // Fetched ahead of the loop so that building the text is not timed.
    const std::string& texto = lote();
    for (auto _ : state) {
        ReinfRetEventos::TRetEnvioLote r;
        r.Leitor.Arquivo(texto);
        const bool ok = r.LerXml();
        // Both checks are needed: the return value reports the reading, and the count confirms
        // that the whole batch was turned into events.
        if (!ok || r.evento.Count() != 100)
            state.SkipWithError("leitura incompleta");
        // Reaches into the last event, which is an R-9005 and so carries totApurMen, and hands the
        // count to the benchmark library so that the compiler cannot discard the reading.
        benchmark::DoNotOptimize(r.evento.Items(99).evtRet.InfoTotal.ideEstab.totApurMen.Count());
    }
    // Total bytes over all iterations, from which the library derives a throughput comparable
    // between the two readers.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * texto.size()));
}
BENCHMARK(BM_TRetEnvioLote)->Unit(benchmark::kMicrosecond);

void BM_Libxml2Dom(benchmark::State& state)
{
    const std::string& texto = lote();
    for (auto _ : state) {
        // The text is passed with its length, as an int because the libxml2 call takes one.
        // XML_PARSE_NONET forbids network access while parsing.
        xmlDocPtr doc =
            xmlReadMemory(texto.data(), static_cast<int>(texto.size()), "lote.xml", "UTF-8", XML_PARSE_NONET);
        if (!doc)
            state.SkipWithError("libxml2 não leu o lote");
        benchmark::DoNotOptimize(doc);
        // The caller owns the document. Releasing it here keeps memory flat across iterations and
        // matches the destruction of r in the other benchmark.
        xmlFreeDoc(doc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * texto.size()));
}
BENCHMARK(BM_Libxml2Dom)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // Done before any timing, so that libxml2's global set-up does not fall into the first
    // measured parse.
    xmlInitParser();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The two names must match the registered functions, since the medians are looked up by them.
    reporter.printRatio("Batch of 100 events (" + std::to_string(lote().size()) + " bytes)", "BM_TRetEnvioLote",
                        "BM_Libxml2Dom", 2.0, "TRetEnvioLote", "libxml2 DOM parse");
    benchmark::Shutdown();
    // Comes last because it releases libxml2's global state, after which no parsing may follow.
    xmlCleanupParser();
    return 0;
}
