// libFuzzer targets over the readers of the authority's answers. Each target is this file built
// with KAVRO_FUZZ_ALVO naming one reader; run_fuzz.sh builds and runs them all for a bounded time.
// Whatever the bytes, a reader must return (true or false) without raising, crashing or hanging.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dfe/TLeitor.h"
#include "reinf/model/ReinfR9005.h"
#include "reinf/model/ReinfRetConsulta.h"
#include "reinf/model/ReinfRetConsulta_R9011.h"
#include "reinf/model/ReinfRetConsulta_R9015.h"
#include "reinf/model/ReinfRetEventos.h"

// Hands each input to the one reader that KAVRO_FUZZ_ALVO selects at build time. The answer
// readers share one path: a fresh object takes the text through Leitor.Arquivo, parses it, and
// percorrer then visits the items of its lists. The low-level reader goes through fuzzLeitor
// instead, where the leading bytes pick the arguments of the calls. The objects are local to one
// call, so inputs do not share them.
#define KAVRO_FUZZ_LEITOR 1
#define KAVRO_FUZZ_LOTE 2
#define KAVRO_FUZZ_R9005 3
#define KAVRO_FUZZ_R5011 4
#define KAVRO_FUZZ_R9011 5
#define KAVRO_FUZZ_R9015 6

#ifndef KAVRO_FUZZ_ALVO
#error "KAVRO_FUZZ_ALVO must name the reader to fuzz"
#endif

namespace {

// Touches every item so that a dangling or half-built list shows up under the sanitizers.
template <class Lista, class F> std::size_t percorrer(const Lista& lista, F f)
{
    // The sum serves only to make f read something from each item; the callers discard it.
    std::size_t n = 0;
    for (int i = 0; i < lista.Count(); ++i)
        n += f(lista.Items(i));
    return n;
}

// Only the KAVRO_FUZZ_LEITOR build calls this function, so the attribute keeps the other builds
// free of an unused-function warning.
[[maybe_unused]] void fuzzLeitor(std::string_view dados)
{
    // The first bytes choose the operations; the rest is the text.
    static constexpr std::string_view tags[] = {"Reinf",     "evento",    "evtRet", "evtTotal",       "ideStatus",
                                                "regOcorrs", "infoRecEv", "status", "retornoEventos", "totApurMen",
                                                "RTom",      "a",         "",       "cdRetorno",      "dhProcess",
                                                "id"};
    // Shorter inputs cannot fill the operation bytes. Exactly 8 bytes pass and give an empty text.
    if (dados.size() < 8)
        return;
    const std::string_view ops = dados.substr(0, 8);
    dfe::TLeitor l;
    l.Arquivo(std::string(dados.substr(8)));
    // The 8 bytes form four pairs, at i = 0, 2, 4 and 6. All rounds use the same reader, so state
    // left by one round meets the next.
    for (std::size_t i = 0; i + 1 < ops.size(); i += 2) {
        const auto a = static_cast<unsigned char>(ops[i]);
        const auto b = static_cast<unsigned char>(ops[i + 1]);
        // The table has 16 tags, so the low half of b picks the tag and the high half the last
        // number of rExtrai. With a = 5 and b = 0x2D the tag is entry 13, "cdRetorno", and the
        // call is rExtrai(3, "cdRetorno", 1). The ranges, -2 to 37 and -1 to 14, include negative
        // numbers on purpose of coverage.
        const std::string_view tag = tags[b % std::size(tags)];
        (void)l.rExtrai(static_cast<int>(a % 40) - 2, tag, static_cast<int>(b >> 4) - 1);
        (void)l.rCampoStr(tag);
        (void)l.rAtributo(tag, (a & 1) ? tag : std::string_view());
        // ELeitorValor is an accepted refusal of a bad value; any other exception escapes and
        // counts as a finding. Each typed read has its own try, so one refusal does not skip the
        // next read.
        try {
            (void)l.rCampoDataHora(tag);
        } catch (const dfe::ELeitorValor&) {
        }
        try {
            (void)l.rCampoInt(tag);
        } catch (const dfe::ELeitorValor&) {
        }
        try {
            (void)l.rCampoIntEstrito(tag);
        } catch (const dfe::ELeitorValor&) {
        }
        (void)l.rCampoDecimal(tag);
    }
    (void)dfe::TLeitor::DecodificarTexto(dados);
    (void)dfe::TLeitor::LerDecimal(dados);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Built from pointer and size, so zero bytes inside the input stay part of the text.
    const std::string texto(reinterpret_cast<const char*>(data), size);
#if KAVRO_FUZZ_ALVO == KAVRO_FUZZ_LEITOR
    fuzzLeitor(texto);
#elif KAVRO_FUZZ_ALVO == KAVRO_FUZZ_LOTE
    ReinfRetEventos::TRetEnvioLote lote;
    // The result of the parse is ignored here and in the other targets: the lists are walked even
    // after a false, when they may be partly filled.
    lote.Leitor.Arquivo(texto);
    (void)lote.LerXml();
    (void)percorrer(lote.evento, [](const auto& e) {
        // Goes down to the nested lists too, so an event whose inner objects are damaged is
        // noticed.
        return e.ArquivoReinf.size() + e.evtRet.IdeStatus.regOcorrs.Count()
            + e.evtTotal.InfoTotal.RTom.infoCRTom.Count();
    });
    (void)percorrer(lote.Status.Ocorrencias, [](const auto& o) { return o.Descricao.size(); });
    // Both form readers, whatever the text shows.
    ReinfRetEventos::TRetEnvioLote ws, rest;
    // Each form reader gets its own object, so nothing left by one parse can affect the other.
    ws.Leitor.Arquivo(texto);
    (void)ws.LerXmlRetornadoWebService();
    rest.Leitor.Arquivo(texto);
    (void)rest.LerXmlRetornadoAPIRest();
#elif KAVRO_FUZZ_ALVO == KAVRO_FUZZ_R9005
    ReinfR9005::TevtRet r;
    r.Leitor.Arquivo(texto);
    (void)r.LerXML();
    (void)percorrer(r.InfoTotal.ideEstab.totApurDia, [](const auto& d) { return d.perApurDia.size(); });
#elif KAVRO_FUZZ_ALVO == KAVRO_FUZZ_R5011
    ReinfRetConsulta::TRetConsulta_R5011 r;
    r.Leitor.Arquivo(texto);
    (void)r.LerXml();
    (void)percorrer(r.evtTotalContrib.InfoTotalContrib.RTom, [](const auto& t) { return t.infoCRTom.Count(); });
#elif KAVRO_FUZZ_ALVO == KAVRO_FUZZ_R9011
    ReinfRetConsulta_R9011::TRetConsulta_R9011 r;
    r.Leitor.Arquivo(texto);
    (void)r.LerXml();
    (void)percorrer(r.evtTotalContrib.RetornoEventos, [](const auto& e) { return e.nrProc.size(); });
#elif KAVRO_FUZZ_ALVO == KAVRO_FUZZ_R9015
    ReinfRetConsulta_R9015::TRetConsulta_R9015 r;
    r.Leitor.Arquivo(texto);
    (void)r.LerXml();
    (void)percorrer(r.evtRetCons.infoTotalCR.totApurMen, [](const auto& m) { return m.CRMen.size(); });
#endif
    return 0;
}
