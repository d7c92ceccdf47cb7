// What the contract tests share: both registration lists run once per process, and xmllint.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <QString>
#include <QtGlobal>

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include "contracts/gen/Units.h"
#include "platform/soap/RemClassRegistry.h"
#include "platform/soap/SoapInvoker.h"
#include "testcontracts/Units.h"

namespace contractstest {

/// Registers the production units and then the test units (once; later calls only count).
inline void registerAll()
{
    contracts::initializeUnits();
    testcontracts::initializeUnits();
}

/// A transport that answers every request with one canned body and status, keeping the last
/// request and counting the calls.
class CannedAnswer : public soap::ISoapTransport {
public:
    explicit CannedAnswer(std::string answer, int status = 200) : m_answer(std::move(answer)), m_status(status) {}
    soap::SoapResponse exchange(const soap::SoapRequest& request) override
    {
        last = request;
        ++calls;
        return {m_status, m_answer};
    }
    soap::SoapRequest last;
    int calls = 0;

private:
    std::string m_answer;
    int m_status;
};

/// The registration calls one unit made, in order.
inline std::vector<soap::RegistrationCall> callsOf(const std::string& unit)
{
    std::vector<soap::RegistrationCall> out;
    for (const soap::RegistrationCall& c : soap::registrationCalls())
        if (c.unit == unit)
            out.push_back(c);
    return out;
}

/// While it lives, what goes to the Qt message handler and to standard error is kept here.
class CapturedLogs {
public:
    CapturedLogs() : m_old(std::cerr.rdbuf(m_err.rdbuf()))
    {
        qt().clear();
        qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& text) { qt() += text.toStdString() + "\n"; });
    }
    ~CapturedLogs() { stop(); }
    CapturedLogs(const CapturedLogs&) = delete;
    CapturedLogs& operator=(const CapturedLogs&) = delete;

    /// Gives the handler and standard error back; the text stays readable.
    void stop()
    {
        if (!m_old)
            return;
        std::cerr.rdbuf(m_old);
        qInstallMessageHandler(nullptr);
        m_old = nullptr;
    }
    std::string qtMessages() const { return qt(); }
    std::string standardError() const { return m_err.str(); }

private:
    static std::string& qt()
    {
        static std::string text; // the handler is a plain function: one capture at a time
        return text;
    }
    std::ostringstream m_err;
    std::streambuf* m_old;
};

/// True for the element class of a pair (the generator names it after its complex-type class).
inline bool isElementClass(const char* name)
{
    const std::string n = name;
    return n.size() > 8 && n.compare(n.size() - 8, 8, "_Element") == 0;
}

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

/// A file of this process under the test temp folder: checkouts and runs side by side share /tmp.
inline std::string processTempPath(const std::string& name)
{
    return testing::TempDir() + std::to_string(::getpid()) + "-" + name;
}

inline std::string tempFile(const std::string& name, const std::string& content)
{
    const std::string path = processTempPath(name);
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

/// A file of this process's temporary folder, removed when the test is done with it.
struct ScopedTempFile {
    std::string path;
    ScopedTempFile(const std::string& name, const std::string& content) : path(tempFile(name, content)) {}
    explicit ScopedTempFile(const std::string& name) : path(processTempPath(name)) {}
    ~ScopedTempFile() { std::remove(path.c_str()); }
    ScopedTempFile(const ScopedTempFile&) = delete;
    ScopedTempFile& operator=(const ScopedTempFile&) = delete;
};

/// The names of the elements directly inside a document's root, in order.
inline std::vector<std::string> rootChildren(const std::string& xml)
{
    std::vector<std::string> out;
    xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, 0);
    for (xmlNodePtr c = doc ? xmlDocGetRootElement(doc)->children : nullptr; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE)
            out.emplace_back(reinterpret_cast<const char*>(c->name));
    xmlFreeDoc(doc);
    return out;
}

/// The names of the elements inside a SOAP message's body element (the operation's parts).
inline std::vector<std::string> wrapperChildren(const std::string& message)
{
    std::vector<std::string> out;
    xmlDocPtr doc = xmlReadMemory(message.data(), static_cast<int>(message.size()), nullptr, nullptr, 0);
    xmlNodePtr wrapper = nullptr;
    for (xmlNodePtr c = doc ? xmlDocGetRootElement(doc)->children : nullptr; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && xmlStrEqual(c->name, BAD_CAST "Body"))
            for (xmlNodePtr w = c->children; w && !wrapper; w = w->next)
                if (w->type == XML_ELEMENT_NODE)
                    wrapper = w;
    for (xmlNodePtr c = wrapper ? wrapper->children : nullptr; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE)
            out.emplace_back(reinterpret_cast<const char*>(c->name));
    xmlFreeDoc(doc);
    return out;
}

/// Runs a command, returns its standard output; `status` gets the exit status.
inline std::string run(const std::string& command, int* status = nullptr)
{
    std::string out;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p)
        return out;
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    const int rc = pclose(p);
    if (status)
        *status = WEXITSTATUS(rc);
    return out;
}

/// The canonical form (xmllint --c14n, blank text between elements dropped) of a document.
inline std::string c14n(const std::string& xml, const std::string& name)
{
    const ScopedTempFile file(name, xml);
    return run("xmllint --noblanks --c14n '" + file.path + "'");
}

/// Validates the first element inside the SOAP body (or the root itself when it is no envelope)
/// with xmllint against all.xsd of a folder of generated schemas; empty when valid, else the report.
inline std::string validateBody(const std::string& message, const std::string& xsdDir, const std::string& name)
{
    xmlDocPtr doc = xmlReadMemory(message.data(), static_cast<int>(message.size()), nullptr, nullptr, XML_PARSE_NONET);
    if (!doc)
        return "not XML";
    xmlNodePtr node = xmlDocGetRootElement(doc);
    if (node && xmlStrEqual(node->name, BAD_CAST "Envelope")) {
        xmlNodePtr body = nullptr;
        for (xmlNodePtr c = node->children; c; c = c->next)
            if (c->type == XML_ELEMENT_NODE && xmlStrEqual(c->name, BAD_CAST "Body"))
                body = c;
        node = nullptr;
        for (xmlNodePtr c = body ? body->children : nullptr; c && !node; c = c->next)
            if (c->type == XML_ELEMENT_NODE)
                node = c;
    }
    if (!node) {
        xmlFreeDoc(doc);
        return "no body element";
    }
    xmlDocPtr part = xmlNewDoc(BAD_CAST "1.0");
    xmlDocSetRootElement(part, xmlDocCopyNode(node, part, 1));
    const ScopedTempFile file(name + ".body.xml");
    xmlSaveFormatFileEnc(file.path.c_str(), part, "UTF-8", 0);
    xmlFreeDoc(part);
    xmlFreeDoc(doc);
    int status = 0;
    const std::string report = run("xmllint --noout --schema '" + xsdDir + "/all.xsd' '" + file.path + "'", &status);
    return status == 0 ? std::string() : report;
}

} // namespace contractstest
