// Writing and reading 1,000 messages of the cargo integration record (269 elements, every one
// set, its lists with two items) through the contract metadata, beside libxml2 building, saving
// and parsing the same document by hand in the same run; the ratios are printed last.
#include <cstdio>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include "bench/MedianReporter.h"
#include "contracts/gen/Dominio_ObjetosDeValor_WebService_Carga.h"
#include "contracts/gen/Units.h"
#include "platform/soap/RemClassRegistry.h"
#include "platform/soap/SampleValues.h"
#include "platform/soap/SoapMessage.h"

namespace {

constexpr int messages = 1000;

const soap::TRemotable& record()
{
    // Runs once, on the first call: the units are initialized before the sample is made. The
    // object lives to the end of the program, so callers can keep the reference.
    static std::unique_ptr<soap::TRemotable> r = [] {
        contracts::initializeUnits();
        return soap::makeSample(Dominio::ObjetosDeValor::WebService::Carga::CargaIntegracao_info);
    }();
    return *r;
}

const std::string& recordText()
{
    // Written once and shared: the readers, the hand-built copy and the element count all work
    // from these same bytes.
    static const std::string text = soap::writeObject(record());
    return text;
}

// The record's elements in the message: all of them once every nested type is registered.
int elementsWritten()
{
    const std::string& text = recordText();
    xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr, XML_PARSE_NONET);
    int n = 0;
    // Only the root's own children count, to be comparable with memberCount: a root holding b and
    // c, with d inside c, gives 2.
    for (xmlNodePtr c = xmlDocGetRootElement(doc)->children; c; c = c->next)
        n += c->type == XML_ELEMENT_NODE;
    xmlFreeDoc(doc);
    return n;
}

// The same document through libxml2's tree calls: every element with the text it carries.
void buildLike(xmlDocPtr source, xmlNodePtr from, xmlDocPtr doc, xmlNodePtr to)
{
    // Each new element is attached before its own children are built and takes its parent's
    // namespace, so the whole copy shares the one set on the top element. Attributes are not
    // copied, and nodes other than text and elements are passed over.
    for (xmlNodePtr c = from->children; c; c = c->next) {
        if (c->type == XML_TEXT_NODE) {
            xmlNodeAddContent(to, c->content);
        } else if (c->type == XML_ELEMENT_NODE) {
            xmlNodePtr n = xmlNewDocNode(doc, to->ns, c->name, nullptr);
            xmlAddChild(to, n);
            buildLike(source, c, doc, n);
        }
    }
}

void BM_SoapWrite(benchmark::State& state)
{
    // Fetched before the loop so that making the sample is not timed. One iteration is 1,000
    // messages, so a reported 50 ms means 50 microseconds a message.
    const soap::TRemotable& r = record();
    for (auto _ : state)
        for (int i = 0; i < messages; ++i)
            benchmark::DoNotOptimize(soap::writeObject(r));
}
BENCHMARK(BM_SoapWrite)->Unit(benchmark::kMillisecond);

void BM_Libxml2Build(benchmark::State& state)
{
    const std::string& text = recordText();
    // Parsed once, outside the timing. It has to outlive the loop, since buildLike walks it again
    // for every message.
    xmlDocPtr source = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr, 0);
    xmlNodePtr root = xmlDocGetRootElement(source);
    for (auto _ : state) {
        for (int i = 0; i < messages; ++i) {
            xmlDocPtr doc = xmlNewDoc(BAD_CAST "1.0");
            xmlNodePtr top = xmlNewDocNode(doc, nullptr, root->name, nullptr);
            xmlDocSetRootElement(doc, top);
            // Has to happen before buildLike, whose elements take their namespace from the parent.
            // xmlNewNs copies both strings, so doc does not depend on source.
            xmlSetNs(top, xmlNewNs(top, root->ns->href, root->ns->prefix));
            xmlNewNs(top, BAD_CAST soap::xsiNamespace, BAD_CAST "xsi");
            buildLike(source, root, doc, top);
            xmlChar* mem = nullptr;
            int size = 0;
            xmlDocDumpFormatMemoryEnc(doc, &mem, &size, "utf-8", 0);
            // The copy into a std::string is part of the measured work; mem comes from libxml2's
            // allocator and goes back through xmlFree.
            benchmark::DoNotOptimize(std::string(reinterpret_cast<char*>(mem), static_cast<std::size_t>(size)));
            xmlFree(mem);
            xmlFreeDoc(doc);
        }
    }
    xmlFreeDoc(source);
}
BENCHMARK(BM_Libxml2Build)->Unit(benchmark::kMillisecond);

void BM_SoapRead(benchmark::State& state)
{
    // Taken before the loop, so that writing the text is not timed as reading.
    const std::string& text = recordText();
    for (auto _ : state)
        for (int i = 0; i < messages; ++i)
            benchmark::DoNotOptimize(
                soap::readObject(text, Dominio::ObjetosDeValor::WebService::Carga::CargaIntegracao_info));
}
BENCHMARK(BM_SoapRead)->Unit(benchmark::kMillisecond);

// Parsing the same bytes and visiting every element's text, as a reader must.
void BM_Libxml2Parse(benchmark::State& state)
{
    const std::string& text = recordText();
    for (auto _ : state) {
        for (int i = 0; i < messages; ++i) {
            xmlDocPtr doc =
                xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr, XML_PARSE_NONET);
            std::size_t total = 0;
            // Elements wait on an explicit stack instead of recursion; each is popped before its
            // child elements are pushed, and the walk ends when none is left.
            std::vector<xmlNodePtr> stack{xmlDocGetRootElement(doc)};
            while (!stack.empty()) {
                xmlNodePtr n = stack.back();
                stack.pop_back();
                for (xmlNodePtr c = n->children; c; c = c->next) {
                    if (c->type == XML_ELEMENT_NODE)
                        stack.push_back(c);
                    else if (c->type == XML_TEXT_NODE)
                        total += xmlStrlen(c->content);
                }
            }
            // Using the byte count keeps the compiler from dropping the walk.
            benchmark::DoNotOptimize(total);
            xmlFreeDoc(doc);
        }
    }
}
BENCHMARK(BM_Libxml2Parse)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    xmlInitParser();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Puts the elements written beside the type's memberCount, so a record written only in part
    // shows in the printed title.
    const std::string what = "1,000 cargo integration records (" + std::to_string(elementsWritten()) + " of "
        + std::to_string(Dominio::ObjetosDeValor::WebService::Carga::CargaIntegracao_info.memberCount) + " elements, "
        + std::to_string(recordText().size()) + " bytes)";
    reporter.printRatio("Write " + what, "BM_SoapWrite", "BM_Libxml2Build", 1.5, "SOAP writer", "libxml2 build+save");
    reporter.printRatio("Read " + what, "BM_SoapRead", "BM_Libxml2Parse", 1.5, "SOAP reader", "libxml2 parse+walk");
    benchmark::Shutdown();
    // Stays after elementsWritten, which still parses once the benchmarks are done.
    xmlCleanupParser();
    return 0;
}
